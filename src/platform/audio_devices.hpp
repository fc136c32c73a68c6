#pragma once
// The sound server's devices: the sources a microphone can be recorded from,
// the sinks that play, and which of each is the default.
//
// On Linux the sound server is PulseAudio (or PipeWire's PulseAudio
// service): the server of PULSE_SERVER, else the user's own. A listing
// connects, asks, and disconnects; it never starts a server. A service may be
// used from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kr::platform {

// The sample layouts the program reads and writes itself, each in the
// machine's byte order, interleaved frame by frame.
enum class SampleFormat { Float32, Signed16, Signed32, Unsigned16 };

// "f32", "i16", "i32", "u16".
std::string_view sample_format_name(SampleFormat format);
// 4, 2, 4, 2.
std::size_t sample_bytes(SampleFormat format);

// The format a device runs in on the sound server: what it delivers without
// conversion.
struct DeviceFormat {
  // None when the server runs the device in a layout that the program does
  // not read itself (24-bit, 8-bit, A-law, the other byte order).
  std::optional<SampleFormat> sample_format;
  // The server's name of the layout: "s16le", "float32le", "s24le"; empty
  // when the server gave none.
  std::string sample_format_name;
  std::uint32_t rate = 0;      // frames per second
  std::uint16_t channels = 0;  // samples per frame

  friend bool operator==(const DeviceFormat&, const DeviceFormat&) = default;
};

// The kind of sample a device runs in, by the names audio settings commonly
// use: "I16", "I24", "I32", "U8", "F32". It comes from the server's layout
// name in either byte order ("s24le" and "s24-32be" are "I24"; A-law and
// mu-law, 8-bit codes of 16-bit samples, are "I16"). Empty when the server
// gave no layout name, or one this table does not know.
std::string_view device_sample_kind(const DeviceFormat& format);

// One source (an input: a microphone, a line input, or the monitor of a sink,
// which carries what the sink plays).
struct AudioSource {
  // The server's name of the source: the identifier that opens it ("kr_sine",
  // "alsa_input.usb-...").
  std::string name;
  // The name for people ("Built-in Audio Analog Stereo"); the name when the
  // server gives none. Valid UTF-8.
  std::string description;
  // Set for the monitor source of a sink, with that sink's name.
  bool is_monitor = false;
  std::string monitor_of_sink;
  DeviceFormat format;

  friend bool operator==(const AudioSource&, const AudioSource&) = default;
};

// One sink (an output).
struct AudioSink {
  std::string name;
  std::string description;
  // The name of the source that carries what this sink plays.
  std::string monitor_source;
  DeviceFormat format;

  friend bool operator==(const AudioSink&, const AudioSink&) = default;
};

struct AudioDeviceList {
  std::vector<AudioSource> sources;  // in the server's order
  std::vector<AudioSink> sinks;      // in the server's order
  // The server's default source and sink; empty when it has none.
  std::string default_source;
  std::string default_sink;

  friend bool operator==(const AudioDeviceList&, const AudioDeviceList&) = default;
};

class AudioDeviceService {
 public:
  virtual ~AudioDeviceService() = default;

  // Every source and sink. Errors: no sound server can be reached, or it did
  // not answer within the time limit; the message says which.
  virtual Result<AudioDeviceList> list_audio_devices() const = 0;
};

// How long a listing waits for the sound server in all.
inline constexpr std::chrono::milliseconds kAudioListingTimeLimit{5000};

// The sound server of this session.
const AudioDeviceService& system_audio_devices();

// The PulseAudio server `server` ("unix:/run/user/1000/pulse/native"); an
// empty text means the session's own (PULSE_SERVER, then the default).
std::unique_ptr<AudioDeviceService> pulse_audio_device_service(std::string server);

}  // namespace kr::platform

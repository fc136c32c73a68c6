#pragma once
// The sound server's devices: the sources a microphone can be recorded from,
// the sinks that play, and which of each is the default.
//
// On Linux the sound server is PulseAudio (or PipeWire's PulseAudio
// service): the server of PULSE_SERVER, else the user's own. A listing
// connects, asks, and disconnects; it never starts a server. A service may be
// used from any thread.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace kr::platform {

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

  friend bool operator==(const AudioSource&, const AudioSource&) = default;
};

// One sink (an output).
struct AudioSink {
  std::string name;
  std::string description;
  // The name of the source that carries what this sink plays.
  std::string monitor_source;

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

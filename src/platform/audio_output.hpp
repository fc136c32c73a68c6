#pragma once
// The speaker: the system's default output device, the format it runs in,
// and output streams that ask the caller for interleaved 32-bit float
// samples to play on it.
//
// This is the playback counterpart of the capture streams in
// platform/audio_streams.hpp, in the shape a player wants: find the default
// device (an error when the system has none), read its configuration, then
// open a stream with a data callback and an error callback. Destroying the
// stream stops it; once the destructor has returned no callback runs.
//
// On Linux the device is the sound server's default sink and the stream a
// PulseAudio playback stream on it. The server converts from the stream's
// format to the device's, so a stream may ask for any rate and channel count.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/result.hpp"
#include "platform/audio_devices.hpp"
#include "platform/audio_streams.hpp"

namespace kr::platform {

// The error text when the system has no default output device.
inline constexpr std::string_view kNoOutputDevice = "no output device";

// How far ahead of the speaker an output stream asks for sound. A player
// that shows a playhead wants this short: the sound is heard about this much
// after it was mixed.
inline constexpr std::chrono::milliseconds kOutputLatency{40};

// An output device.
struct OutputDevice {
  std::string name;         // the sound server's name of the sink
  std::string description;  // the name for people
  DeviceFormat format;      // what the device runs in

  friend bool operator==(const OutputDevice&, const OutputDevice&) = default;
};

// A device's default configuration: its own rate and channel count, and its
// sample kind by the usual names ("F32", "I16", "I24", ...; empty when the
// server gave none).
struct OutputConfig {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::string sample_kind;

  friend bool operator==(const OutputConfig&, const OutputConfig&) = default;
};

// Fills every sample of `samples` (interleaved frames of the stream's
// channel count) with the next sound to play. Runs on the audio layer's
// thread: it must return quickly and must not throw.
using OutputDataCallback = std::function<void(std::span<float> samples)>;

struct OutputStreamRequest {
  std::uint16_t channels = 2;
  std::uint32_t sample_rate = 48000;
  std::chrono::milliseconds latency = kOutputLatency;
  std::string name = "Playback";  // the stream's name in the system's mixer
  OutputDataCallback on_data;
  // Told once when the running stream fails (the device went away, the
  // connection to the server was lost).
  StreamErrorCallback on_error;
};

class AudioOutputService {
 public:
  virtual ~AudioOutputService() = default;

  // The system's default output device. Errors: `kNoOutputDevice` when the
  // system has none, or the device listing's error (no sound server).
  virtual Result<OutputDevice> default_output_device() const = 0;

  // Opens and starts a 32-bit float stream on `device`; blocks until it runs
  // (callbacks may run before this returns). The stream follows the
  // system's default output when `device` is the default and the default
  // changes. Errors: the stream service's (the server cannot be reached, a
  // format it cannot carry, the device refused the stream).
  virtual Result<std::unique_ptr<AudioStream>> open_output_stream(const OutputDevice& device,
                                                                  OutputStreamRequest request) const = 0;
};

// The device's own configuration.
OutputConfig default_output_config(const OutputDevice& device);

// An output service over a device listing and a stream service (both must
// outlive it): the default device is the listing's default sink, the stream
// a playback stream of 32-bit float samples on the default sink.
std::unique_ptr<AudioOutputService> audio_output_over(const AudioDeviceService& devices,
                                                      const AudioStreamService& streams);

// The speaker of this session.
const AudioOutputService& system_audio_output();

// The speaker of the PulseAudio server `server`; empty: the session's own.
std::unique_ptr<AudioOutputService> pulse_audio_output_service(std::string server);

}  // namespace kr::platform

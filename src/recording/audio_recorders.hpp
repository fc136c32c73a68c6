#pragma once
// The recorders of a recording's two audio sources: the microphone and the
// system's own sound (the monitor of the default sink, which carries what it
// plays). Each opens one capture stream that runs, without a break, from the
// recording's start to its end on a capture thread of its own ("kr-mic",
// "kr-system-audio"), and hands every buffer, as a chunk of at most two
// channels of 32-bit floats stamped with its capture time, to its audio
// writer (audio_writer.hpp). The controller starts and ends the writer's
// sessions; sound that arrives outside a session is not recorded.
//
// Log lines go to the recording's log with the sources "MicrophoneRecorder"
// and "SystemAudioRecorder".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/result.hpp"
#include "platform/audio_devices.hpp"
#include "platform/audio_streams.hpp"
#include "recording/audio_writer.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// How long a recorder waits for its capture stream to open.
inline constexpr std::chrono::milliseconds kAudioOpenTimeLimit{10000};

// The sound server's services the recorders use; `system()` gives the
// session's own. Both must outlive every recorder, and also a capture thread
// that a timed-out opening leaves to end by itself.
struct AudioServices {
  const platform::AudioDeviceService& devices;
  const platform::AudioStreamService& streams;
  std::chrono::milliseconds open_time_limit = kAudioOpenTimeLimit;

  static AudioServices system();
};

// The microphone a request names.
struct MicrophoneDevice {
  std::string id;    // the source's name, which opens it
  std::string name;  // its description for people
  platform::DeviceFormat format;
  friend bool operator==(const MicrophoneDevice&, const MicrophoneDevice&) = default;
};

// Finds the microphone of `request` among the sources of `devices` (the
// monitors of sinks included): "default" or an empty request is the default
// source; any other request is first matched against every source's name (its
// id), then against their descriptions, in the server's order, so an id wins
// over an earlier source that merely shares its description. Errors: Audio
// "microphone not found: <request>".
Result<MicrophoneDevice, RecordingError> resolve_microphone(std::string_view request,
                                                            const platform::AudioDeviceList& devices);

// The stop flag and thread of a capture stream. Destroying it (or `stop`)
// sets the flag and waits for the thread, which then releases its stream.
class AudioCaptureThread {
 public:
  AudioCaptureThread() = default;
  AudioCaptureThread(std::shared_ptr<std::atomic<bool>> stop_flag, std::thread thread)
      : stop_flag_(std::move(stop_flag)), thread_(std::move(thread)) {}
  AudioCaptureThread(AudioCaptureThread&&) noexcept = default;
  AudioCaptureThread& operator=(AudioCaptureThread&& other) noexcept;
  ~AudioCaptureThread() { stop(); }

  // Sets the flag and waits for the thread; repeating it does nothing.
  void stop();
  // Sets the flag and lets the thread end by itself.
  void abandon();

 private:
  std::shared_ptr<std::atomic<bool>> stop_flag_;
  std::thread thread_;
};

struct MicrophoneRecorder {
  AudioWriter writer;  // started before the capture thread
  std::string id;      // the opened source's name: the id of the recording's microphone channel
  std::string name;    // its description
  std::uint32_t sample_rate = 0;  // the device's rate, also the writer's
  std::uint16_t channels = 0;     // the writer's channel count (1 or 2)
  AudioCaptureThread capture;
  // The peak amplitude (0..1) of the latest captured buffer, written by the
  // capture stream's thread.
  std::shared_ptr<std::atomic<float>> level = std::make_shared<std::atomic<float>>(0.0f);

  // Stops the capture thread, then the writer (their own destructors would
  // run in the other order).
  ~MicrophoneRecorder();
  MicrophoneRecorder(AudioWriter writer_, std::string id_, std::string name_, std::uint32_t rate,
                     std::uint16_t channels_, AudioCaptureThread capture_)
      : writer(std::move(writer_)),
        id(std::move(id_)),
        name(std::move(name_)),
        sample_rate(rate),
        channels(channels_),
        capture(std::move(capture_)) {}
  MicrophoneRecorder(MicrophoneRecorder&&) noexcept = default;
  MicrophoneRecorder& operator=(MicrophoneRecorder&&) noexcept = default;
};

struct SystemAudioRecorder {
  AudioWriter writer;
  AudioCaptureThread capture;

  ~SystemAudioRecorder();
  SystemAudioRecorder(AudioWriter writer_, AudioCaptureThread capture_)
      : writer(std::move(writer_)), capture(std::move(capture_)) {}
  SystemAudioRecorder(SystemAudioRecorder&&) noexcept = default;
  SystemAudioRecorder& operator=(SystemAudioRecorder&&) noexcept = default;
};

// Opens the microphone of `request` (`open_microphone_recorder`); when that
// fails for any request but "default", logs the warning
// "Microphone <request> did not open (<error>); using the system default" and
// opens "default" instead.
Result<MicrophoneRecorder, RecordingError> start_microphone_recorder(std::string_view request, RecorderLog log,
                                                                     const AudioServices& services = AudioServices::system());

// One attempt: resolves the device, starts its writer (the device's rate, at
// most two channels) and the capture thread "kr-mic", which opens the stream
// in the device's own sample layout when the program reads it (else 32-bit
// float) at the device's rate and channel count, and waits at most
// the services' `open_time_limit` for it. Logs the notice
// `Microphone opened. name="<name>" id=<id> rate=<rate> channels=<channels>`.
// Errors: the sound server's listing error or Audio "microphone not found:
// <request>"; Audio "the microphone <id> reports no sample rate or channels";
// Audio with the stream's error; Audio "timeout opening microphone"; Io at
// "thread". A failed attempt leaves nothing running: its stream is stopped
// (also one that opens after the time limit) and its writer shut down.
Result<MicrophoneRecorder, RecordingError> open_microphone_recorder(std::string_view request, RecorderLog log,
                                                                    const AudioServices& services = AudioServices::system());

// Stops the capture thread, then the writer. Repeating it does nothing.
void stop_microphone_recorder(MicrophoneRecorder& recorder);

// Records the monitor of the default sink in 32-bit float at the sink's rate
// and channel count, on the capture thread "kr-system-audio". Logs the notice
// `System audio loopback opened. device="<description>" rate=<rate>
// channels=<channels>`. Errors: Audio "no output device for system audio";
// Audio "system audio: <text>" for a listing, format or stream error; Audio
// "timeout opening system audio"; Io at "thread".
Result<SystemAudioRecorder, RecordingError> start_system_audio_recorder(
    RecorderLog log, const AudioServices& services = AudioServices::system());

// Stops the capture thread, then the writer. Repeating it does nothing.
void stop_system_audio_recorder(SystemAudioRecorder& recorder);

}  // namespace kr::recording

#pragma once
// The microphone of voice-over takes and voice samples: the choices of the
// microphone menus, the choice remembered for the rest of the process, and
// microphone takes, which keep one channel of what the microphone hears in
// memory together with the counters that judge the take and a level for the
// meters.
//
// Microphones are the sound server's sources that are not monitors of a
// sink; a microphone's id is the source's name. The id "default" stands for
// the server's default source at the moment a take or meter opens.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/audio_devices.hpp"
#include "platform/audio_streams.hpp"
#include "recording/audio_recorders.hpp"
#include "recording/capture_targets.hpp"

namespace kr::audio {

using recording::MicrophoneInfo;

// The id of the "System default" choice; never stored as a chosen device.
inline constexpr std::string_view kDefaultMicrophoneId = "default";

// ---------------------------------------------------------------------------
// Choices

// The label of the "System default" entry of a device menu, also shown as the
// name of the microphone in use when none is chosen: the name of a device
// listed with the id "default"; else "System default (<name>)" for the first
// device flagged as the default; else "System default".
std::string default_capture_device_label(std::span<const MicrophoneInfo> devices);

// The rows of a microphone menu: first the "default" choice (labelled as
// above, flagged as default), then every device not listed as "default", in
// order, with its own id, name and flag. Never empty.
std::vector<MicrophoneInfo> capture_device_choices(std::span<const MicrophoneInfo> devices);

// Whether the menu row of `choice` carries the check mark while `chosen` is
// the editor's choice (none: the system default).
bool capture_device_checked(const std::optional<MicrophoneInfo>& chosen, const MicrophoneInfo& choice);

// The one remembered microphone choice of a process, so that the editor opened
// after a recording starts with the microphone chosen in the start picker. It
// is never written to disk. Any thread may use it.
class CaptureDeviceMemory {
 public:
  // Stores `choice`; none, or the "default" choice, is stored as none.
  void remember(std::optional<MicrophoneInfo> choice);
  std::optional<MicrophoneInfo> remembered() const;

 private:
  mutable std::mutex mutex_;
  std::optional<MicrophoneInfo> remembered_;
};

// The process's own memory.
CaptureDeviceMemory& process_capture_device_memory();

// `process_capture_device_memory().remember(choice)` unless another memory is
// given.
void remember_capture_device(std::optional<MicrophoneInfo> choice,
                             CaptureDeviceMemory& memory = process_capture_device_memory());

// Applies a click on the menu row of `choice`: `chosen` becomes none for the
// "default" row and the choice otherwise, and the new value is remembered.
void choose_capture_device(std::optional<MicrophoneInfo>& chosen, const MicrophoneInfo& choice,
                           CaptureDeviceMemory& memory = process_capture_device_memory());

// ---------------------------------------------------------------------------
// Opening a microphone

// The sound streams a take or a meter asks for: about 10 ms a buffer, so that
// level meters move on every frame.
inline constexpr std::chrono::milliseconds kMicrophoneBuffer{10};

// The microphone (a source that is not a monitor) with `id`, else the first
// one named `name`, else the server's default source. Errors:
// "no microphone found".
Result<platform::AudioSource> find_take_microphone(const std::optional<MicrophoneInfo>& choice,
                                                   const platform::AudioDeviceList& devices);

// What a stream on a microphone running in `format` asks for: the device's own
// rate and channels, in 16-bit samples when the device runs in them and in
// floats otherwise (the server converts, so a 24-bit microphone records).
// Errors: "the microphone has no usable format: ..." without a rate or
// channels; "unsupported microphone sample format <name>" for a layout the
// server reports but no kind of sample names.
Result<platform::AudioStreamFormat> microphone_stream_format(const platform::DeviceFormat& format);

// ---------------------------------------------------------------------------
// Levels

// The smoothed peak of a microphone, 0 (silence) to 1 (full scale). One
// writer, the stream's callback; readers load it without a lock.
class InputLevel {
 public:
  float load() const { return value_.load(std::memory_order_relaxed); }
  void store(float value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<float> value_{0.0f};
};

// How a level follows the peak of each buffer: a louder peak replaces it at
// once, otherwise it moves to 0.15 x peak + 0.85 x level.
void update_input_level(InputLevel& level, float peak);

// ---------------------------------------------------------------------------
// Takes

// What a take has captured, with the counters that judge it.
struct TakeCapture {
  std::vector<float> samples;  // the first channel of every frame, nominally in [-1, 1]
  // Set by every clipped sample from the 16th of the take on.
  std::optional<std::chrono::steady_clock::time_point> last_clip_at;
  std::size_t window_len = 1;  // samples per 50 ms level window, at least 1
  double window_sum_sq = 0;    // of the current window
  std::size_t window_count = 0;
  std::uint32_t voiced_windows = 0;   // windows whose RMS reached about -45 dBFS
  std::uint32_t clipped_samples = 0;  // samples of magnitude 0.999 or more
};

// An empty capture at `sample_rate`, with room for 60 seconds.
TakeCapture new_take_capture(std::uint32_t sample_rate);

// A capture shared by a stream's callback and the GUI thread. Hold the lock
// only to copy a counter or the clip instant.
struct TakeCaptureCell {
  std::mutex mutex;
  TakeCapture capture;
};

// Adds one buffer of interleaved frames of `channel_step` samples (at least 1)
// to `cell`, keeping the first sample of every frame (a shorter last frame
// counts too), and moves `level` to the buffer's peak. 16-bit samples count
// v x 2^-15.
void capture_take_samples(std::span<const float> interleaved, std::size_t channel_step, TakeCaptureCell& cell,
                          InputLevel& level);
void capture_take_samples(std::span<const std::int16_t> interleaved, std::size_t channel_step,
                          TakeCaptureCell& cell, InputLevel& level);

// A microphone recording in progress. Releasing it stops the capture and
// drops what was captured.
struct MicrophoneTake {
  std::unique_ptr<platform::AudioStream> stream;
  std::string device_name;  // as the caller named the microphone
  std::chrono::steady_clock::time_point started_at;  // once the stream had started
  std::shared_ptr<TakeCaptureCell> capture;
  std::shared_ptr<InputLevel> level;
  double anchor_ms = 0;  // source time at which the take begins
  std::uint32_t sample_rate = 0;
};

// Opens the microphone of `choice` (`find_take_microphone`; none: the
// default) in its own format and starts capturing at once. Errors: those of
// `find_take_microphone` and `microphone_stream_format`, a failed listing and
// the stream's own, each passed on with its text. Stream errors while the take
// runs are logged (`log_voice_over_input_error`); the take goes on.
Result<MicrophoneTake> open_microphone(const std::optional<MicrophoneInfo>& choice, double anchor_ms,
                                       std::string device_name,
                                       const recording::AudioServices& services = recording::AudioServices::system());

// Stops `take` (no callback runs once this returns) and hands over all it
// captured, leaving its cell empty.
TakeCapture stop_microphone_take(MicrophoneTake take);

// The error callback of a take's stream: a warning "voice-over input error:
// <text>" under the target "kestrova::voice_over".
void log_voice_over_input_error(const Error& error);

}  // namespace kr::audio

#pragma once
// A microphone's level meter while nothing is being recorded: its own stream
// on the device, keeping nothing but a smoothed peak level. The start picker,
// the voice-over recorder and the own-voice sample recorder each hold one
// while their view shows, and close it before they open a take on the same
// device (a take's own level then takes its place).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio_streams.hpp"
#include "recording/audio_recorders.hpp"
#include "audio/microphone.hpp"

namespace kr::audio {

struct LevelMeter {
  std::unique_ptr<platform::AudioStream> stream;  // releasing it stops the meter
  std::string device_key;                         // the key the meter was opened with
  std::shared_ptr<InputLevel> level;              // 0 at first
};

// Opens a meter on the first microphone whose id or name is `device_key`,
// else on the server's default source as it is now ("default" names it
// unless a device bears that name); the meter stays on that device. None,
// without a message, when there is no such microphone, no usable format or
// the stream does not open. Stream errors later are logged
// (`log_mic_meter_error`); the meter stays open.
std::optional<LevelMeter> open_level_meter(std::string_view device_key,
                                           const recording::AudioServices& services = recording::AudioServices::system());

// Paces the reopening of a meter that would not open: a view that shows a
// meter asks `may_open` every frame and tells `failed` when the open gave
// none, so a missing device is tried at most once per `kMeterRetryInterval`
// instead of every frame.
inline constexpr double kMeterRetryInterval = 1.0;  // seconds
class MeterRetryGate {
 public:
  // True when no open has failed yet, or at least the interval has passed
  // since the last failed one (`now` in seconds of a steady clock).
  bool may_open(double now) const { return !failed_at_ || now - *failed_at_ >= kMeterRetryInterval; }
  void failed(double now) { failed_at_ = now; }
  // Forgets the failure (another device was chosen).
  void reset() { failed_at_.reset(); }

 private:
  std::optional<double> failed_at_;
};

// A level's place on a meter, 0 to 1, for its linear amplitude: -50 dB and
// below read 0, 0 dB and above read 1, linear in decibels between.
float meter_fraction(float amplitude);

// Moves `level` to the peak of one buffer of interleaved frames of
// `channel_step` samples (at least 1), looking only at each frame's first
// sample; 16-bit samples count v x 2^-15.
void meter_level_samples(std::span<const float> interleaved, std::size_t channel_step, InputLevel& level);
void meter_level_samples(std::span<const std::int16_t> interleaved, std::size_t channel_step, InputLevel& level);

// The error callback of a meter's stream: a warning "mic meter stream error:
// <text>" under the target "kestrova::mic_meter".
void log_mic_meter_error(const Error& error);

}  // namespace kr::audio

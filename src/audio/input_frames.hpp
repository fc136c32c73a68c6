#pragma once
// How microphone takes and level meters walk a buffer of captured sound: the
// first sample of every frame, as a float in [-1, 1].

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/audio_streams.hpp"

namespace kr::audio::input_frames {

inline float sample_value(float sample) { return sample; }
inline float sample_value(std::int16_t sample) { return static_cast<float>(sample) * (1.0f / 32768.0f); }

// Calls `visit(x)` with the first sample of each frame of `channel_step`
// samples (0 counts as 1); a shorter last frame counts too.
template <class Sample, class Visit>
void for_each_frame(std::span<const Sample> interleaved, std::size_t channel_step, Visit&& visit) {
  const std::size_t step = channel_step == 0 ? 1 : channel_step;
  for (std::size_t i = 0; i < interleaved.size(); i += step) visit(sample_value(interleaved[i]));
}

// The same for a buffer of a stream in `format` (16-bit or float samples).
template <class Visit>
void for_each_captured_frame(const platform::CapturedAudio& audio, const platform::AudioStreamFormat& format,
                             Visit&& visit) {
  const std::size_t frame_bytes = format.bytes_per_frame();
  const std::byte* bytes = audio.bytes.data();
  const std::size_t frames = frame_bytes == 0 ? 0 : std::min(audio.frames, audio.bytes.size() / frame_bytes);
  auto walk = [&](auto sample) {
    for (std::size_t i = 0; i < frames; ++i) {
      std::memcpy(&sample, bytes + i * frame_bytes, sizeof sample);
      visit(sample_value(sample));
    }
  };
  if (format.sample_format == platform::SampleFormat::Signed16) {
    walk(std::int16_t{});
  } else {
    walk(float{});
  }
}

// The larger of `peak` and |x|; a NaN sample leaves it.
inline float peak_with(float peak, float x) {
  const float magnitude = std::fabs(x);
  return magnitude > peak ? magnitude : peak;
}

}  // namespace kr::audio::input_frames

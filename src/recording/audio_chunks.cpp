#include "recording/audio_chunks.hpp"

#include <algorithm>
#include <cstring>

#include "recording/recording_config.hpp"

namespace kr::recording {
namespace {

template <class Sample>
void convert(std::span<const std::byte> bytes, std::uint16_t channels, std::vector<float>& out) {
  const std::size_t samples = bytes.size() / sizeof(Sample);
  const std::byte* in = bytes.data();
  auto at = [in](std::size_t i) {
    Sample x;
    std::memcpy(&x, in + i * sizeof(Sample), sizeof(Sample));
    return sample_to_float(x);
  };
  if (channels <= 2) {
    out.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) out[i] = at(i);
    return;
  }
  const std::size_t frames = samples / channels;
  out.resize(frames * 2);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    out[2 * frame] = at(frame * channels);
    out[2 * frame + 1] = at(frame * channels + 1);
  }
}

}  // namespace

std::uint16_t writer_channel_count(std::uint16_t device_channels) {
  return device_channels == 0 ? 1 : std::min<std::uint16_t>(device_channels, 2);
}

platform::SampleFormat microphone_capture_format(const platform::DeviceFormat& device) {
  return device.sample_format.value_or(platform::SampleFormat::Float32);
}

void chunk_samples(std::span<const std::byte> bytes, platform::SampleFormat format, std::uint16_t channels,
                   std::vector<float>& out) {
  switch (format) {
    case platform::SampleFormat::Float32: return convert<float>(bytes, channels, out);
    case platform::SampleFormat::Signed16: return convert<std::int16_t>(bytes, channels, out);
    case platform::SampleFormat::Signed32: return convert<std::int32_t>(bytes, channels, out);
    case platform::SampleFormat::Unsigned16: return convert<std::uint16_t>(bytes, channels, out);
  }
}

double chunk_time_ms(std::chrono::steady_clock::time_point callback_instant,
                     std::chrono::steady_clock::time_point capture_instant, std::size_t samples,
                     std::uint16_t channels, std::uint32_t rate) {
  const double callback_ms = process_time_ms_between(process_start_instant(), callback_instant);
  const double delay_ms = process_time_ms_between(capture_instant, callback_instant);
  const std::size_t frames = samples / std::max<std::size_t>(channels, 1);
  const double length_ms = rate > 0 ? 1000.0 * static_cast<double>(frames) / rate : 0.0;
  return callback_ms - delay_ms - length_ms;
}

}  // namespace kr::recording

#include "audio/mic_meter.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "audio/input_frames.hpp"

namespace kr::audio {
namespace {

const platform::AudioSource* find_meter_microphone(std::string_view device_key,
                                                   const platform::AudioDeviceList& devices) {
  const auto& sources = devices.sources;
  auto found = std::find_if(sources.begin(), sources.end(), [&](const platform::AudioSource& s) {
    return !s.is_monitor && (s.name == device_key || s.description == device_key);
  });
  if (found == sources.end() && !devices.default_source.empty())
    found = std::find_if(sources.begin(), sources.end(), [&](const platform::AudioSource& s) {
      return !s.is_monitor && s.name == devices.default_source;
    });
  return found == sources.end() ? nullptr : &*found;
}

template <class Walk>
void meter_buffer(InputLevel& level, Walk&& walk) {
  float peak = 0;
  walk([&](float x) { peak = input_frames::peak_with(peak, x); });
  update_input_level(level, peak);
}

}  // namespace

float meter_fraction(float amplitude) {
  const double decibels = 20 * std::log10(std::max(static_cast<double>(amplitude), 0.000001));
  return static_cast<float>(std::clamp((decibels + 50) / 50, 0.0, 1.0));
}

std::optional<LevelMeter> open_level_meter(std::string_view device_key, const recording::AudioServices& services) {
  auto devices = services.devices.list_audio_devices();
  if (!devices) return std::nullopt;
  const platform::AudioSource* source = find_meter_microphone(device_key, *devices);
  if (source == nullptr) return std::nullopt;
  auto format = microphone_stream_format(source->format);
  if (!format) return std::nullopt;

  auto level = std::make_shared<InputLevel>();
  platform::CaptureStreamRequest request;
  request.source = source->name;
  request.format = *format;
  request.buffer = kMicrophoneBuffer;
  request.name = "Microphone level";
  request.on_audio = [level, stream_format = *format](const platform::CapturedAudio& audio) {
    meter_buffer(*level, [&](auto&& add) { input_frames::for_each_captured_frame(audio, stream_format, add); });
  };
  request.on_error = log_mic_meter_error;
  auto stream = services.streams.open_capture_stream(std::move(request));
  if (!stream) return std::nullopt;
  return LevelMeter{std::move(*stream), std::string(device_key), std::move(level)};
}

void meter_level_samples(std::span<const float> interleaved, std::size_t channel_step, InputLevel& level) {
  meter_buffer(level, [&](auto&& add) { input_frames::for_each_frame(interleaved, channel_step, add); });
}

void meter_level_samples(std::span<const std::int16_t> interleaved, std::size_t channel_step, InputLevel& level) {
  meter_buffer(level, [&](auto&& add) { input_frames::for_each_frame(interleaved, channel_step, add); });
}

void log_mic_meter_error(const Error& error) {
  static const auto logger = core::logger("kestrova::mic_meter");
  logger->warn("mic meter stream error: {}", error.text());
}

}  // namespace kr::audio

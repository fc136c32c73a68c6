#include "audio/microphone.hpp"

#include <algorithm>
#include <utility>

#include "core/log.hpp"
#include "audio/input_frames.hpp"

namespace kr::audio {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kClipThreshold = 0.999f;
constexpr std::uint32_t kClipMarkerCount = 15;  // clips from the 16th on mark the take
constexpr double kVoiceThreshold = 0.00562;     // RMS of about -45 dBFS
constexpr std::uint32_t kReservedSeconds = 60;

bool is_default_id(std::string_view id) { return id == kDefaultMicrophoneId; }

// Adds one sample to a capture; `now` gives the clip instant, read at most
// once per buffer.
template <class Now>
void add_take_sample(TakeCapture& capture, float x, Now& now) {
  capture.samples.push_back(x);
  if (std::fabs(x) >= kClipThreshold) {
    ++capture.clipped_samples;
    if (capture.clipped_samples > kClipMarkerCount) capture.last_clip_at = now();
  }
  capture.window_sum_sq += static_cast<double>(x) * static_cast<double>(x);
  if (++capture.window_count >= capture.window_len) {
    if (std::sqrt(capture.window_sum_sq / static_cast<double>(capture.window_count)) >= kVoiceThreshold)
      ++capture.voiced_windows;
    capture.window_sum_sq = 0;
    capture.window_count = 0;
  }
}

// Runs `walk(add)` over one buffer with the cell locked, then moves the level.
template <class Walk>
void capture_buffer(TakeCaptureCell& cell, InputLevel& level, Walk&& walk) {
  std::lock_guard lock(cell.mutex);
  std::optional<Clock::time_point> instant;
  auto now = [&] {
    if (!instant) instant = Clock::now();
    return *instant;
  };
  float peak = 0;
  walk([&](float x) {
    add_take_sample(cell.capture, x, now);
    peak = input_frames::peak_with(peak, x);
  });
  update_input_level(level, peak);
}

std::vector<const platform::AudioSource*> microphones_of(const platform::AudioDeviceList& devices) {
  std::vector<const platform::AudioSource*> out;
  for (const auto& source : devices.sources)
    if (!source.is_monitor) out.push_back(&source);
  return out;
}

}  // namespace

std::string default_capture_device_label(std::span<const MicrophoneInfo> devices) {
  for (const auto& device : devices)
    if (is_default_id(device.id)) return device.name;
  for (const auto& device : devices)
    if (device.is_default) return "System default (" + device.name + ")";
  return "System default";
}

std::vector<MicrophoneInfo> capture_device_choices(std::span<const MicrophoneInfo> devices) {
  std::vector<MicrophoneInfo> choices;
  choices.reserve(devices.size() + 1);
  choices.push_back(MicrophoneInfo{std::string(kDefaultMicrophoneId), default_capture_device_label(devices), true});
  for (const auto& device : devices)
    if (!is_default_id(device.id)) choices.push_back(device);
  return choices;
}

bool capture_device_checked(const std::optional<MicrophoneInfo>& chosen, const MicrophoneInfo& choice) {
  return chosen ? chosen->id == choice.id : is_default_id(choice.id);
}

void CaptureDeviceMemory::remember(std::optional<MicrophoneInfo> choice) {
  if (choice && is_default_id(choice->id)) choice.reset();
  std::lock_guard lock(mutex_);
  remembered_.swap(choice);
}

std::optional<MicrophoneInfo> CaptureDeviceMemory::remembered() const {
  std::lock_guard lock(mutex_);
  return remembered_;
}

CaptureDeviceMemory& process_capture_device_memory() {
  static CaptureDeviceMemory memory;
  return memory;
}

void remember_capture_device(std::optional<MicrophoneInfo> choice, CaptureDeviceMemory& memory) {
  memory.remember(std::move(choice));
}

void choose_capture_device(std::optional<MicrophoneInfo>& chosen, const MicrophoneInfo& choice,
                           CaptureDeviceMemory& memory) {
  if (is_default_id(choice.id)) {
    chosen.reset();
  } else {
    chosen = choice;
  }
  remember_capture_device(chosen, memory);
}

Result<platform::AudioSource> find_take_microphone(const std::optional<MicrophoneInfo>& choice,
                                                   const platform::AudioDeviceList& devices) {
  const auto microphones = microphones_of(devices);
  auto find = [&](auto&& matches) -> const platform::AudioSource* {
    const auto found = std::find_if(microphones.begin(), microphones.end(), matches);
    return found == microphones.end() ? nullptr : *found;
  };
  const platform::AudioSource* source = nullptr;
  if (choice) {
    source = find([&](const platform::AudioSource* s) { return s->name == choice->id; });
    if (source == nullptr) source = find([&](const platform::AudioSource* s) { return s->description == choice->name; });
  }
  if (source == nullptr && !devices.default_source.empty())
    source = find([&](const platform::AudioSource* s) { return s->name == devices.default_source; });
  if (source == nullptr) return fail_with("no microphone found");
  return *source;
}

Result<platform::AudioStreamFormat> microphone_stream_format(const platform::DeviceFormat& format) {
  if (format.rate == 0 || format.channels == 0)
    return fail_with("the microphone has no usable format: the sound server reports " +
                     std::to_string(format.channels) + " channels at " + std::to_string(format.rate) + " Hz");
  const std::string_view kind = platform::device_sample_kind(format);
  if (kind.empty())
    return fail_with("unsupported microphone sample format " +
                     (format.sample_format_name.empty() ? std::string("invalid") : format.sample_format_name));
  const auto sample_format = kind == "I16" && format.sample_format == platform::SampleFormat::Signed16
                                 ? platform::SampleFormat::Signed16
                                 : platform::SampleFormat::Float32;
  return platform::AudioStreamFormat{sample_format, format.rate, format.channels};
}

void update_input_level(InputLevel& level, float peak) {
  const float current = level.load();
  level.store(peak > current ? peak : 0.15f * peak + 0.85f * current);
}

TakeCapture new_take_capture(std::uint32_t sample_rate) {
  TakeCapture capture;
  capture.samples.reserve(std::size_t{sample_rate} * kReservedSeconds);
  capture.window_len = std::max<std::size_t>(sample_rate / 20, 1);
  return capture;
}

void capture_take_samples(std::span<const float> interleaved, std::size_t channel_step, TakeCaptureCell& cell,
                          InputLevel& level) {
  capture_buffer(cell, level, [&](auto&& add) { input_frames::for_each_frame(interleaved, channel_step, add); });
}

void capture_take_samples(std::span<const std::int16_t> interleaved, std::size_t channel_step,
                          TakeCaptureCell& cell, InputLevel& level) {
  capture_buffer(cell, level, [&](auto&& add) { input_frames::for_each_frame(interleaved, channel_step, add); });
}

Result<MicrophoneTake> open_microphone(const std::optional<MicrophoneInfo>& choice, double anchor_ms,
                                       std::string device_name, const recording::AudioServices& services) {
  KR_TRY_ASSIGN(const auto devices, services.devices.list_audio_devices());
  KR_TRY_ASSIGN(const auto source, find_take_microphone(choice, devices));
  KR_TRY_ASSIGN(const auto format, microphone_stream_format(source.format));

  auto cell = std::make_shared<TakeCaptureCell>();
  cell->capture = new_take_capture(format.rate);
  auto level = std::make_shared<InputLevel>();

  platform::CaptureStreamRequest request;
  request.source = source.name;
  request.format = format;
  request.buffer = kMicrophoneBuffer;
  request.name = "Voice-over";
  request.on_audio = [cell, level, format](const platform::CapturedAudio& audio) {
    capture_buffer(*cell, *level, [&](auto&& add) { input_frames::for_each_captured_frame(audio, format, add); });
  };
  request.on_error = log_voice_over_input_error;
  KR_TRY_ASSIGN(auto stream, services.streams.open_capture_stream(std::move(request)));

  MicrophoneTake take;
  take.stream = std::move(stream);
  take.device_name = std::move(device_name);
  take.started_at = Clock::now();
  take.capture = std::move(cell);
  take.level = std::move(level);
  take.anchor_ms = anchor_ms;
  take.sample_rate = format.rate;
  return take;
}

TakeCapture stop_microphone_take(MicrophoneTake take) {
  take.stream.reset();
  if (!take.capture) return {};
  std::lock_guard lock(take.capture->mutex);
  return std::exchange(take.capture->capture, TakeCapture{});
}

void log_voice_over_input_error(const Error& error) {
  static const auto logger = core::logger("kestrova::voice_over");
  logger->warn("voice-over input error: {}", error.text());
}

}  // namespace kr::audio

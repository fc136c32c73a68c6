#include "library/narration/narration_job.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/log.hpp"

namespace kr::library {

namespace {

constexpr double kPreviewRate = 24000.0;

// The value of the preview at the playback's position, and whether the
// preview has ended there.
float preview_value(PreviewPlayback& playback) {
  const std::vector<float>& samples = *playback.samples;
  const double position = playback.position;
  std::size_t i = 0;
  if (position > 0) {
    i = position >= static_cast<double>(std::numeric_limits<std::size_t>::max())
            ? std::numeric_limits<std::size_t>::max()
            : static_cast<std::size_t>(position);
  }
  if (i >= samples.size()) {
    playback.done->store(true, std::memory_order_relaxed);
    return 0.0f;
  }
  if (i + 1 < samples.size()) {
    const auto fraction = static_cast<float>(position - static_cast<double>(i));
    return samples[i] + fraction * (samples[i + 1] - samples[i]);
  }
  return samples[i];
}

template <class Sample, class Convert>
void fill_frames(PreviewPlayback& playback, std::span<Sample> buffer, Convert convert) {
  const std::size_t chunk = std::max<std::size_t>(playback.chunk, 1);
  for (std::size_t at = 0; at < buffer.size(); at += chunk) {
    const Sample value = convert(preview_value(playback));
    const std::size_t end = std::min(buffer.size(), at + chunk);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(at), buffer.begin() + static_cast<std::ptrdiff_t>(end),
              value);
    playback.position += playback.step;
  }
}

void end_job(NarrationJob& job) {
  job.receiver.reset();
  job.cancel.reset();
  job.progress.reset();
  job.busy_take_id.reset();
}

}  // namespace

NarrationJobStart begin_narration_job(NarrationJob& job, NarrationActivity activity) {
  auto [sender, receiver] = core::make_channel<NarrationMessage>();
  core::CancelFlag cancel;
  job.receiver.emplace(std::move(receiver));
  job.cancel = cancel;
  job.activity = activity;
  job.take_count = 0;
  job.all_cloud = false;
  job.progress.reset();
  job.busy_take_id.reset();
  job.error.reset();
  return {std::move(sender), std::move(cancel)};
}

void cancel_narration_job(NarrationJob& job) {
  if (job.cancel) job.cancel->cancel();
}

PreviewPlayback preview_playback(std::shared_ptr<const std::vector<float>> samples, std::uint32_t sample_rate,
                                 std::uint16_t channels) {
  PreviewPlayback playback;
  playback.samples = std::move(samples);
  playback.step = sample_rate > 0 ? kPreviewRate / sample_rate : 1.0;
  playback.chunk = std::max<std::size_t>(channels, 1);
  playback.done = std::make_shared<std::atomic<bool>>(false);
  return playback;
}

void fill_preview_buffer(PreviewPlayback& playback, std::span<float> buffer) {
  fill_frames(playback, buffer, [](float value) { return value; });
}

void fill_preview_buffer(PreviewPlayback& playback, std::span<std::int16_t> buffer) {
  fill_frames(playback, buffer, [](float value) {
    const float scaled = std::clamp(value * 32767.0f, -32768.0f, 32767.0f);
    return std::isnan(scaled) ? std::int16_t{0} : static_cast<std::int16_t>(scaled);
  });
}

Result<void> play_narration_preview(NarrationJob& job, std::vector<float> samples,
                                    const platform::AudioOutputService& speaker) {
  auto device = speaker.default_output_device();
  if (!device) {
    if (device.error().message == platform::kNoOutputDevice) return fail_with(std::string(kNoSpeaker));
    return fail(device.error());
  }
  // The stream is always 32-bit float at the device's own rate and channel
  // count; the sound server converts to whatever the device runs in.
  const platform::OutputConfig config = platform::default_output_config(*device);
  platform::OutputStreamRequest request;
  request.sample_rate = config.sample_rate > 0 ? config.sample_rate : 48000;
  request.channels = std::max<std::uint16_t>(config.channels, 1);
  PreviewPlayback playback = preview_playback(std::make_shared<const std::vector<float>>(std::move(samples)),
                                              request.sample_rate, request.channels);
  std::shared_ptr<std::atomic<bool>> done = playback.done;
  request.name = "Voice preview";
  request.on_data = [playback = std::move(playback)](std::span<float> buffer) mutable {
    fill_preview_buffer(playback, buffer);
  };
  request.on_error = [](const Error& error) {
    core::logger("kr_library::narration")->warn("preview output error: {}", error.text());
  };
  auto stream = speaker.open_output_stream(*device, std::move(request));
  if (!stream) return fail(stream.error());
  // A new preview cuts the old one off.
  job.preview_stream = std::move(*stream);
  job.preview_done = std::move(done);
  return {};
}

std::optional<std::vector<NarrationTake>> poll_narration_job(NarrationJob& job,
                                                             const platform::AudioOutputService& speaker) {
  std::optional<std::vector<NarrationTake>> takes;
  if (job.receiver) {
    bool ended = false;
    for (;;) {
      auto received = job.receiver->try_recv();
      if (received.status == core::RecvStatus::Empty) break;
      if (received.status == core::RecvStatus::Closed) {
        // Every sender is gone: a thread that ended without its final
        // message must not keep the slot busy.
        if (!ended) job.error = std::string(kNarrationJobStopped);
        ended = true;
        break;
      }
      std::visit(
          [&](auto& message) {
            using M = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<M, NarrationProgress>) {
              job.progress = message;
              return;
            } else if constexpr (std::is_same_v<M, NarrationFailed>) {
              if (message.message != kNarrationCancelled) job.error = std::move(message.message);
            } else if constexpr (std::is_same_v<M, NarrationPreview>) {
              auto played = play_narration_preview(job, std::move(message.samples), speaker);
              if (!played) job.error = std::string(kPreviewFailedPrefix) + played.error().message;
            } else if constexpr (std::is_same_v<M, NarrationTakes>) {
              takes = std::move(message.takes);
            }
            ended = true;
          },
          *received.value);
    }
    if (ended) end_job(job);
  }
  if (job.preview_stream && job.preview_done && job.preview_done->load(std::memory_order_relaxed)) {
    job.preview_stream.reset();
    job.preview_done.reset();
  }
  return takes;
}

}  // namespace kr::library

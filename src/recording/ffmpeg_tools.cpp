#include "recording/ffmpeg_tools.hpp"

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "media/ffmpeg.hpp"
#include "recording/encoder_args.hpp"

namespace kr::recording {

Result<std::filesystem::path, RecordingError> ffmpeg_path() {
  const auto& location = media::ffmpeg_location();
  if (!location) return fail(RecordingError::ffmpeg_not_found());
  return *location;
}

Result<std::filesystem::path, RecordingError> ffprobe_path() {
  const auto& location = media::ffprobe_location();
  if (!location) return fail(RecordingError::ffmpeg_not_found());
  return *location;
}

Result<platform::Command, RecordingError> ffmpeg_command() {
  KR_TRY_ASSIGN(std::filesystem::path program, ffmpeg_path());
  platform::Command command(std::move(program));
  command.no_console_window = true;
  command.args_from({"-hide_banner", "-loglevel", "warning"});
  return command;
}

std::string_view listing_flag(FfmpegListing listing) {
  switch (listing) {
    case FfmpegListing::Encoders: return "-encoders";
    case FfmpegListing::Filters: return "-filters";
    case FfmpegListing::Devices: return "-devices";
  }
  return {};
}

const std::string& FfmpegListings::text(FfmpegListing listing) {
  Cache& cache = caches_[static_cast<std::size_t>(listing)];
  if (cache.ready.load(std::memory_order_acquire)) return cache.text;
  std::lock_guard lock(cache.mutex);
  if (!cache.ready.load(std::memory_order_relaxed)) {
    cache.text = list_text_(listing_flag(listing));
    cache.ready.store(true, std::memory_order_release);
  }
  return cache.text;
}

bool FfmpegListings::lists(FfmpegListing listing, std::string_view name) {
  return media::listing_names_encoder(text(listing), name);
}

void FfmpegListings::forget() {
  for (Cache& cache : caches_) {
    std::lock_guard lock(cache.mutex);
    cache.ready.store(false, std::memory_order_release);
    cache.text.clear();
  }
}

std::string ffmpeg_list_text(std::string_view flag) {
  auto command = ffmpeg_command();
  if (!command) return {};
  command->arg("-nostdin");
  command->arg(std::string(flag));
  auto out = platform::run_to_completion(std::move(*command), {.time_limit = media::kShortRunLimit});
  if (!out) {
    core::logger("kr_recording::ffmpeg")->warn("ffmpeg {} could not run: {}", flag, out.error().message());
    return {};
  }
  return core::utf8_lossy(out->stdout_bytes);
}

FfmpegListings& process_ffmpeg_listings() {
  static FfmpegListings listings(ffmpeg_list_text);
  return listings;
}

bool ffmpeg_lists(FfmpegListing listing, std::string_view name) {
  return process_ffmpeg_listings().lists(listing, name);
}

platform::StderrLineSink ffmpeg_stderr_sink(std::string source, RecorderLog log) {
  return [source = std::move(source), log = std::move(log)](std::string_view line) {
    log_warning(log, source, "ffmpeg: " + core::utf8_lossy(line));
  };
}

void reset_recording_tools_for_testing() {
  media::reset_media_tools_for_testing();
  process_ffmpeg_listings().forget();
  forget_video_encoder_choice_for_testing();
}

}  // namespace kr::recording

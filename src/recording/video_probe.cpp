#include "recording/video_probe.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using media::StreamInfo;

// A text read as a finite decimal number.
std::optional<double> number_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto value = media::parse_decimal(*text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

double stream_rotation(const StreamInfo& stream) {
  if (stream.rotation) return *stream.rotation;
  if (stream.rotate_tag) return media::parse_decimal(*stream.rotate_tag).value_or(0);
  return 0;
}

// Whole degrees in 0..359.
std::uint32_t normalised_rotation(double degrees) {
  if (std::isnan(degrees)) return 0;
  const double rounded = std::round(degrees);
  const double clamped = std::clamp(rounded, double(std::numeric_limits<std::int32_t>::min()),
                                    double(std::numeric_limits<std::int32_t>::max()));
  int value = static_cast<std::int32_t>(clamped) % 360;
  if (value < 0) value += 360;
  return static_cast<std::uint32_t>(value);
}

double frame_rate(const StreamInfo& stream) {
  if (!stream.avg_frame_rate) return 60;
  const std::optional<double> rate = media::parse_ratio(*stream.avg_frame_rate);
  return rate && std::isfinite(*rate) ? *rate : 60;
}

double base_frame_rate(const StreamInfo& stream) {
  if (!stream.r_frame_rate) return 0;
  const std::optional<double> rate = media::parse_ratio(*stream.r_frame_rate);
  return rate && std::isfinite(*rate) && *rate > 0 ? *rate : 0;
}

std::shared_ptr<spdlog::logger> probe_log() { return core::logger("kr_recording::probe"); }

// The probe's failure as the recording library reports it. What ffprobe
// wrote goes to the log, not into the text the user reads.
RecordingError probe_error(const fs::path& file, const media::MediaError& error) {
  switch (error.kind) {
    case media::MediaError::Kind::FfmpegNotFound: return RecordingError::ffmpeg_not_found();
    case media::MediaError::Kind::Io: return RecordingError::io(file, error.io);
    case media::MediaError::Kind::Probe: return RecordingError::invalid_config("ffprobe: " + error.message);
    case media::MediaError::Kind::FfmpegFailed: break;
  }
  std::string reason(core::trim_unicode_white_space(error.stderr_text));
  // A probe that ran out of time says so before what ffprobe wrote.
  if (const std::string limit = media::failed_status_text({}, true); error.status == limit)
    reason = reason.empty() ? limit : limit + ": " + reason;
  probe_log()->warn("ffprobe cannot read {}: {}", core::path_display(file), reason);
  std::error_code missing;
  if (!fs::exists(fs::symlink_status(file, missing)))
    return RecordingError::invalid_config(core::path_display(file) + " does not exist");
  return RecordingError::invalid_config(std::string(kNotAReadableVideo));
}

}  // namespace

bool is_video_file(const fs::path& path) {
  if (const auto info = core::file_status(path); !info || !info->is_regular()) return false;
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string extension = core::ascii_lower(name.substr(dot + 1));
  if (!core::is_valid_utf8(extension)) return false;
  return extension == "mov" || extension == "mp4" || extension == "m4v";
}

Result<VideoProbe, RecordingError> parse_video_probe(const media::MediaInfo& info) {
  const auto video = std::find_if(info.streams.begin(), info.streams.end(),
                                  [](const StreamInfo& stream) { return stream.codec_type == "video"; });
  if (video == info.streams.end()) return fail(RecordingError::invalid_config("the file has no video"));
  if (!video->width || !video->height || *video->width == 0 || *video->height == 0)
    return fail(RecordingError::invalid_config("the video has no picture size"));

  VideoProbe probe;
  probe.rotation = normalised_rotation(stream_rotation(*video));
  probe.width = *video->width;
  probe.height = *video->height;
  if (probe.rotation == 90 || probe.rotation == 270) std::swap(probe.width, probe.height);

  // The stream's duration counts only when the format gives none that reads.
  std::optional<double> seconds;
  if (info.format) seconds = number_text(info.format->duration);
  if (!seconds) seconds = number_text(video->duration);
  if (!seconds || !(*seconds > 0)) return fail(RecordingError::invalid_config("the video has no duration"));
  probe.duration_ms = *seconds * 1000.0;
  if (const std::optional<double> own = number_text(video->duration); own && *own > 0)
    probe.video_duration_ms = *own * 1000.0;

  probe.fps = frame_rate(*video);
  probe.base_fps = base_frame_rate(*video);
  probe.codec_name = video->codec_name.value_or("");
  probe.has_audio = std::any_of(info.streams.begin(), info.streams.end(),
                                [](const StreamInfo& stream) { return stream.codec_type == "audio"; });
  return probe;
}

Result<VideoProbe, RecordingError> ffprobe_json(const fs::path& file, media::InputOrigin origin) {
  // A path that is no regular file is refused in its own words, before any
  // ffprobe run.
  auto input = media::media_input_path(file);
  if (!input) {
    const media::MediaError& error = input.error();
    if (error.kind == media::MediaError::Kind::Io) return fail(RecordingError::io(file, error.io));
    return fail(RecordingError::invalid_config(error.message));
  }
  auto info = media::probe_media(*input, origin);
  if (!info) return fail(probe_error(file, info.error()));
  return parse_video_probe(*info);
}

}  // namespace kr::recording

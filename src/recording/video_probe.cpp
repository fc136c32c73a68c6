#include "recording/video_probe.hpp"

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/json/json_reader.hpp"
#include "core/utf8.hpp"
#include "media/probe.hpp"
#include "recording/ffmpeg_tools.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* text_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// A text read as a finite decimal number.
std::optional<double> number_text(const std::string* text) {
  if (!text) return std::nullopt;
  auto value = media::parse_decimal(*text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A JSON integer from 1 to 2^32 - 1.
std::optional<std::uint32_t> picture_dimension(const Json* value) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto v = value->get<std::uint64_t>();
    if (v == 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  const auto v = value->get<std::int64_t>();
  if (v <= 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

double stream_rotation(const Json& stream) {
  if (const Json* side_data = member(stream, "side_data_list"); side_data && side_data->is_array()) {
    for (const Json& entry : *side_data) {
      const Json* rotation = member(entry, "rotation");
      if (rotation && rotation->is_number()) return rotation->get<double>();
    }
  }
  if (const Json* tags = member(stream, "tags")) {
    if (const std::string* rotate = text_member(*tags, "rotate")) {
      auto value = media::parse_decimal(*rotate);
      return value ? *value : 0;
    }
  }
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

double frame_rate(const Json& stream) {
  const std::string* text = text_member(stream, "avg_frame_rate");
  if (!text) return 60;
  const std::size_t slash = text->find('/');
  if (slash == std::string::npos) return 60;
  auto num = media::parse_decimal(std::string_view(*text).substr(0, slash));
  auto den = media::parse_decimal(std::string_view(*text).substr(slash + 1));
  if (!num || !den || !(*den > 0)) return 60;
  const double rate = *num / *den;
  return rate > 0 && std::isfinite(rate) ? rate : 60;
}

bool has_codec_type(const Json& stream, std::string_view type) {
  const std::string* found = text_member(stream, "codec_type");
  return found && *found == type;
}

}  // namespace

bool is_video_file(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string extension = name.substr(dot + 1);
  if (!core::is_valid_utf8(extension)) return false;
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == "mov" || extension == "mp4" || extension == "m4v";
}

Result<VideoProbe, RecordingError> parse_video_probe(const Json& document) {
  const Json* streams = member(document, "streams");
  const Json* video = nullptr;
  bool has_audio = false;
  if (streams && streams->is_array()) {
    for (const Json& stream : *streams) {
      if (!video && has_codec_type(stream, "video")) video = &stream;
      has_audio = has_audio || has_codec_type(stream, "audio");
    }
  }
  if (!video) return fail(RecordingError::invalid_config("the file has no video"));

  auto width = picture_dimension(member(*video, "width"));
  auto height = picture_dimension(member(*video, "height"));
  if (!width || !height) return fail(RecordingError::invalid_config("the video has no picture size"));

  VideoProbe probe;
  probe.rotation = normalised_rotation(stream_rotation(*video));
  probe.width = *width;
  probe.height = *height;
  if (probe.rotation == 90 || probe.rotation == 270) std::swap(probe.width, probe.height);

  // The stream's duration counts only when the format gives none that reads.
  std::optional<double> seconds;
  if (const Json* format = member(document, "format")) seconds = number_text(text_member(*format, "duration"));
  if (!seconds) seconds = number_text(text_member(*video, "duration"));
  if (!seconds || !(*seconds > 0)) return fail(RecordingError::invalid_config("the video has no duration"));
  probe.duration_ms = *seconds * 1000.0;

  probe.fps = frame_rate(*video);
  if (const std::string* codec = text_member(*video, "codec_name")) probe.codec_name = *codec;
  probe.has_audio = has_audio;
  return probe;
}

Result<VideoProbe, RecordingError> ffprobe_json(const fs::path& file, media::InputOrigin origin) {
  KR_TRY_ASSIGN(fs::path ffprobe, ffprobe_path());
  auto input = media::media_input_path(file);
  if (!input) {
    const media::MediaError& error = input.error();
    if (error.kind == media::MediaError::Kind::Io) return fail(RecordingError::io(file, error.io));
    return fail(RecordingError::invalid_config(error.message));
  }
  platform::Command command(std::move(ffprobe));
  command.no_console_window = true;
  command.args_from({"-v", "error", "-print_format", "json", "-show_streams", "-show_format"});
  for (std::string& option : media::input_file_options(*input, origin)) command.arg(std::move(option));
  command.arg(input->string());

  auto out = platform::run_to_completion(std::move(command), {.time_limit = media::kShortRunLimit});
  if (!out) return fail(RecordingError::io(file, out.error()));
  if (!out->status.success() || out->timed_out) {
    std::string reason(core::trim_unicode_white_space(core::utf8_lossy(out->stderr_bytes)));
    if (out->timed_out) {
      const std::string limit = media::failed_status_text(out->status, true);
      reason = reason.empty() ? limit : limit + ": " + reason;
    }
    return fail(RecordingError::invalid_config("not a video ffmpeg can read: " + reason));
  }
  auto document = core::parse_json(out->stdout_bytes);
  if (!document) return fail(RecordingError::invalid_config("ffprobe: " + document.error().display()));
  return parse_video_probe(*document);
}

}  // namespace kr::recording

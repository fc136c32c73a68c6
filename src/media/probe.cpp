#include "media/probe.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <span>

#include "core/json/json_reader.hpp"
#include "core/json/read_errors.hpp"
#include "core/utf8.hpp"
#include "media/ffmpeg.hpp"
#include "platform/process.hpp"

namespace kr::media {
namespace {

using core::JsonError;
using core::JsonReader;
using Token = JsonReader::Token;

Result<std::optional<std::string>, JsonError> read_optional_text(JsonReader& reader) {
  KR_TRY_ASSIGN(bool is_null, reader.take_null());
  if (is_null) return std::optional<std::string>{};
  KR_TRY_ASSIGN(std::string text, reader.read_string_owned());
  return std::optional<std::string>{std::move(text)};
}

Result<std::optional<std::uint32_t>, JsonError> read_optional_u32(JsonReader& reader) {
  KR_TRY_ASSIGN(bool is_null, reader.take_null());
  if (is_null) return std::optional<std::uint32_t>{};
  KR_TRY_ASSIGN(std::uint32_t value, reader.read_u32());
  return std::optional<std::uint32_t>{value};
}

// Looks into an object of ffprobe's own free-form data (no key of a
// record) for the first `key` whose value is of `kind`, read by `read` into
// `out` unless `out` holds a value already. Everything else, and a value
// that is no object, is skipped.
template <class T, class Read>
Result<void, JsonError> take_free_member(JsonReader& reader, std::string_view key, Token kind,
                                         std::optional<T>& out, Read read) {
  KR_TRY_ASSIGN(Token token, reader.peek());
  if (token != Token::Object) return reader.skip_value();
  KR_TRY(reader.begin_object());
  while (true) {
    KR_TRY_ASSIGN(auto name, reader.next_key());
    if (!name) break;
    KR_TRY_ASSIGN(Token value_token, reader.peek());
    if (*name == key && value_token == kind && !out) {
      KR_TRY_ASSIGN(T value, read(reader));
      out = std::move(value);
    } else {
      KR_TRY(reader.skip_value());
    }
  }
  return {};
}

// The rotation of the first display matrix entry of a stream's side data
// that has one; a value that is no array is skipped.
Result<std::optional<double>, JsonError> read_side_data_rotation(JsonReader& reader) {
  std::optional<double> rotation;
  KR_TRY_ASSIGN(Token list_token, reader.peek());
  if (list_token != Token::Array) {
    KR_TRY(reader.skip_value());
    return rotation;
  }
  KR_TRY(reader.begin_array());
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) break;
    KR_TRY(take_free_member(reader, "rotation", Token::Number, rotation, [](JsonReader& r) { return r.read_f64(); }));
  }
  return rotation;
}

// The "rotate" text of a stream's tags.
Result<std::optional<std::string>, JsonError> read_rotate_tag(JsonReader& reader) {
  std::optional<std::string> rotate;
  KR_TRY(take_free_member(reader, "rotate", Token::String, rotate, [](JsonReader& r) { return r.read_string_owned(); }));
  return rotate;
}

// One record field: its JSON key and how its value is read into the record.
// A key that is not `own` is one of ffprobe's that the record merely looks
// into: it may come more than once, and only its first useful value counts.
template <class Record>
struct Field {
  std::string_view key;
  Result<void, JsonError> (*read)(JsonReader&, Record&);
  bool own = true;
};

#define KR_TEXT_FIELD(Record, name)                                           \
  Field<Record> {                                                             \
    #name, [](JsonReader& r, Record& out) -> Result<void, JsonError> {        \
      KR_TRY_ASSIGN(out.name, read_optional_text(r));                         \
      return {};                                                              \
    }                                                                         \
  }
#define KR_U32_FIELD(Record, name)                                            \
  Field<Record> {                                                             \
    #name, [](JsonReader& r, Record& out) -> Result<void, JsonError> {        \
      KR_TRY_ASSIGN(out.name, read_optional_u32(r));                          \
      return {};                                                              \
    }                                                                         \
  }

const Field<StreamInfo> kStreamFields[] = {
    {"index",
     [](JsonReader& r, StreamInfo& out) -> Result<void, JsonError> {
       KR_TRY_ASSIGN(out.index, r.read_u32());
       return {};
     }},
    {"codec_type",
     [](JsonReader& r, StreamInfo& out) -> Result<void, JsonError> {
       KR_TRY_ASSIGN(out.codec_type, r.read_string_owned());
       return {};
     }},
    KR_TEXT_FIELD(StreamInfo, codec_name),
    KR_U32_FIELD(StreamInfo, width),
    KR_U32_FIELD(StreamInfo, height),
    KR_TEXT_FIELD(StreamInfo, r_frame_rate),
    KR_TEXT_FIELD(StreamInfo, avg_frame_rate),
    KR_TEXT_FIELD(StreamInfo, sample_rate),
    KR_U32_FIELD(StreamInfo, channels),
    KR_TEXT_FIELD(StreamInfo, duration),
    KR_TEXT_FIELD(StreamInfo, nb_frames),
    KR_TEXT_FIELD(StreamInfo, pix_fmt),
    KR_TEXT_FIELD(StreamInfo, color_space),
    KR_TEXT_FIELD(StreamInfo, color_range),
    {"side_data_list",
     [](JsonReader& r, StreamInfo& out) -> Result<void, JsonError> {
       KR_TRY_ASSIGN(auto rotation, read_side_data_rotation(r));
       if (!out.rotation) out.rotation = rotation;
       return {};
     },
     false},
    {"tags",
     [](JsonReader& r, StreamInfo& out) -> Result<void, JsonError> {
       KR_TRY_ASSIGN(auto rotate, read_rotate_tag(r));
       if (!out.rotate_tag) out.rotate_tag = std::move(rotate);
       return {};
     },
     false},
};
constexpr std::string_view kStreamRequired[] = {"index", "codec_type"};

const Field<FormatInfo> kFormatFields[] = {
    KR_TEXT_FIELD(FormatInfo, format_name),
    KR_TEXT_FIELD(FormatInfo, duration),
};

#undef KR_TEXT_FIELD
#undef KR_U32_FIELD

// Reads one record object by its field table: unknown keys are skipped, an
// own key given twice and a missing required key are errors.
template <class Record>
Result<Record, JsonError> read_record(JsonReader& reader, std::string_view name,
                                      std::span<const Field<Record>> fields,
                                      std::span<const std::string_view> required) {
  KR_TRY_ASSIGN(Token token, reader.peek());
  if (token == Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token != Token::Object) return fail(reader.invalid_type(core::struct_expected(name)));
  KR_TRY(reader.begin_object());
  Record record;
  std::vector<bool> seen(fields.size(), false);
  while (true) {
    KR_TRY_ASSIGN(auto key, reader.next_key());
    if (!key) break;
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != *key) ++i;
    if (i == fields.size()) {
      KR_TRY(reader.skip_value());
      continue;
    }
    if (seen[i] && fields[i].own) return fail(reader.error_at_last(core::duplicate_field(fields[i].key).message));
    seen[i] = true;
    KR_TRY(fields[i].read(reader, record));
  }
  for (std::string_view key : required) {
    std::size_t i = 0;
    while (fields[i].key != key) ++i;
    if (!seen[i]) return fail(reader.error_at_last(core::missing_field(key).message));
  }
  return record;
}

Result<std::vector<StreamInfo>, JsonError> read_streams(JsonReader& reader) {
  std::vector<StreamInfo> streams;
  KR_TRY(reader.begin_array());
  while (true) {
    KR_TRY_ASSIGN(bool more, reader.next_element());
    if (!more) break;
    KR_TRY_ASSIGN(StreamInfo stream, read_record<StreamInfo>(reader, "StreamInfo", kStreamFields, kStreamRequired));
    streams.push_back(std::move(stream));
  }
  return streams;
}

}  // namespace

Result<MediaInfo, JsonError> read_media_info(std::string_view json) {
  JsonReader reader(json);
  KR_TRY_ASSIGN(Token token, reader.peek());
  if (token == Token::End) return fail(reader.error_at_next("EOF while parsing a value"));
  if (token != Token::Object) return fail(reader.invalid_type(core::struct_expected("MediaInfo")));
  KR_TRY(reader.begin_object());
  MediaInfo info;
  bool have_streams = false;
  bool have_format = false;
  while (true) {
    KR_TRY_ASSIGN(auto key, reader.next_key());
    if (!key) break;
    if (*key == "streams") {
      if (have_streams) return fail(reader.error_at_last(core::duplicate_field("streams").message));
      have_streams = true;
      KR_TRY_ASSIGN(info.streams, read_streams(reader));
    } else if (*key == "format") {
      if (have_format) return fail(reader.error_at_last(core::duplicate_field("format").message));
      have_format = true;
      KR_TRY_ASSIGN(bool is_null, reader.take_null());
      if (!is_null) {
        KR_TRY_ASSIGN(FormatInfo format, read_record<FormatInfo>(reader, "FormatInfo", kFormatFields, {}));
        info.format = std::move(format);
      }
    } else {
      KR_TRY(reader.skip_value());
    }
  }
  KR_TRY(reader.finish());
  return info;
}

namespace {

// Runs ffprobe with `args` on the file at `path` (with the input options its
// origin asks for) and gives what it printed, or why it could not run or
// failed.
Result<std::string, MediaError> run_ffprobe(const std::filesystem::path& path, std::vector<std::string> args,
                                            InputOrigin origin) {
  const auto& ffprobe = ffprobe_location();
  if (!ffprobe) return fail(MediaError::ffmpeg_not_found(MediaTool::Ffprobe));
  KR_TRY_ASSIGN(std::filesystem::path input, media_input_path(path));
  platform::Command command(*ffprobe);
  command.no_console_window = true;
  for (auto& arg : args) command.arg(std::move(arg));
  for (auto& option : input_file_options(input, origin)) command.arg(std::move(option));
  command.arg(input.string());
  auto out = platform::run_to_completion(std::move(command), {.time_limit = kShortRunLimit});
  if (!out) return fail(MediaError::io_error(out.error()));
  if (out->timed_out || !out->status.success())
    return fail(MediaError::ffmpeg_failed(failed_status_text(out->status, out->timed_out),
                                          core::utf8_lossy(out->stderr_bytes)));
  return std::move(out->stdout_bytes);
}

}  // namespace

Result<MediaInfo, MediaError> probe_media(const std::filesystem::path& path, InputOrigin origin) {
  KR_TRY_ASSIGN(std::string out,
                run_ffprobe(path, {"-v", "error", "-print_format", "json", "-show_streams", "-show_format"}, origin));
  auto info = read_media_info(out);
  if (!info) return fail(MediaError::probe(info.error().display()));
  return std::move(*info);
}

Result<bool, MediaError> media_reaches_its_end(const std::filesystem::path& path, std::string_view stream,
                                               double duration_ms, InputOrigin origin) {
  // One packet from a second before the end: seeking there reads the index,
  // and the packet's bytes must be in the file.
  const double start = std::max(0.0, (std::isfinite(duration_ms) ? duration_ms : 0.0) / 1000.0 - 1.0);
  char interval[64];
  std::snprintf(interval, sizeof interval, "%.3f%%+#1", start);
  KR_TRY_ASSIGN(std::string out, run_ffprobe(path,
                                             {"-v", "error", "-select_streams", std::string(stream), "-read_intervals",
                                              interval, "-show_entries", "packet=pts_time", "-of", "csv=p=0"},
                                             origin));
  return !core::trim_unicode_white_space(core::utf8_lossy(out)).empty();
}

Result<double, MediaError> media_read_length_ms(const std::filesystem::path& path, std::string_view stream) {
  KR_TRY_ASSIGN(std::string out, run_ffprobe(path,
                                             {"-v", "error", "-select_streams", std::string(stream), "-show_entries",
                                              "packet=pts_time,duration_time", "-of", "csv=p=0"},
                                             InputOrigin::Foreign));
  double end_seconds = 0;
  std::string_view rest = out;
  while (!rest.empty()) {
    const std::size_t line_end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, line_end);
    rest.remove_prefix(std::min(line_end + 1, rest.size()));
    const std::size_t comma = line.find(',');
    const auto at = parse_decimal(line.substr(0, comma));
    if (!at || !std::isfinite(*at)) continue;
    double length = 0;
    if (comma != std::string_view::npos)
      if (const auto parsed = parse_decimal(line.substr(comma + 1)); parsed && std::isfinite(*parsed)) length = *parsed;
    end_seconds = std::max(end_seconds, *at + std::max(length, 0.0));
  }
  return end_seconds * 1000.0;
}

Result<void, std::string> check_playable_audio(const std::filesystem::path& path) {
  auto info = probe_media(path);
  if (!info) return fail("ffprobe cannot read it: " + info.error().display());
  const bool has_sound = std::any_of(info->streams.begin(), info->streams.end(),
                                     [](const StreamInfo& stream) { return stream.codec_type == "audio"; });
  if (!has_sound) return fail(std::string("it holds no sound"));
  const std::optional<double> length = media_duration_ms(*info);
  if (!length || !std::isfinite(*length) || !(*length > 0)) return fail(std::string("it has no length"));
  KR_TRY_ASSIGN(std::filesystem::path input, media_input_path(path).map_error([](const MediaError& error) {
    return error.display();
  }));
  auto command = ffmpeg_base_command();
  if (!command) return fail(command.error().display());
  for (auto& option : input_file_options(input, InputOrigin::Foreign)) command->arg(std::move(option));
  command->args_from({"-t", "2", "-i"});
  command->arg(input.string());
  command->args_from({"-map", "0:a:0", "-f", "null", "-"});
  auto out = platform::run_to_completion(std::move(*command), {.time_limit = kShortRunLimit});
  if (!out) return fail("ffmpeg could not start: " + out.error().message());
  if (out->timed_out || !out->status.success())
    return fail("ffmpeg cannot decode it (" + failed_status_text(out->status, out->timed_out) + "): " +
                std::string(core::trim_unicode_white_space(core::utf8_lossy(out->stderr_bytes))).substr(0, 500));
  return {};
}

namespace {

// A file as a kept probe knew it, and the ffprobe that read it.
struct ProbedFile {
  std::filesystem::path ffprobe;
  std::string path;
  InputOrigin origin = InputOrigin::Foreign;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  friend bool operator==(const ProbedFile&, const ProbedFile&) = default;
};

std::optional<ProbedFile> probed_file(const std::filesystem::path& path, InputOrigin origin) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto& ffprobe = ffprobe_location();
  return ProbedFile{ffprobe.value_or(std::filesystem::path()), path.string(), origin, size, modified};
}

struct KeptProbes {
  std::mutex mutex;
  std::deque<std::pair<ProbedFile, MediaInfo>> answers;  // oldest first
};

KeptProbes& kept_probes() {
  static KeptProbes kept;
  return kept;
}

}  // namespace

Result<MediaInfo, MediaError> probe_media_once(const std::filesystem::path& path, InputOrigin origin) {
  KR_TRY_ASSIGN(std::filesystem::path input, media_input_path(path));
  const std::optional<ProbedFile> file = probed_file(input, origin);
  KeptProbes& kept = kept_probes();
  if (file) {
    std::lock_guard lock(kept.mutex);
    for (const auto& [known, info] : kept.answers)
      if (known == *file) return info;
  }
  KR_TRY_ASSIGN(MediaInfo info, probe_media(input, origin));
  // Kept only when the file did not change while ffprobe read it.
  if (file && probed_file(input, origin) == file) {
    std::lock_guard lock(kept.mutex);
    std::erase_if(kept.answers, [&](const auto& answer) {
      return answer.first.path == file->path && answer.first.origin == origin && answer.first.ffprobe == file->ffprobe;
    });
    kept.answers.emplace_back(*file, info);
    while (kept.answers.size() > kProbesKept) kept.answers.pop_front();
  }
  return info;
}

std::optional<double> parse_ratio(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto num = parse_decimal(text.substr(0, slash));
  auto den = parse_decimal(text.substr(slash + 1));
  if (!num || !den || !(*num > 0) || !(*den > 0)) return std::nullopt;
  return *num / *den;
}

std::optional<double> parse_frame_rate(const StreamInfo& stream) {
  if (stream.avg_frame_rate)
    if (auto rate = parse_ratio(*stream.avg_frame_rate)) return rate;
  if (stream.r_frame_rate) return parse_ratio(*stream.r_frame_rate);
  return std::nullopt;
}

std::optional<double> media_duration_ms(const MediaInfo& info) {
  const std::string* text = nullptr;
  if (info.format && info.format->duration) {
    text = &*info.format->duration;
  } else {
    for (const auto& stream : info.streams) {
      if (stream.duration) {
        text = &*stream.duration;
        break;
      }
    }
  }
  if (!text) return std::nullopt;
  auto seconds = parse_decimal(*text);
  if (!seconds) return std::nullopt;
  return *seconds * 1000.0;
}

int display_rotation_degrees(const StreamInfo& stream) {
  if (!stream.rotation || !std::isfinite(*stream.rotation)) return 0;
  const long quarters = std::lround(*stream.rotation / 90.0);
  return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

std::optional<double> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kr::media

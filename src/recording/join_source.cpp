#include "recording/join_source.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "recording/folder_json.hpp"
#include "recording/metadata_writer.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

const Json::array_t* recorders_of(const Json& metadata) {
  const Json* recorders = core::json_member(metadata, "recorders");
  return recorders ? recorders->get_ptr<const Json::array_t*>() : nullptr;
}

bool has_type(const Json& recorder, std::initializer_list<std::string_view> types) {
  const std::string* type = json_text(core::json_member(recorder, "type"));
  return type && std::find(types.begin(), types.end(), std::string_view(*type)) != types.end();
}

}  // namespace

const Json* first_session(const Json& recorder) {
  const Json* sessions = core::json_member(recorder, "sessions");
  if (!sessions || !sessions->is_array() || sessions->empty()) return nullptr;
  return &(*sessions)[0];
}

Json* first_session(Json& recorder) { return const_cast<Json*>(first_session(std::as_const(recorder))); }

const Json* first_recorder(const Json& metadata, std::initializer_list<std::string_view> types) {
  const Json::array_t* recorders = recorders_of(metadata);
  if (!recorders) return nullptr;
  for (const Json& recorder : *recorders)
    if (has_type(recorder, types)) return &recorder;
  return nullptr;
}

std::optional<Rect> positive_rect_from_value(const Json* value) {
  if (!value) return std::nullopt;
  auto rect = recording_rect_from_value(*value);
  if (!rect || !(rect->width > 0) || !(rect->height > 0)) return std::nullopt;
  return *rect;
}

Result<JoinSource, RecordingError> load_join_source(const fs::path& folder) {
  JoinSource source;
  source.folder = folder;
  KR_TRY_ASSIGN(source.metadata, read_metadata_document(folder));
  const Json* recorder = first_recorder(source.metadata, {"display", "window"});
  if (!recorder) return fail(RecordingError::invalid_config("the recording has no screen video"));
  const Json* sessions = core::json_member(*recorder, "sessions");
  if (!sessions || !sessions->is_array() || sessions->size() != 1)
    return fail(RecordingError::invalid_config("a recording that was paused and resumed cannot be joined yet"));
  source.display_session = (*sessions)[0];
  auto display_file = recording_file_name(core::json_member(source.display_session, "outputFilename"));
  if (!display_file) return fail(RecordingError::invalid_config("the screen video has no file"));
  source.display_file = std::move(*display_file);
  KR_TRY_ASSIGN(source.display_probe, ffprobe_json(folder / source.display_file));

  const Json* configuration = core::json_member(*recorder, "configuration");
  std::optional<Rect> area = positive_rect_from_value(core::json_member(source.display_session, "bounds"));
  if (!area && configuration) area = positive_rect_from_value(core::json_member(*configuration, "cropRect"));
  if (area) {
    source.origin_x = area->x;
    source.origin_y = area->y;
    source.width = area->width;
    source.height = area->height;
  } else {
    source.width = source.display_probe.width;
    source.height = source.display_probe.height;
  }

  if (configuration) {
    project::Recorder lists;
    for (std::string_view key : {"krBoundsMoves", "krParts"})
      if (const Json* value = core::json_member(*configuration, key)) lists.configuration[std::string(key)] = *value;
    source.bounds_moves = project::recording_bounds_moves(lists);
    source.parts = project::recording_parts(lists);
  }
  source.display_start_ms = json_number(core::json_member(source.display_session, "processTimeStartMs")).value_or(0);
  return source;
}

JoinedCanvasSource joined_canvas_source(const JoinSource& source) {
  return JoinedCanvasSource{.video_width = source.display_probe.width,
                            .video_height = source.display_probe.height,
                            .parts = source.parts,
                            .duration_ms = source.display_probe.duration_ms,
                            .crop_width = source.width,
                            .crop_height = source.height};
}

double join_source_unix_start_ms(const JoinSource& source) {
  const Json* sessions = core::json_member(source.metadata, "sessions");
  if (sessions && sessions->is_array() && !sessions->empty())
    if (auto start = json_number(core::json_member((*sessions)[0], "unixStartMs"))) return *start;
  return json_number(core::json_member(source.display_session, "unixStartMs")).value_or(0);
}

std::optional<std::uint64_t> recorder_channel_number(const Json& recorder) {
  const std::string* id = json_text(core::json_member(recorder, "id"));
  if (!id) return std::nullopt;
  std::string_view text = *id;
  constexpr std::string_view kPrefix = "channel-";
  while (text.starts_with(kPrefix)) text.remove_prefix(kPrefix.size());
  text = text.substr(0, text.find('-'));
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::uint64_t next_channel_number(const JoinSource& source) {
  std::optional<std::uint64_t> highest;
  if (const Json::array_t* recorders = recorders_of(source.metadata))
    for (const Json& recorder : *recorders)
      if (auto number = recorder_channel_number(recorder)) highest = std::max(highest.value_or(0), *number);
  if (!highest) return 2;
  if (*highest == std::numeric_limits<std::uint64_t>::max()) return *highest;
  return *highest + 1;
}

std::optional<Json> find_recorder(const JoinSource& source, std::initializer_list<std::string_view> types) {
  const Json::array_t* recorders = recorders_of(source.metadata);
  if (!recorders) return std::nullopt;
  for (const Json& recorder : *recorders) {
    // Here a type that is not a string counts as the empty text.
    const std::string* type = json_text(core::json_member(recorder, "type"));
    const std::string_view name = type ? std::string_view(*type) : std::string_view();
    if (std::find(types.begin(), types.end(), name) != types.end() && first_session(recorder)) return recorder;
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, double>> recorder_file_offset(const JoinSource& source,
                                                                   std::initializer_list<std::string_view> types) {
  auto recorder = find_recorder(source, types);
  if (!recorder) return std::nullopt;
  const Json& session = *first_session(*recorder);
  auto name = recording_file_name(core::json_member(session, "outputFilename"));
  if (!name) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(source.folder / *name, ec)) return std::nullopt;
  const auto start = json_number(core::json_member(session, "processTimeStartMs"));
  const double offset = start ? *start - source.display_start_ms : 0;
  return std::pair{std::move(*name), offset};
}

std::optional<std::string> cursor_images_folder(const JoinSource& source) {
  const Json* cursor = first_recorder(source.metadata, {"cursor"});
  if (!cursor) return std::nullopt;
  return recording_file_name(core::json_member(*cursor, "cursorImagesFolder"));
}

void extend_session_end_times(double added_ms, Json& session) {
  if (!session.is_object()) return;
  for (std::string_view key : {"durationMs", "processTimeEndMs", "unixEndMs"}) {
    Json* value = core::json_member(session, key);
    if (value && value->is_number()) *value = recording_json_number(value->get<double>() + added_ms);
  }
}

std::string playlist_stem(std::string_view name) {
  constexpr std::string_view kPlaylist = ".m3u8";
  while (name.ends_with(kPlaylist)) name.remove_suffix(kPlaylist.size());
  return std::string(name);
}

}  // namespace kr::recording

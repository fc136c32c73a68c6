#include "recording/input_merge.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "core/atomic_file.hpp"
#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/private_files.hpp"
#include "recording/folder_json.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

struct EventKind {
  std::string_view key;           // in the input session
  std::string_view default_name;  // when the session names no file
};
constexpr std::array<EventKind, 3> kEventKinds{{
    {"mouseMovesFilename", "mousemoves-0.json"},
    {"mouseClicksFilename", "mouseclicks-0.json"},
    {"keyStrokesFilename", "keystrokes-0.json"},
}};

constexpr std::string_view kDefaultCursorImagesFolder = "cursors";

// The reading stopped because the text ended.
bool ended_early(const core::JsonError& error) { return error.message.starts_with("EOF while parsing"); }

struct Origin {
  double x = 0;
  double y = 0;
};

// The origin of the last bounds move up to `until` (every move when none),
// scanning from the first and stopping at a move whose time is not a number;
// `fallback` when no move qualifies.
Origin moved_origin(const std::vector<BoundsMove>& moves, std::optional<double> until, Origin fallback) {
  Origin origin = fallback;
  for (const BoundsMove& move : moves) {
    if (std::isnan(move.time_ms) || (until && move.time_ms > *until)) break;
    origin = {move.x, move.y};
  }
  return origin;
}

// Calls `on_value` with each value of a JSON array text, in order, by the
// rules of `parse_json_array`; values are built one at a time, so a file of
// any length costs the memory of one event.
template <class OnValue>
Result<void, core::JsonError> visit_json_array(std::string_view text, OnValue&& on_value) {
  core::JsonReader reader(text);
  KR_TRY_ASSIGN(core::JsonReader::Token token, reader.peek());
  if (token != core::JsonReader::Token::Array) return fail(reader.invalid_type("a sequence"));
  KR_TRY(reader.begin_array());
  while (true) {
    auto more = reader.next_element();
    if (!more) {
      if (ended_early(more.error())) return {};
      return fail(std::move(more.error()));
    }
    if (!*more) break;
    auto value = reader.read_value();
    if (!value) {
      if (ended_early(value.error())) return {};
      return fail(std::move(value.error()));
    }
    on_value(std::move(*value));
  }
  return reader.finish();
}

// The whole text of `path`; none when the file does not exist.
Result<std::optional<std::string>, RecordingError> read_optional_text(const fs::path& path) {
  auto text = core::read_file(path);
  if (text) return std::optional<std::string>(std::move(*text));
  if (text.error() == std::errc::no_such_file_or_directory) return std::optional<std::string>();
  return fail(RecordingError::io(path, text.error()));
}

// The text of an event or cursor file, built value by value.
class ArrayFileText {
 public:
  explicit ArrayFileText(std::size_t expected_bytes = 0) {
    text_.reserve(expected_bytes + 8);
    text_ = "[\n";
  }
  void add(const Json& value) {
    if (count_++ > 0) text_ += ",\n";
    text_ += core::write_json_compact(value);
  }
  std::string finish() && {
    text_ += "\n]";
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t count_ = 0;
};

// Adds to `out` the events of the file `path` (none when it does not exist)
// that `keep` accepts; `keep` may change an event before it is added.
template <class Keep>
Result<void, RecordingError> add_events(ArrayFileText& out, const fs::path& path, Keep&& keep) {
  KR_TRY_ASSIGN(std::optional<std::string> text, read_optional_text(path));
  if (!text) return {};
  auto visited = visit_json_array(*text, [&](Json&& event) {
    if (keep(event)) out.add(event);
  });
  if (!visited) return fail(RecordingError::json(std::move(visited.error())));
  return {};
}

Result<void, RecordingError> write_array_file(const fs::path& path, ArrayFileText text) {
  if (auto written = core::atomic_write(path, std::move(text).finish(), core::kPrivateFileMode); !written)
    return fail(RecordingError::io(path, written.error().text()));
  return {};
}

std::size_t file_size_or_zero(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

// True for an event with a numeric `processTimeMs` below `end_ms`.
bool is_before(const Json& event, double end_ms) {
  const auto time = json_number(core::json_member(event, "processTimeMs"));
  return time && *time < end_ms;
}

// How appended events move into the base recording.
struct EventShift {
  double appended_start = 0;  // the appended input session's start
  double base_end = 0;        // where it lands
  const JoinSource* appended = nullptr;
  Origin base_origin;
  double rect_x = 0, rect_y = 0, rect_width = 0, rect_height = 0;  // in the canvas
  double scale_x = 0, scale_y = 0;

  // Moves `event` onto the base clock and picture; false when it has no time.
  bool apply(Json& event) const {
    Json* time = core::json_member(event, "processTimeMs");
    const auto t = json_number(time);
    if (!t) return false;
    const double moved = *t - appended_start + base_end;
    *time = recording_json_number(moved);
    if (Json* unix_time = core::json_member(event, "unixTimeMs"); unix_time && unix_time->is_number())
      *unix_time = recording_json_number(unix_time->get<double>() + (moved - *t));
    Json* x = core::json_member(event, "x");
    Json* y = core::json_member(event, "y");
    if (x && y && x->is_number() && y->is_number()) {
      const Origin o = moved_origin(appended->bounds_moves, *t, {appended->origin_x, appended->origin_y});
      const double new_x = ((x->get<double>() - o.x) / appended->width * rect_width + rect_x) * scale_x + base_origin.x;
      const double new_y = ((y->get<double>() - o.y) / appended->height * rect_height + rect_y) * scale_y + base_origin.y;
      *x = recording_json_number(new_x);
      *y = recording_json_number(new_y);
    }
    return true;
  }
};

// The index entries of `base` and then those of `appended` whose `id` is not
// among the entries taken so far (a missing id counts as null).
std::vector<Json> merged_cursors(std::vector<Json> base, std::vector<Json> appended) {
  std::unordered_set<std::string> ids;
  auto id_of = [](const Json& entry) {
    const Json* id = core::json_member(entry, "id");
    return core::write_json_compact(id ? *id : Json(nullptr));  // keeps 1 apart from 1.0
  };
  for (const Json& entry : base) ids.insert(id_of(entry));
  for (Json& entry : appended)
    if (ids.insert(id_of(entry)).second) base.push_back(std::move(entry));
  return base;
}

Json input_recorder(const Json& appended_input, Json session) {
  const Json* configuration = core::json_member(appended_input, "configuration");
  Json recorder = Json::object();
  recorder["configuration"] = configuration ? *configuration : Json(nullptr);
  recorder["id"] = "channel-0-input";
  recorder["sessions"] = Json::array({std::move(session)});
  recorder["type"] = "input";
  return recorder;
}

Json cursor_recorder() {
  Json recorder = Json::object();
  recorder["configuration"] = Json::object();
  recorder["cursorImagesFolder"] = kDefaultCursorImagesFolder;
  recorder["cursorsInfoFile"] = kDefaultCursorsInfoFile;
  recorder["id"] = "channel-0-cursor";
  recorder["type"] = "cursor";
  return recorder;
}

// The joined input session when the base recording has no input recorder:
// the screen session's times, its members in the order the joined recording
// has always had them.
Json input_session_from_screen(const Json& screen_session) {
  Json times = session_with_output_file(screen_session, "");
  Json session = Json::object();
  session["unixEndMs"] = times["unixEndMs"];
  for (std::string_view key : {"durationMs", "processTimeStartMs", "processTimeEndMs", "unixStartMs"})
    session[std::string(key)] = times[std::string(key)];
  return session;
}

// Makes the base input session of `metadata` (the first input recorder with
// sessions, as `find_recorder` picks it) name the event files the merge
// wrote, which differ from its own only where it named none that stays in
// the folder.
void name_merged_files(Json& metadata, const Json& merged_session) {
  Json* recorders = core::json_member(metadata, "recorders");
  if (!recorders || !recorders->is_array()) return;
  for (Json& recorder : *recorders) {
    const std::string* type = json_text(core::json_member(recorder, "type"));
    Json* session = first_session(recorder);
    if (!type || *type != "input" || !session) continue;
    if (!session->is_object()) return;
    for (const EventKind& kind : kEventKinds)
      if (const Json* name = core::json_member(merged_session, kind.key)) (*session)[std::string(kind.key)] = *name;
    return;
  }
}

Result<void, RecordingError> merge_cursor_indexes(const JoinSource& base, const JoinSource& appended,
                                                  const fs::path& output_folder, const Json& base_metadata,
                                                  std::vector<Json>& added_recorders) {
  std::optional<Json> appended_cursor = find_recorder(appended, {"cursor"});
  if (!appended_cursor)
    if (const Json* any = first_recorder(appended.metadata, {"cursor"})) appended_cursor = *any;
  if (!appended_cursor) return {};

  const Json* base_cursor = first_recorder(base_metadata, {"cursor"});
  std::vector<Json> base_list;
  if (base_cursor) {
    KR_TRY_ASSIGN(base_list, read_json_array_file(base.folder / cursors_info_file_name(*base_cursor)));
  }
  KR_TRY_ASSIGN(std::vector<Json> appended_list,
                read_json_array_file(appended.folder / cursors_info_file_name(*appended_cursor)));
  const std::string index_name = base_cursor ? cursors_info_file_name(*base_cursor) : default_cursors_info_file();
  KR_TRY(write_json_array_file(output_folder / index_name, merged_cursors(std::move(base_list), std::move(appended_list))));
  if (!base_cursor) added_recorders.push_back(cursor_recorder());
  return {};
}

}  // namespace

Result<std::vector<Json>, RecordingError> read_json_array_file(const fs::path& path) {
  KR_TRY_ASSIGN(std::optional<std::string> text, read_optional_text(path));
  if (!text) return std::vector<Json>{};
  auto values = parse_json_array(*text);
  if (!values) return fail(RecordingError::json(std::move(values.error())));
  return std::move(*values);
}

Result<std::vector<Json>, core::JsonError> parse_json_array(std::string_view text) {
  std::vector<Json> values;
  KR_TRY(visit_json_array(text, [&](Json&& value) { values.push_back(std::move(value)); }));
  return values;
}

std::string json_array_file_text(const std::vector<Json>& values) {
  ArrayFileText text;
  for (const Json& value : values) text.add(value);
  return std::move(text).finish();
}

Result<void, RecordingError> write_json_array_file(const fs::path& path, const std::vector<Json>& values) {
  ArrayFileText text;
  for (const Json& value : values) text.add(value);
  return write_array_file(path, std::move(text));
}

Json session_with_output_file(const Json& session, std::string_view file_name) {
  Json out = Json::object();
  out["outputFilename"] = file_name;
  for (std::string_view key : {"durationMs", "processTimeStartMs", "processTimeEndMs", "unixStartMs", "unixEndMs"}) {
    const Json* value = core::json_member(session, key);
    out[std::string(key)] = value ? *value : Json(nullptr);
  }
  return out;
}

std::string cursors_info_file_name(const Json& recorder) {
  return recording_file_name(core::json_member(recorder, "cursorsInfoFile")).value_or(default_cursors_info_file());
}

Result<void, RecordingError> merge_input_and_cursors(const JoinSource& base, const JoinSource& appended,
                                                     const JoinedCanvasPlan& plan, const fs::path& output_folder,
                                                     Json& base_metadata, std::vector<Json>& added_recorders) {
  const std::optional<Json> appended_input = find_recorder(appended, {"input"});
  if (!appended_input) return {};
  const Json& appended_session = *first_session(*appended_input);
  const std::optional<Json> base_input = find_recorder(base, {"input"});

  EventShift shift;
  shift.appended = &appended;
  shift.appended_start =
      json_number(core::json_member(appended_session, "processTimeStartMs")).value_or(appended.display_start_ms);
  const double base_start = base_input ? json_number(core::json_member(*first_session(*base_input), "processTimeStartMs"))
                                             .value_or(base.display_start_ms)
                                       : base.display_start_ms;
  shift.base_end = base_start + base.display_probe.duration_ms;
  shift.base_origin = moved_origin(base.bounds_moves, std::nullopt, {base.origin_x, base.origin_y});
  shift.rect_x = plan.origin.first;
  shift.rect_y = plan.origin.second;
  shift.rect_width = plan.appended_size.first;
  shift.rect_height = plan.appended_size.second;
  shift.scale_x = plan.crop_fraction.first;
  shift.scale_y = plan.crop_fraction.second;

  Json session = base_input ? *first_session(*base_input) : input_session_from_screen(base.display_session);
  if (!session.is_object()) session = Json::object();

  for (const EventKind& kind : kEventKinds) {
    const std::string name =
        recording_file_name(core::json_member(session, kind.key)).value_or(std::string(kind.default_name));
    session[std::string(kind.key)] = name;
    const auto appended_name = recording_file_name(core::json_member(appended_session, kind.key));
    const fs::path base_file = base.folder / name;
    const fs::path appended_file = appended_name ? appended.folder / *appended_name : fs::path();
    ArrayFileText events(file_size_or_zero(base_file) + (appended_name ? file_size_or_zero(appended_file) : 0));
    KR_TRY(add_events(events, base_file, [&](const Json& event) { return is_before(event, shift.base_end); }));
    if (appended_name) KR_TRY(add_events(events, appended_file, [&](Json& event) { return shift.apply(event); }));
    KR_TRY(write_array_file(output_folder / name, std::move(events)));
  }
  if (base_input)
    name_merged_files(base_metadata, session);
  else
    added_recorders.push_back(input_recorder(*appended_input, std::move(session)));

  return merge_cursor_indexes(base, appended, output_folder, base_metadata, added_recorders);
}

Result<void, RecordingError> copy_cursor_images(const JoinSource& base, const JoinSource& appended) {
  const auto source_name = cursor_images_folder(appended);
  if (!source_name) return {};
  const fs::path source = appended.folder / *source_name;
  const fs::path destination =
      base.folder / cursor_images_folder(base).value_or(std::string(kDefaultCursorImagesFolder));

  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return {};
  if (auto made = core::create_private_folders(destination); !made)
    return fail(RecordingError::io(destination, made.error()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // what could be listed is copied; the rest of a folder that fails to list is skipped
    std::error_code status_ec;
    const fs::file_status status = it->symlink_status(status_ec);
    if (status_ec || !fs::is_regular_file(status)) continue;
    const fs::path name = it->path().filename();
    const fs::path target = destination / name;
    // Anything there (or attributes that cannot be read) keeps its place.
    if (fs::symlink_status(target, status_ec).type() != fs::file_type::not_found) continue;
    // Copied under a hidden name and renamed, so a failed copy leaves no
    // half image that would later count as present.
    const auto copied = [&]() -> Result<void, std::error_code> {
      KR_TRY_ASSIGN(core::AtomicFile copy,
                    core::AtomicFile::create_at(destination / ("." + name.string() + ".partial"), target,
                                                core::StaleTemp::Replace, core::kPrivateFileMode));
      KR_TRY(copy.copy_from(it->path()));
      return copy.commit();
    }();
    if (!copied) return fail(RecordingError::io(target, copied.error()));
  }
  return {};
}

Result<void, RecordingError> cut_input_events(const fs::path& source_folder, const fs::path& destination_folder,
                                              const Json& metadata, double keep_ms) {
  const Json* input = first_recorder(metadata, {"input"});
  const Json* session = input ? first_session(*input) : nullptr;
  std::optional<double> start = session ? json_number(core::json_member(*session, "processTimeStartMs")) : std::nullopt;
  if (!start)
    if (const Json* screen = first_recorder(metadata, {"display", "window"}))
      if (const Json* screen_session = first_session(*screen))
        start = json_number(core::json_member(*screen_session, "processTimeStartMs"));
  if (!start) return {};

  for (const EventKind& kind : kEventKinds) {
    const auto name = session ? recording_file_name(core::json_member(*session, kind.key)) : std::nullopt;
    if (!name) continue;
    std::error_code ec;
    if (!fs::is_regular_file(source_folder / *name, ec)) continue;
    const double end_ms = *start + keep_ms;
    ArrayFileText events(file_size_or_zero(source_folder / *name));
    KR_TRY(add_events(events, source_folder / *name, [&](const Json& event) { return is_before(event, end_ms); }));
    KR_TRY(write_array_file(destination_folder / *name, std::move(events)));
  }
  return {};
}

}  // namespace kr::recording

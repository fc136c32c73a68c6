#include "project/recording/cursor_index.hpp"

#include "core/files.hpp"
#include "core/log.hpp"
#include "project/recording/record_reading.hpp"

namespace kr::project {
namespace {

using namespace recording_detail;

Status read_hot_spot(JsonReader& reader, Point& out) {
  KR_TRY_ASSIGN(auto n, read_number_record<2>(reader, "Point", {"x", "y"}));
  out = Point{n[0], n[1]};
  return {};
}

Status read_size(JsonReader& reader, Size& out) {
  KR_TRY_ASSIGN(auto n, read_number_record<2>(reader, "Size", {"width", "height"}));
  out = Size{n[0], n[1]};
  return {};
}

Status read_flag(JsonReader& reader, bool& out) {
  KR_TRY_ASSIGN(out, reader.read_bool());
  return {};
}

using K = CursorInfo;
constexpr std::array<Field<K>, 4> kCursorFields{{
    {"id", true, [](JsonReader& r, K& k, NoContext&) { return read_text(r, k.id); }},
    {"hotSpot", true, [](JsonReader& r, K& k, NoContext&) { return read_hot_spot(r, k.hotSpot); }},
    {"standardSize", true, [](JsonReader& r, K& k, NoContext&) { return read_size(r, k.standardSize); }},
    {"systemCursor", false, [](JsonReader& r, K& k, NoContext&) { return read_flag(r, k.systemCursor); }},
}};

Status read_cursor_body(JsonReader& reader, CursorInfo& cursor) {
  return read_members(reader, cursor, kCursorFields, &cursor.extra);
}

}  // namespace

Result<std::vector<CursorInfo>, core::JsonError> parse_cursors(core::JsonReader& reader) {
  std::vector<CursorInfo> cursors;
  KR_TRY(read_record_list(reader, cursors, "CursorInfo", read_cursor_body));
  return cursors;
}

Result<std::vector<CursorInfo>, core::ProjectError> load_cursors(const std::filesystem::path& recording_folder) {
  return read_json_file<std::vector<CursorInfo>>(recording_folder / "cursors.json", parse_cursors);
}

std::optional<std::filesystem::path> cursor_image_path(const std::filesystem::path& recording_folder,
                                                       const CursorInfo& cursor) {
  auto path = core::join_confined(recording_folder / "cursors", cursor.id + ".png");
  if (!path || cursor.id.empty() || !core::is_plain_name(cursor.id)) {
    core::logger("kr_project::recording")->warn("Ignoring the cursor image of the cursor id \"{}\".", cursor.id);
    return std::nullopt;
  }
  return *path;
}

}  // namespace kr::project

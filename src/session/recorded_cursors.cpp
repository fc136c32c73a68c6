#include "session/recorded_cursors.hpp"

#include "render/image.hpp"

namespace kr::session {

RecordedCursors load_recorded_cursors(const render::Gpu& gpu, const std::filesystem::path& recording_folder) {
  RecordedCursors cursors;
  auto index = project::load_cursors(recording_folder);
  if (!index) return cursors;
  for (const project::CursorInfo& cursor : *index) {
    const auto path = project::cursor_image_path(recording_folder, cursor);
    if (!path) continue;
    auto texture = render::load_image_rgba(gpu, *path);
    if (!texture) continue;
    cursors[cursor.id] = std::make_shared<const RecordedCursor>(
        RecordedCursor{std::move(*texture), cursor.hotSpot, cursor.standardSize});
  }
  return cursors;
}

}  // namespace kr::session

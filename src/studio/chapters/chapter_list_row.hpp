#pragma once
// Stand-in for the timeline's chapter list row, which the Chapters tab draws
// once per listed chapter: the least the tab needs (the chapter's time as a
// button, its title as a field, a trash button), to be replaced by the row
// itself (same names) once it exists.

#include <optional>
#include <string>
#include <utility>

#include <imgui.h>

#include "engine/chapters.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::studio {

// What the tab hands to every row of one frame; the requests and the focus
// flag are shared by all rows and empty (false) at the start of the frame.
struct ChapterRowContext {
  engine::ChapterMark chapter;
  double timeline_end_ms = 0;
  bool selected = false;
  ImU32 muted_colour = 0;
  ImU32 accent_colour = 0;
  std::optional<std::pair<std::string, double>>* go_to_request = nullptr;
  bool* title_has_focus = nullptr;
  app::EditorState* editor = nullptr;
  std::optional<std::string>* remove_request = nullptr;
};

// One row: the time (a click asks to go there), the title field (typing
// edits the chapter's title in place, `app::edit_chapter_title`; while it
// has the focus the row sets the focus flag and its chapter is selected) and
// the trash button (a click asks to remove the chapter).
void chapter_list_row(const ChapterRowContext& row);

}  // namespace kr::studio

#pragma once
// One row of the sidebar's chapter list, which the Chapters tab draws once
// per chapter on the timeline: the chapter's time as a button, its title as
// a field, a trash button. The row changes only the chapter's title; going
// to the chapter and removing it are requests the tab carries out after its
// last row.

#include <optional>
#include <string>
#include <utility>

#include <imgui.h>

#include "engine/chapters.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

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

// One row, in a table across the available width:
//  - the time (`engine::chapter_time_text`, 13 points, in the accent colour
//    when selected, else muted; hover text "Go to this chapter"): a click
//    sets the go-to request to the chapter's id and time;
//  - the title field ("Chapter title"), editing a copy of the title kept in
//    per-id memory under the chapter's id, so the field keeps its identity
//    and its text over frames while it has the focus. While it has the focus
//    the row sets the focus flag; in the frame it gains the focus the
//    chapter becomes the selected one; a change writes the title into the
//    live project (`app::edit_chapter_title`: the first change keeps the
//    project before it in `chapter_title_snapshot`, no undo step);
//  - the trash button ("Remove this chapter"): a click sets the remove
//    request.
// The tab commits the title snapshot in the first frame no title field has
// the focus. GUI thread, inside a window.
void chapter_list_row(const ChapterRowContext& row);

}  // namespace kr::studio

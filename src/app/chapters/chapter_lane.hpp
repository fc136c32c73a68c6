#pragma once
// The chapters lane's rules: a chapter pill's label and width, and the drag
// that moves a chapter along the timeline. The drag writes the chapter's new
// anchor into the project frame by frame without undo steps; when the
// primary button is found up (or `end_continuous_edits` runs first) the
// whole drag becomes one undo step against the project at its start, or
// none when the chapter ends where it began. GUI thread.

#include <string_view>

#include "app/editor/panel_states.hpp"

namespace kr::app {

struct EditorState;

// A pill's label: the title as stored when it holds anything but white
// space, else "Untitled".
std::string_view chapter_pill_label(std::string_view title);

// A pill's width for a label `label_width` wide at `x`, the next chapter's
// pill at `next_x` (infinity for the last): at most 180 and the label + 24,
// leaving 2 before the next pill where there is room, never under 20.
float chapter_pill_width(float label_width, float x, float next_x);

// A pill's drag starts: the project now becomes the drag's snapshot,
// replacing one still held.
void begin_chapter_drag(TimelineState& state, const EditorState& editor);

// One frame of the drag of chapter `id` to output time `output_ms`: the
// chapter's anchor becomes that of the time brought into [0, max(end - 1,
// 0)] (`engine::card_at_time`: the source time, and the card shown there or
// none), written into the first chapter with the id, noted as an in-place
// edit. A chapter no longer there is not written. Returns the time for the
// playhead: `output_ms` brought into [0, end].
double drag_chapter_to(EditorState& editor, std::string_view id, double output_ms);

// Ends the chapter drag of `state`, if one runs: its snapshot becomes one
// undo step (`commit_project_edit`).
void end_chapter_drag(TimelineState& state, EditorState& editor);

}  // namespace kr::app

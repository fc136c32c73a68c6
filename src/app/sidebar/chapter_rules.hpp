#pragma once
// What the sidebar's Chapters tab does besides drawing: a title typed into a
// chapter row, the one undo step of a title edit, a jump to a chapter, and
// the tab's counted lines. GUI thread only; nothing fails.

#include <cstddef>
#include <string>
#include <string_view>

namespace kr::app {

struct EditorState;

// One frame of typing in the title field of chapter `id`: keeps the project
// in `chapter_title_snapshot` when no title edit is in progress, gives the
// first chapter of the first scene with that id the title `title` and marks
// the edit in place (`note_in_place_edit`: no undo step, no refresh).
// Writes nothing when no chapter has the id.
void edit_chapter_title(EditorState& editor, std::string_view id, std::string title);

// Ends the title edit in progress: the snapshot, if any, is taken out and
// handed to `commit_project_edit` (one undo step when the project now
// differs from it). Runs in every frame in which no title field has the
// focus, in every frame the Chapters tab is not drawn, and from
// `end_continuous_edits`.
void commit_chapter_title_edit(EditorState& editor);

// A jump to the chapter `id` at `output_ms`: it becomes the selected
// chapter, playback stops (the editor's and the audio player's flags), the
// playhead moves to the time brought into [0, timeline end] and the audio
// player's position follows it.
void jump_to_chapter(EditorState& editor, std::string_view id, double output_ms);

// "{n} more chapter is / chapters are inside a cut and left out until that
// part is restored."; empty for 0.
std::string hidden_chapters_line(std::size_t hidden);

// The YouTube text box shows as many rows as there are chapters, at most 12.
inline constexpr std::size_t kChapterTextMaxRows = 12;
std::size_t chapter_text_rows(std::size_t chapters);

}  // namespace kr::app

#pragma once
// Text fields whose text the program may change under them.
//
// While a field of Dear ImGui is being edited, and after it let go of the
// keyboard, the toolkit keeps an edit state for it: its own copy of the text,
// the cursor and selection, and an undo record of positions in that copy.
// When the program then changes the field's text (an emptied prompt, a name
// loaded anew, an undone title) and the field edits again, the toolkit takes
// the old state back: the field shows and writes back its old text, and
// Ctrl+Z replays the old record on the new text, deleting past its end and
// corrupting the memory around it. Every editable field therefore goes
// through the calls here, which first make the state follow the text the
// program holds.

#include <string>
#include <string_view>

#include <imgui.h>

namespace kr::ui {

// Makes the toolkit's edit state of the field `id` follow `text`, the text
// the field is about to be drawn with, when the program changed it since the
// field last wrote it: a field that has the keyboard keeps it, with the new
// text, the cursor at its end, nothing selected and nothing to undo; an idle
// field forgets its state, so that it starts afresh when it is next edited.
// Nothing changes while the text is the field's own. Call before the
// toolkit's InputText* with the same id, in the same frame.
void follow_program_text(ImGuiID id, std::string_view text);

// The toolkit's single-line, hinted and multi-line edits of a string, after
// `follow_program_text` with the id the toolkit gives `label` in the current
// id scope. The arguments and the result are the toolkit's.
bool input_text(const char* label, std::string& text, ImGuiInputTextFlags flags = 0);
bool input_text_with_hint(const char* label, const char* hint, std::string& text, ImGuiInputTextFlags flags = 0);
bool input_text_multiline(const char* label, std::string& text, ImVec2 size = {0, 0},
                          ImGuiInputTextFlags flags = 0);

// Whether the field that has the keyboard is empty and has nothing of its
// own to undo (`redo` false) or to redo (`redo` true): a Ctrl+Z or
// Ctrl+Shift+Z there then means the project. False when no field has the
// keyboard.
bool active_field_passes_undo(bool redo);

}  // namespace kr::ui

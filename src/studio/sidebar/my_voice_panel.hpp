#pragma once
// The Narration tab's My voice section: the user's own voices as chips, the
// selected voice's row (rename, make again, delete) with its info line, its
// studio version at ElevenLabs, and the recorder form in which a new own
// voice is recorded and made, with the making job's progress. Its rules are
// app/sidebar/my_voice_rules.hpp; the small states of the rename and the
// delete live in the toolkit's memory.

#include <optional>
#include <string>
#include <string_view>

#include "library/voices/my_voice.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame of the section for the narration voice `current`; the voice the
// narration must change to, when one was chosen in this frame (also
// "el_my_voice" when it already is).
std::optional<std::string> my_voice_panel(app::EditorState& editor, std::string_view current);

// The making job's progress bar and line while it runs, then the making
// error when there is one.
void my_voice_status_line(app::EditorState& editor);

// The selected voice's actions (disabled while `busy`) and its info line
// ("Delete <name>?" while `confirming_delete`).
void my_voice_row(app::EditorState& editor, const library::MyVoice& voice, bool busy, bool confirming_delete);

}  // namespace kr::studio

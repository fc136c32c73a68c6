#pragma once
// The own-voice recorder form inside the Narration tab's My voice section:
// three numbered steps ("Read this aloud" with the script, the microphone,
// the live level bars and Record/Stop; "Choose recordings" with the takes,
// dropped files and recorded voice-overs against the 10 s minimum; "Name it
// and confirm"), then "Make my voice" and "Cancel", or the making job's
// progress while it runs. Its rules are app/sidebar/my_voice_rules.hpp; it
// keeps no state of its own beyond `EditorState::my_voice`.

#include <functional>
#include <string_view>

#include <imgui.h>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// A box across the available width: `fill`, a 1-point `border`, corners of
// `radius`, `margin` points inside on every side around `body`. The box's
// height is the body's as drawn this frame.
struct FramedBox {
  ImU32 fill = 0;
  ImU32 border = 0;
  float margin = 10;
  float radius = 2;
};
void framed_box(const FramedBox& box, const std::function<void()>& body);

// The microphone button across the width: the microphone icon, `shown_name`
// and a chevron, with "Microphone: <name>" on hover. A click lists the
// microphones anew and opens the menu in which the editor's microphone is
// chosen. Disabled unless `enabled`.
void microphone_chooser(app::EditorState& editor, bool enabled, std::string_view shown_name);

// One frame of the form. `busy`: a make job runs (the microphone and Record
// wait, and the progress line replaces the buttons).
void my_voice_recorder_panel(app::EditorState& editor, bool busy);

// The inside of the My voice section's framed box: the form with the
// section's `busy` as it is now.
void voice_recorder_box_body(app::EditorState& editor, const bool& busy);

}  // namespace kr::studio

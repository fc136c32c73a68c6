#pragma once
// The body of the sidebar's General tab: the playback speed of the selected
// clip or of the whole recording, the background behind the recording (a
// wallpaper, a gradient, a colour, an image or an Unsplash photo) and the
// frame style (blur, padding, corners, inset, shadow).

#include <string>
#include <string_view>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// One frame of the tab: the Speed chips, 6 points, the Background kinds and
// the section of the kind stored when the frame began, then the frame style
// rows. Every chip, segment, toggle, button and tile is one undoable edit;
// every slider gesture and every colour picked (a drag in the picker from
// press to release) is one undo step (app/editor/edit_rules.hpp).
// Keeps no state of its own but the wallpaper category shown ("wp-cat" in
// the toolkit's memory) and whether the advanced shadow rows are open.
void general_panel(app::EditorState& editor);

// A row of `label` and a colour swatch for the hex text `colour` that opens
// the toolkit's colour picker (opaque; a text that does not parse shows
// black). True when the picker changed the colour this frame; `colour` then
// holds it as "#rrggbb" (any alpha of the old text dropped).
bool color_row(std::string_view label, std::string& colour);

}  // namespace kr::studio

#pragma once
// The body of the editor's right-hand sidebar: the inspector of the selected
// timeline item above the body of the chosen tab.

#include "app/editor/editor_state.hpp"

namespace kr::studio {

// One frame of the sidebar for `tab` (any but the agent's, which the agent
// panel draws itself): 8 points of space; the zoom, mask, layer item, slice,
// audio clip and voice-over sections, each for its selection field that is
// set and each followed by 12 points and a separator; the tab's body; 24
// points. A selection that names nothing in the project is cleared by its
// section, whose separator still follows. Without a selected layer item, a
// title typed in the layer item inspector ends as its own undo step. Keeps
// no state.
void sidebar_host(app::EditorState& editor, app::SidebarSection tab);

}  // namespace kr::studio

#pragma once
// The sidebar section of the selected mask: blur or highlight, its strength,
// its areas, the switch that turns it off and its removal. The mask is moved
// and sized on the preview canvas, its time range on the timeline.

#include <string_view>
#include <vector>

#include "core/geometry.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the section while the selected mask id matches a mask of the first
// scene; clears the selection and draws nothing when it matches none.
void mask_inspector(app::EditorState& editor);

// The area count, "Add area" and, from two areas on, "Remove last", for the
// areas `areas` of the frame's copy of the mask `id`.
void mask_area_row(const std::vector<core::Rect>& areas, app::EditorState& editor, std::string_view id);

}  // namespace kr::studio

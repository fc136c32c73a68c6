#pragma once
// The context menu of a title or overlay on a layer lane.

#include <string_view>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Inside an open menu, at least 170 points wide: "Split here" at
// `split_time_ms`, "Pin to the recording" or "Unpin from the recording",
// a separator and "Delete" for the layer clip `id` (app/layers/layer_edit.hpp,
// `remove_layer_item`). Each row acts in the frame of its click and closes
// the menu. Nothing when the clip is gone.
void layer_clip_menu(app::EditorState& editor, std::string_view id, double split_time_ms);

}  // namespace kr::studio

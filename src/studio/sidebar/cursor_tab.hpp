#pragma once
// The sidebar's Cursor tab: how the recorded cursor is drawn in the video
// (visibility, size, set, hiding, click effect and sound, rotation and the
// advanced options).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// The Cursor tab's body. Switches and choices are one undo step each, the
// sliders live gestures; the style tiles take a step on every click, also
// on the tile shown selected.
void cursor_tab(app::EditorState& editor);

// The six cursor set tiles, flowing and wrapping 8 points apart, tile
// `selected` lit. "Regular" shows the picture `arrow_image` when it names a
// regular file; the others show their set's arrow, drawn once per process
// into the picture cache. A tile without a picture shows the cursor icon.
// A click puts the tile's set id into `picked`.
void cursor_style_tiles(const std::filesystem::path& arrow_image, std::size_t selected,
                        std::optional<std::string>& picked);

// The rows of the "Advanced" group: the stop before the end, the shake
// removal and "Optimize cursor changes".
void cursor_advanced_rows(app::EditorState& editor);

}  // namespace kr::studio

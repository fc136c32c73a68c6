#pragma once
// The sidebar section of the selected layer item: a title over the video (or
// a title card's title) or an image or video shown over the recording. The
// rules behind it are app/layers/item_inspector_rules.hpp. GUI thread,
// inside the sidebar's vertical layout.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "project/timeline/clip.hpp"
#include "app/layers/item_inspector_rules.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// A title field's working copy, kept in per-id memory under
// `ui::memory_id("layer_item_words" or "layer_item_subtitle", item id)`, so
// that the field keeps its identity and, while it is edited, its text.
struct TextWorkingCopy {
  std::string text;
};

// Draws the inspector of the selected layer item and applies its changes:
// a heading, the text layout (words, subtitle, font, size, colours, align,
// position, shadow) for a title or the media layout (placement, corner,
// corner rounding, shadow) for any other item, then the common rows
// (backdrop, animations, how long it shows, pinning, Delete). The item is
// read from the first scene's `krTracks` at the start of the frame; what
// shows follows that copy. A selection naming no item is cleared and nothing
// is drawn. The title fields' working copies and the sliders' values live
// in the toolkit's per-id memory under the item id; a text edit in progress
// for an item whose fields are not drawn in this frame is committed first.
void layer_item_inspector(app::EditorState& editor);

// A field label `label` over a segmented choice of the entries' labels (2
// to 5), lit on the first entry whose key is `current`, else on the first.
// Gives the key of a segment clicked this frame (never the lit one).
std::optional<std::string_view> key_choice(std::string_view label, std::span<const app::KeyEntry> entries,
                                           std::string_view current);

// The range, default (the Reset value) and suffix of an item slider.
struct ItemSliderSpec {
  std::string_view label;
  double min = 0;
  double max = 1;
  double reset = 0;
  std::string_view suffix;
};

// One labelled slider bound to one number of the item `id`: `read` turns the
// item (as the session shows it) into the shown value, the default when the
// item is missing; `write` stores a shown value into the item. A change
// writes the item in place, refreshes the session and the audio; the whole
// gesture is one undo step taken before its first change, a Reset one step
// of its own.
void item_slider(app::EditorState& editor, std::string_view id, const ItemSliderSpec& spec,
                 const std::function<double(const project::Clip&)>& read,
                 const std::function<void(project::Clip&, double)>& write);

}  // namespace kr::studio

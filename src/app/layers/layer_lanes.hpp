#pragma once
// What the timeline's layer lanes show of each layer item: where it lies in
// output time and its label.

#include <optional>
#include <string>
#include <unordered_map>

#include "engine/timeline.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"

namespace kr::app {

// An item's output range: from `engine::clip_output_start` for
// `engine::clip_output_length`. None for a pinned item whose moment is cut.
struct LayerItemRange {
  double start_ms = 0;
  double end_ms = 0;
};
std::optional<LayerItemRange> layer_item_range(const project::Clip& item, const engine::SegmentList& segments);

// An item's label: a title's words without "*" and with line feeds as
// spaces; an image's or video's file name (the last part of its media
// entry's path, a trailing "/" ignored) less everything up to its first "-";
// "Media" without an entry in `media`.
std::string layer_item_label(const project::Clip& item,
                             const std::unordered_map<std::string, project::MediaItem>& media);

}  // namespace kr::app

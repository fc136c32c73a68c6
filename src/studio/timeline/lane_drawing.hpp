#pragma once
// The small drawing steps the track lanes and the voice-over and music lanes
// share: a palette entry as a toolkit colour, a label text and the output
// time under an x (their trim handles are `paint_trim_handle`, lane_box.hpp).

#include <cstddef>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "studio/timeline/track_lanes.hpp"
#include "ui/hit_area.hpp"

namespace kr::studio {

// Palette entry `entry` of the current theme, premultiplied.
ImU32 palette_colour(std::size_t entry);

// `text` in the proportional font at `points`, its left end at `left`,
// centred vertically on `centre_y`, cut to `clip_min`-`clip_max`.
void paint_lane_text(ImDrawList* painter, std::string_view text, float points, float left, float centre_y,
                     ImU32 colour, ImVec2 clip_min, ImVec2 clip_max);

// The output time at screen x `x` on the lanes' axis.
double lanes_time_at_x(const AudioLanesView& view, float x);


}  // namespace kr::studio

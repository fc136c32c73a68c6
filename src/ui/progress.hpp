#pragma once
// What shows that something is under way: the bar of a job with a known
// fraction, the turning arc of one without, and the ring over a picture tile
// that is downloading. Colours come from the current palette (or the caller);
// sizes are in points; all of it is for the GUI thread.

#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/widgets.hpp"

namespace kr::ui {

// A bar 6 high with corners of radius 2: the track in surface 3 and
// `fraction` (clamped to 0..1) of it in `fill` (the accent for a running
// job, the faint text colour for one not yet good enough or being
// cancelled). `width` 0 takes the available width. Returns the bar's
// rectangle; it senses nothing.
Response progress_bar_row(float fraction, ImU32 fill, float width = 0);

// A three-quarter arc turning once a second around `centre`, `thickness`
// wide, for a wait of unknown length. Asks for the next frame at once.
void busy_spinner(ImDrawList* painter, ImVec2 centre, float radius, ImU32 colour, float thickness = 2);

// The ring over a downloading tile `min`..`max`, as numbers: the circle's
// centre and radius (0.18 of the tile's smaller side, kept within 10..22),
// the arc's points and, when the progress is known, the label ("42%") and
// the point it is centred on (12 below the ring).
struct ProgressRingShape {
  ImVec2 centre{0, 0};
  float radius = 0;
  std::vector<ImVec2> arc;  // an open line: 2 to 48 segments
  std::optional<std::string> label;
  ImVec2 label_centre{0, 0};
};
// Known progress: an arc from the top, clockwise, over max(fraction, 0.02) of
// a turn (48 segments a turn, at least 2), labelled with the fraction as a
// whole percentage. Unknown (`fraction` nullopt): a quarter arc starting at
// 5 × `time_seconds` radians, unlabelled.
ProgressRingShape progress_ring_shape(ImVec2 min, ImVec2 max, std::optional<float> fraction, double time_seconds);

// Paints the ring over the tile: a veil of the window background at 60 %
// (corners of radius 9), the track in the faint text colour at
// 60 %, the arc 3 wide in the accent and the label at 11 points in the text
// colour; `fraction` as for the shape, at the toolkit's time. Takes no input
// and asks for the next frame at once, so the arc keeps moving.
void paint_progress_ring(ImDrawList* painter, ImVec2 min, ImVec2 max, std::optional<float> fraction);

// `colour` at `factor` of its opacity: its alpha multiplied by `factor`
// (rounded, within 0..255), its red, green and blue kept. The toolkit blends
// straight (not premultiplied) alpha, so scaling the colour channels too
// would darken the colour instead of fading it. Every "colour at N %" of the
// program's drawing is this one helper.
ImU32 scaled_colour(ImU32 colour, float factor);

}  // namespace kr::ui

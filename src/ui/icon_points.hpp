#pragma once
// The four curves of the icon painter that are built from a list of points:
// the microphone's cup, the restart arrow's body, the smiling face's mouth and
// the agent's infinity sign. Each list is computed anew, in single precision,
// from the icon's centre (cx, cy) and unit r (half the target rectangle's
// smaller side); screen coordinates, y downwards.

#include <array>

#include <imgui.h>

namespace kr::ui {

// 13 points, the lower half of an ellipse 0.6r wide and 0.55r high around
// (cx, cy − 0.05r): from (cx − 0.6r, cy − 0.05r) through (cx, cy + 0.5r).
std::array<ImVec2, 13> icon_arc_points_a(float cx, float cy, float r);

// 29 points on a circle of radius 0.72r that runs clockwise from 0.25 rad
// right of the top round to 0.65 rad left of it, leaving a 0.9 rad gap.
std::array<ImVec2, 29> icon_arc_points_b(float cx, float cy, float r);

// 9 points of a parabola from (cx − 0.35r, cy + 0.25r) down to
// (cx, cy + 0.45r) at index 4 and back up to (cx + 0.35r, cy + 0.25r).
std::array<ImVec2, 9> icon_parabola_points(float cx, float cy, float r);

// 48 points of a lemniscate 0.95r half-wide, 1.15 times stretched in height,
// starting at (cx + 0.95r, cy); it passes the centre at indices 12 and 36.
// Drawn closed, it has 48 segments.
std::array<ImVec2, 48> icon_lemniscate_points(float cx, float cy, float r);

}  // namespace kr::ui

#pragma once
// What the capture-target overlays paint alike: the dimming around what is
// chosen and the dark pills with white text.

#include <imgui.h>

#include <string_view>

#include "app/host/app_host.hpp"

namespace kr::studio {

inline constexpr ImU32 kOverlayDim = IM_COL32(0, 0, 0, 90);
inline constexpr ImU32 kOverlayPill = IM_COL32(25, 25, 37, 240);

inline ImVec2 rect_min(const app::PointRect& r) { return {r.x, r.y}; }
inline ImVec2 rect_max(const app::PointRect& r) { return {r.x + r.width, r.y + r.height}; }

// Dims the overlay of `size` around `hole` (four bands; the hole stays
// clear), or all of it without a hole.
void dim_around(ImDrawList* draw, ImVec2 size, const app::PointRect& hole);
void dim_all(ImDrawList* draw, ImVec2 size);

// `text` at `points`, centred on `centre`, in `colour`.
void centred_text(ImDrawList* draw, ImVec2 centre, std::string_view text, float points, ImU32 colour);

// A dark pill filling `pill` with corners of `rounding` and `text` centred
// in it, white at `points`.
void text_pill(ImDrawList* draw, const app::PointRect& pill, float rounding, std::string_view text, float points);

// A stroke of `thickness` around `r`, drawn just outside it.
void outline_outside(ImDrawList* draw, const app::PointRect& r, ImU32 colour, float thickness, float rounding);

}  // namespace kr::studio

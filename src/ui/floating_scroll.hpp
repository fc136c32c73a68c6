#pragma once
// A vertical scroll area whose bar floats over its content instead of
// taking a column of its own, as the program's style asks and the toolkit
// cannot: the child window draws no bar of the toolkit's, and its end draws
// one by hand. The bar is a rounded handle with no track: 4 points wide at
// rest and 6 under the pointer or while dragged, 2 points from the area's
// right edge and from its top and bottom, at least `GrabMinSize` (24) long,
// in the style's scroll-bar grab colours (the text colour at 0.15, 0.5
// hovered, 0.35 dragged). The wheel scrolls as in any child window; a drag
// of the handle moves the content, a click beside it jumps there. The
// content keeps the whole width: a row that must stay clear of the bar
// leaves `kFloatingBarRoom` free at its right end.

#include <imgui.h>

namespace kr::ui {

inline constexpr float kFloatingBarWidth = 6.0f;
inline constexpr float kFloatingBarRestWidth = 4.0f;
inline constexpr float kFloatingBarOuterMargin = 2.0f;
inline constexpr float kFloatingBarInnerMargin = 2.0f;
// The width at the area's right end that the bar may cover.
inline constexpr float kFloatingBarRoom = kFloatingBarWidth + kFloatingBarOuterMargin + kFloatingBarInnerMargin;

// Begins the child window `id` of `size` (as ImGui::BeginChild) with
// `flags` and the toolkit's own bar turned off. Always pair it with
// `end_floating_scroll`, whatever it returned.
bool begin_floating_scroll(const char* id, ImVec2 size, ImGuiWindowFlags flags = 0);
bool begin_floating_scroll(ImGuiID id, ImVec2 size, ImGuiWindowFlags flags = 0);

// Draws the bar of the current child window, when its content is taller
// than the window, and ends the child window.
void end_floating_scroll();

// Draws the floating bar of the current window (the part of
// `end_floating_scroll` before the child ends), for a window begun another
// way with ImGuiWindowFlags_NoScrollbar.
void floating_scroll_bar();

}  // namespace kr::ui

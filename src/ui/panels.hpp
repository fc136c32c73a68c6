#pragma once
// Docked panels for a window's layout, which Dear ImGui 1.86 does not have:
// a frame's panels share the window's space one after another. Each side
// panel takes a strip along one edge of the space that is left (the top, the
// right or the bottom), and the central panel fills what remains. A panel is
// a borderless toolkit window filled with one colour, whose content sits
// inside its inner margin in a child region that clips and scrolls it.
//
// A resizable panel has a resize edge on its inner side (the grab is 6
// points wide, half on each side of the edge, the pointer shows the resize
// arrows), marked by a grip: a 1-point rule along the edge and a 36 × 3 bar
// across its middle, lit in the accent while the pointer is on the edge.
// Dragging it changes the panel's size within its bounds. The size
// is kept in the toolkit's per-id memory under the panel's id; it starts at
// the panel's default. GUI thread only; call between NewFrame and Render.

#include <functional>
#include <limits>

#include <imgui.h>

namespace kr::ui {

// A rectangle in points, in screen coordinates.
struct PanelRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

// Space inside a panel's edge: left, right, top, bottom (points).
struct PanelMargin {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
};

enum class PanelEdge : unsigned char { Top, Right, Bottom };

struct SidePanel {
  const char* id = "";  // the panel's toolkit id
  PanelEdge edge = PanelEdge::Top;
  float default_size = 0;  // width of a right panel, height of the others
  float min_size = 0;
  float max_size = std::numeric_limits<float>::infinity();
  bool resizable = false;
  PanelMargin margin;
  ImU32 fill = 0;
};

// The grab of a resize edge is this wide.
inline constexpr float kResizeGrab = 6;
// The grip's bar: its length along the edge and its thickness.
inline constexpr float kGripLength = 36;
inline constexpr float kGripThickness = 3;

// The whole main viewport as the space the first panel takes from.
PanelRect viewport_space();

// The size a panel of `panel` has now (its kept size, or its default),
// within its bounds and never beyond `available`.
float side_panel_size(const SidePanel& panel, float available);

// Draws `panel` along its edge of `space`: `shown` (0 to 1, an opening
// animation's position) scales its size, and nothing is drawn at 0. The
// strip it takes is removed from `space`; `body` is called with the content
// rectangle (the strip less the margin) inside the panel's window. Returns
// the strip the panel took (empty when hidden).
PanelRect side_panel(const SidePanel& panel, PanelRect& space, float shown,
                     const std::function<void(const PanelRect&)>& body);

// Fills all of `space` with a panel of `fill` and draws `body` inside the
// margin, as `side_panel` does.
void central_panel(const char* id, const PanelRect& space, const PanelMargin& margin, ImU32 fill,
                   const std::function<void(const PanelRect&)>& body);

}  // namespace kr::ui

#pragma once
// The Dear ImGui style made from a palette, and the shadows that windows and
// menus cast (Dear ImGui draws no shadows of its own; `paint_shadow` does).

#include <imgui.h>

#include "ui/theme.hpp"

namespace kr::ui {

// The program's metrics the toolkit has no setting for, which the widgets
// apply themselves (points): menus keep `kMenuMarginPoints` inside each edge
// (`menu_slot`), sliders draw a rail `kSliderRailPoints` high
// (`labeled_slider`), and a control sized by its label (a button, a
// segment of a choice, a menu row) is at least `kMinInteractiveWidth` x
// `kMinInteractiveHeight`; a control whose size is fixed by its own design
// keeps it. The slider and combo box widths are those of one whose row does
// not size it: the toolkit has no such default (an item takes 65 % of its
// window), so `rail_slider` and `begin_drop_down` (widgets_form) give them
// to a slider or drop-down without a width of its own.
inline constexpr float kMinInteractiveWidth = 36.0f;
inline constexpr float kMinInteractiveHeight = 24.0f;
inline constexpr float kSliderWidthPoints = 200.0f;
inline constexpr float kSliderRailPoints = 3.0f;
inline constexpr float kComboWidthPoints = 120.0f;
inline constexpr float kMenuMarginPoints = 8.0f;

// The text styles: sizes in points of the proportional font (the monospace
// one for `kTextStyleMonospace`). The host loads a font of each into the
// atlas (`studio/host/fonts`), the bold face at the body and heading sizes;
// text at another size is drawn with the nearest, scaled.
inline constexpr float kTextStyleSmall = 11.5f;
inline constexpr float kTextStyleBody = 14.0f;
inline constexpr float kTextStyleButton = 14.0f;
inline constexpr float kTextStyleHeading = 18.0f;
inline constexpr float kTextStyleMonospace = 13.0f;

// Corner radii in points.
inline constexpr float kWindowRounding = 14.0f;
inline constexpr float kMenuRounding = 8.0f;
inline constexpr float kWidgetRounding = 7.0f;

// A soft shadow under a rounded rectangle: moved down by `offset_y`, spread
// over `blur` points, in `colour`.
struct Shadow {
  float offset_y = 0;
  float blur = 0;
  float spread = 0;
  Rgba8 colour;

  friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Windows: 8 points down, blur 32, black at alpha 120 (dark palette) or 50.
Shadow window_shadow(const Palette& palette);
// Menus and pop-ups: 4 points down, blur 14, black at alpha 90 or 40.
Shadow menu_shadow(const Palette& palette);

// The palette colour as Dear ImGui's packed colour and as its float colour.
ImU32 to_imgui_u32(Rgba8 colour);
ImVec4 to_imgui_vec4(Rgba8 colour);

// The style of a palette: Dear ImGui's dark or light base style (by the dark
// flag) with the palette's background, surface, text and accent colours for
// its fills, borders and selection, the corner radii above, and the spacing
// of `apply_style_metrics`, so that every palette has the same density.
ImGuiStyle theme_style(const Palette& palette);

// The program's spacing in a style, in points: 8 × 8 between items, 12 × 6
// inside buttons and fields around their text, scroll bars 6 wide with a
// handle at least 24 long, no bar background, and handles in the style's
// text colour at opacity 0.15 at rest, 0.5 hovered and 0.35 dragged. Other
// colours and sizes are left as they are.
void apply_style_metrics(ImGuiStyle& style);

// Paints `shadow` under the rectangle `min`..`max` with corner radius
// `rounding` into `draw_list`, as layers of fading rounded rectangles.
void paint_shadow(ImDrawList* draw_list, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow);

}  // namespace kr::ui

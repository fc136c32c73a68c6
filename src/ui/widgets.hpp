#pragma once
// The program's own buttons. Each is a plain function of the current layout
// and its arguments; it reads the palette on every call (`widget_colours`),
// measures in points, and returns what the toolkit saw of it this frame.
// Identity: a button's toolkit id comes from its label or hover text under
// the current id stack, so two equal buttons in one window need `PushID`.

#include <functional>
#include <string_view>

#include <imgui.h>

#include "ui/icons.hpp"

namespace kr::ui {

// What a widget occupied and what happened to it this frame.
struct Response {
  ImGuiID id = 0;
  ImVec2 min{0, 0};
  ImVec2 max{0, 0};
  bool hovered = false;
  bool clicked = false;
  bool changed = false;
  bool focused = false;     // text edits: the keyboard focus is on it
  bool lost_focus = false;  // text edits: the focus left it this frame
  bool activated = false;   // text edits: the focus came to it this frame

  ImVec2 size() const { return {max.x - min.x, max.y - min.y}; }
};

// The filled main-action button: accent, white 14-point label, at least 32 high.
Response primary_button(std::string_view label);
// A disabled button (inside BeginDisabled) reports `hovered`, so that it can
// say why it is disabled; it never reports `clicked`.
// The plain dialog button: surface 3 with a faint 1-point outline.
Response secondary_button(std::string_view label);
// The same two buttons filling `size` (a zero side keeps the natural width or
// the 32-point height), for controls placed in a fixed rectangle.
Response primary_button(std::string_view label, ImVec2 size);
Response secondary_button(std::string_view label, ImVec2 size);
// The small accent pill of the top bar: a sparkle and a 12-point label, 22 high.
Response pill_button(std::string_view label);
// An icon alone, (size + 12) by (size + 8); the icon is muted until hovered,
// then drawn in `colour`. Shows `hover_text` while hovered.
Response icon_button(IconKind kind, float size, std::string_view hover_text, ImU32 colour);
// An icon and a label for menus and tool rows, 32 high, with an optional
// drop-down chevron (18 points more).
Response icon_label_button(IconKind kind, std::string_view label, bool chevron);
// The same with a description line under the label (12 points, muted), 46
// high and as wide as the longer of the two lines needs; an empty
// description gives the plain entry.
Response icon_label_button(IconKind kind, std::string_view label, std::string_view description, bool chevron);
// A square 32-point icon entry whose label is its hover text.
Response icon_menu_entry(IconKind kind, std::string_view hover_text);
// Where a control's hover text shows: below and right of the pointer (the
// toolkit's place), or left of the control, vertically centred on it, for a
// rail of buttons whose texts would otherwise cover the panel beside it.
enum class HoverPlace { Pointer, LeftOfControl };

// A 40-point tool-bar button; active shows surface 3, an accent icon and a dot.
Response tool_button(IconKind kind, bool active, std::string_view hover_text,
                     HoverPlace place = HoverPlace::Pointer);
// A copy icon that puts `text` on the clipboard and then shows a tick with the
// hover text "Copied" for 1.5 s (a click meanwhile copies again and restarts
// it). Buttons for different texts are independent.
Response copy_button(std::string_view text, std::string_view hover_text);

// How long the copy button shows its confirmation, in seconds.
inline constexpr double kCopyConfirmationSeconds = 1.5;

namespace detail {
// Whether the surrounding layout is enabled (not inside BeginDisabled).
bool layout_enabled();
// Adds a click-sensing rectangle of `size` at the cursor, with id `id`.
Response sense_rect(ImGuiID id, ImVec2 size);
// What the toolkit's last item occupied and whether it is hovered, has the
// keyboard focus, gained it this frame or lost it this frame.
Response last_item_response();
// Shows `text` as the hover text when `response` is hovered.
void attach_hover_text(const Response& response, std::string_view text);
// Shows `text` left of the control, 8 points from it and centred on its
// height, while the pointer is over the control in this frame (never while
// the pointer is elsewhere, nor outside the window).
void attach_hover_text_left(const Response& response, std::string_view text);
// The toolkit id of `text` under the current id stack.
ImGuiID id_of(std::string_view text);
// The frame of a value field across the available width and `height` high
// (field colour, a 1-point outline in the border colour, corners of radius
// 4): `row` is laid out inside it with 10 points of margin on the left and 6
// on the right; the cursor ends under the frame.
void field_frame(float height, const std::function<void()>& row);
}  // namespace detail

}  // namespace kr::ui

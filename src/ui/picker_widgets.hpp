#pragma once
// The start picker's own small widgets, drawn by hand from the palette: the
// source tiles and dividers of its bar, the action cards of its
// recent-projects header, the rows of its pop-up menus (section headers,
// status lines, separators), the recording countdown row, the look the
// menus share, and the two rows of the recent-projects panel.
//
// Each is a plain function of its arguments and of the palette in force at
// the call; none keeps state. Sizes are in points. A translucent fill "at
// alpha a" is `overlay_fill(a)`: white at a on a dark palette and black at a
// on a light one, so that a palette switch shows in the next frame. Clickable
// ones show the pointing hand while hovered and return the toolkit's
// response; the caller acts on its click. GUI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include <imgui.h>

#include "ui/icons.hpp"
#include "ui/widgets.hpp"

namespace kr::ui {

// White at `alpha` while the palette in force is dark, black at `alpha`
// while it is light.
ImU32 overlay_fill(std::uint8_t alpha);

// The alphas of the hand-drawn fills.
inline constexpr std::uint8_t kSelectedFillAlpha = 44;  // a selected tile, the current countdown
inline constexpr std::uint8_t kHoveredFillAlpha = 24;   // a hovered tile or countdown segment
inline constexpr std::uint8_t kDividerAlpha = 30;       // dividers and menu separators

// The points the small text style draws at (the recent-projects title).
inline constexpr float kSmallTextPoints = 11;

// ---------------------------------------------------------------------------
// The picker's bar

// One of the bar's source choices (Display, Window, Area, Device): exactly
// 66 × 46 at the cursor, sensing clicks. Filled at corner radius 2 at alpha
// 44 while `selected` (hovered or not), at 24 while hovered and not selected,
// not at all otherwise. The icon in strong text (entry 29) in a 22-point
// square centred across the tile, its centre 16 below the top; the label at
// 11 points in muted text (entry 6) centred 9 above the bottom. The id comes
// from the label.
Response source_kind_tile(IconKind icon, std::string_view label, bool selected);

// The line between groups of the bar's controls: exactly 1 × 40 at the
// cursor, filled at alpha 30 with square corners. It takes no clicks.
void toolbar_divider();

// ---------------------------------------------------------------------------
// Action cards ("Open", "New")

// The size `home_action_card` takes for `title`: its 13-point width plus 44
// by 28, so a shorter title gives a narrower card.
ImVec2 home_action_card_size(std::string_view title);

// A card of `home_action_card_size(title)` at the cursor, sensing clicks:
// the icon in a 14-point square centred 17 right of its left edge, the title
// at 13 points from 32 right of it, both centred vertically. At rest there
// is no fill and both are in strong text (entry 29); hovered, the card is
// filled with the inverted fill (entry 30, corner radius 2) and both are in
// the inverted text (entry 31), and `hover_text` shows. The id comes from the
// title.
Response home_action_card(IconKind icon, std::string_view title, std::string_view hover_text);

// ---------------------------------------------------------------------------
// Pop-up menu rows

// A section title: unless `first`, a `menu_separator` above it; then 2
// points of space, the title 10 points in at 11 points in faint text
// (entry 7), and 2 points of space.
void menu_section_header(std::string_view title, bool first);

// A line of text that cannot be chosen: 30 points in, at 12 points in muted
// text (entry 6).
void menu_status_line(std::string_view text);

// A thin line across the menu: 3 points of space, an item 1 point high with
// a line at alpha 30 from 6 points inside the left edge of the available
// width to 6 inside its right edge, and 3 points of space.
void menu_separator();

// The two colours the picker lends its menus for a frame.
struct MenuColours {
  ImU32 accent_light = 0;  // entry 9
  ImU32 strong_text = 0;   // entry 29
};
// Entries 9 and 29 of the palette in force.
MenuColours menu_colours();

// The look of the toolkit's own widgets inside a picker menu, from
// `apply_menu_style` until the value it returns is destroyed: 2 points
// between items vertically, buttons padded 10 by 6, corner radius 2, no
// outline; text in the strong text colour; the selected fill at alpha 22,
// hovered fills at 36 and pressed ones at 48, for rows (the toolkit's
// headers), buttons and fields alike. Resting buttons and fields keep the
// theme's fills, and widgets keep their size when hovered or pressed. Make
// it first thing inside the pop-up and let it go before the pop-up ends (the
// toolkit checks at a window's end that its style changes were undone).
class MenuStyle {
 public:
  ~MenuStyle();
  MenuStyle(const MenuStyle&) = delete;
  MenuStyle& operator=(const MenuStyle&) = delete;

 private:
  friend MenuStyle apply_menu_style(const MenuColours& colours);
  explicit MenuStyle(const MenuColours& colours);
};
[[nodiscard]] MenuStyle apply_menu_style(const MenuColours& colours);

// Makes the current window's content at least `points` wide, measured from
// the left edge of the cursor's row, without taking any height (the minimum
// width of an auto-sized menu).
void reserve_content_width(float points);

// ---------------------------------------------------------------------------
// The recording countdown

struct CountdownChoice {
  std::string_view label;
  std::uint64_t milliseconds;
};
inline constexpr std::array<CountdownChoice, 4> kCountdownChoices{
    {{"Off", 0}, {"3s", 3000}, {"5s", 5000}, {"10s", 10000}}};

// The four countdown choices on one row after 6 points of space, 4 points
// apart. Each segment is exactly (its 13-point label's width + 20) × 24,
// senses clicks and shows its label centred in strong text (entry 29). The
// segment whose value equals `countdown_ms` is filled at alpha 44 (hovered or
// not) with a 1-point outline inside its edge in the light accent (entry 9);
// another hovered one at 24; corners of radius 2. A click sets `countdown_ms`
// to the segment's value at once (segments after it see the new value).
// True when a segment was clicked this frame. Ids come from the labels.
bool countdown_selector(std::uint64_t& countdown_ms);

// ---------------------------------------------------------------------------
// The recent-projects panel's rows

// Items laid out from a right end leftwards, as a right-to-left layout
// would: `place(size)` moves the cursor so that an item of `size` drawn next
// ends at the current right end, centred on the row vertically, and moves
// the right end left past it and the item spacing. An item drawn without
// `place` lands wherever the cursor is.
class RightToLeftRow {
 public:
  // The row from `min` to `max`.
  RightToLeftRow(ImVec2 min, ImVec2 max);
  void place(ImVec2 size);
  // The lowest bottom edge of the row and of what was placed in it.
  float bottom() const { return bottom_; }

 private:
  float right_;
  float top_;
  float height_;
  float bottom_;
};

// The header row of the recent-projects panel, as wide as the available
// width and as high as the toolkit's frame height (taller when a placed item
// is): "RECENT PROJECTS" in the small text style in muted text (entry 6)
// centred vertically at the left, then `actions` called once with the
// right-to-left rest of the row (the picker's "Open" and "New" cards: the
// first placed sits at the right end). The cursor ends below the row.
void recent_projects_header(const std::function<void(RightToLeftRow&)>& actions);

// The row that holds the recent project cards: `cards` draws them from the
// row's left end (putting them side by side itself); the row takes the
// available width, or more when the cards need it, and at least the
// toolkit's frame height. The cursor ends below it.
void recent_projects_strip(const std::function<void()>& cards);

}  // namespace kr::ui

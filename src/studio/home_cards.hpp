#pragma once
// The start screen's project cards and its two action cards ("Open", "New").
// Both only write the frame's `PickerAction` on a click; the frame update
// carries it out after the screen is drawn.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/shell/screen.hpp"
#include "ui/picker_widgets.hpp"

namespace kr::studio {

// A card takes 176 by 150 points; its picture 176 by 110.
inline constexpr float kProjectCardWidth = 176;
inline constexpr float kProjectCardHeight = 150;
inline constexpr float kProjectCardImageHeight = 110;

// How the cards are laid out: rows that wrap when full (scrolling
// vertically), or one row (scrolling horizontally, the picker's strip).
enum class CardLayout { Grid, Row };

// Draws one card per entry, in order, left to right and, in the grid, wrapping
// to a new row when a row is full. A click on a card writes `OpenPath` with
// its package, a click on its trash button `MoveToTrash` (and never also
// `OpenPath`). Without `thumbnails` every card shows its placeholder. The
// card at `scroll_to` is scrolled into view at the top (grid) or the left
// (row) of the scroll area.
void project_card_grid(std::span<const std::filesystem::path> entries, const app::ProjectThumbnails* thumbnails,
                       std::optional<std::size_t> scroll_to, app::PickerAction& action,
                       CardLayout layout = CardLayout::Grid);

// The "Open" card (writes `OpenProject`) and the "New" card (writes
// `NewProject`), `ui::home_action_card`s whose hover texts say what they do,
// placed through `row` one after the other from its right end leftwards, so
// "Open" sits at the right end: draw them inside
// `ui::recent_projects_header`.
void home_actions(app::PickerAction& action, ui::RightToLeftRow& row);

// A card's name: the package folder's name without its last extension.
std::string project_card_name(const std::filesystem::path& package);

// "Just now" below a minute, "{} min ago" below an hour, "{} h ago" below a
// day, then "{} d ago", each rounded down; a negative age (a time in the
// future) reads "Just now".
std::string project_age_text(std::chrono::seconds age);

// The age line of a package: from the last-write time of its project.json
// to `now`; none when that time cannot be read.
std::optional<std::string> project_age_line(const std::filesystem::path& package,
                                            std::chrono::system_clock::time_point now);

// The placeholder text of a card without a texture: "Loading…" when the
// package's QuickLook/Preview.png is a regular file, else "No preview".
std::string_view placeholder_text(const std::filesystem::path& package);

}  // namespace kr::studio

#include "app/overlays/window_overlay.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::app {
namespace {

constexpr PointSize kDisplay{1280, 720};

WindowChoice window(std::string app, std::string title, project::Rect bounds, std::uint32_t id) {
  return {std::move(app), std::move(title), bounds, id, id + 1000, true};
}

WindowSelection two_windows() {
  // The front window (listed first) overlaps the one behind it.
  return new_window_selection(PointRect{0, 0, 1280, 720},
                              {window("editor", "notes.txt", {200, 150, 400, 300}, 1),
                               window("shell", "", {100, 100, 700, 500}, 2)});
}

WindowOverlayInput hover(float x, float y) { return {.hover = PointPos{x, y}}; }
WindowOverlayInput click(float x, float y, bool escape = false) {
  return {.hover = PointPos{x, y}, .clicked = true, .click_point = PointPos{x, y}, .escape = escape};
}

PointPos centre(const PointRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// A fake desktop mover: remembers its calls and fails while `refuse` holds.
struct Mover {
  std::vector<std::pair<std::uint32_t, project::Rect>> moves;
  bool refuse = false;
  MoveWindow fn() {
    return [this](std::uint32_t pid, const project::Rect&, const project::Rect& target) {
      moves.emplace_back(pid, target);
      return !refuse;
    };
  }
};

TEST(WindowOverlayStep, HighlightsTheFrontWindowOnThePrimaryDisplayOnly) {
  WindowSelection selection = two_windows();
  auto frame = window_selection_step(selection, hover(300, 200), {0, 0}, kDisplay);
  ASSERT_TRUE(frame.layout);
  EXPECT_EQ(selection.hovered, 0u);
  EXPECT_EQ(frame.layout->highlight, (PointRect{200, 150, 400, 300}));
  EXPECT_EQ(frame.layout->label_text, "editor  \u00B7  notes.txt  \u00B7  400 \u00D7 300");
  // Behind it, only the back window.
  window_selection_step(selection, hover(120, 120), {0, 0}, kDisplay);
  EXPECT_EQ(selection.hovered, 1u);
  // An overlay on a second display at 1920, 0: its points are the desktop's
  // less that corner, so the windows on the first display are never under it.
  WindowSelection second = two_windows();
  frame = window_selection_step(second, hover(300, 200), {1920, 0}, kDisplay);
  EXPECT_FALSE(second.hovered);
  EXPECT_FALSE(frame.layout);
  // Nothing under the pointer, or the pointer away: nothing to draw.
  frame = window_selection_step(selection, hover(1200, 700), {0, 0}, kDisplay);
  EXPECT_FALSE(frame.layout);
  frame = window_selection_step(selection, {}, {0, 0}, kDisplay);
  EXPECT_FALSE(selection.hovered);
}

TEST(WindowOverlayStep, AWindowPartlyOffIsHighlightedOnItsVisiblePartWithItsFullSize) {
  const WindowChoice partly = window("editor", "", {-100, 600, 500, 300}, 3);
  const WindowOverlayLayout layout = window_overlay_layout(partly, {0, 0}, kDisplay, std::nullopt);
  EXPECT_EQ(layout.highlight, (PointRect{0, 600, 400, 120}));
  EXPECT_EQ(layout.label_text, "editor  \u00B7  500 \u00D7 300");
  // Its label stays above the display's bottom edge; its bar inside the sides.
  EXPECT_EQ(layout.label.y + layout.label.height / 2, 720 - 16);
  EXPECT_EQ(layout.bar.x, 0);
  EXPECT_EQ(layout.chips[1], (PointRect{8 + 64, layout.bar.y + 8, 60, 32}));
  EXPECT_EQ(layout.record_button, (PointRect{336, layout.bar.y + 8, 156, 32}));
  const WindowOverlayLayout right = window_overlay_layout(window("a", "", {1100, 100, 300, 300}, 4), {0, 0}, kDisplay, {});
  EXPECT_EQ(right.bar.x + right.bar.width, 1280);
}

TEST(WindowOverlayStep, LabelPillsFollowTheTextAndTheWindowWidth) {
  // 23 bytes of name, 6 of "  ·  " and 11 of "1000 × 300".
  const std::string name = "abcdefghijklmnopqrstuvw";
  const WindowChoice wide = window(name, "", {0, 0, 1000, 300}, 5);
  ASSERT_EQ(window_label_text(wide).size(), 40u);
  EXPECT_EQ(window_overlay_layout(wide, {0, 0}, kDisplay, {}).label.width, 330);
  WindowChoice small = wide;
  small.bounds.width = 100;
  EXPECT_EQ(window_overlay_layout(small, {0, 0}, kDisplay, {}).label.width, 160);
  // The error line's pill: 7 points a byte and 30.
  const auto with_error = window_overlay_layout(wide, {0, 0}, kDisplay, std::string(kResizeFailed));
  ASSERT_TRUE(with_error.error_pill);
  EXPECT_EQ(with_error.error_pill->width, std::string(kResizeFailed).size() * 7 + 30);
}

TEST(WindowOverlayStep, ClicksChooseResizeDeselectAndEscapeWins) {
  WindowSelection selection = two_windows();
  auto frame = window_selection_step(selection, hover(300, 200), {0, 0}, kDisplay);
  const WindowOverlayLayout layout = *frame.layout;
  // A chip asks for its preset; the button and the highlight record.
  EXPECT_EQ(window_selection_step(selection, click(centre(layout.chips[1]).x, centre(layout.chips[1]).y), {0, 0}, kDisplay)
                .answer,
            OverlayAnswer(overlay_answer::PresetClicked{1}));
  const PointPos button = centre(layout.record_button);
  const OverlayAnswer chosen = overlay_answer::WindowChosen{1, {200, 150, 400, 300}, false};
  EXPECT_EQ(window_selection_step(selection, click(button.x, button.y), {0, 0}, kDisplay).answer, chosen);
  EXPECT_EQ(window_selection_step(selection, click(210, 160), {0, 0}, kDisplay).answer, chosen);
  // Escape in the frame of the button's click cancels.
  EXPECT_EQ(window_selection_step(selection, click(button.x, button.y, true), {0, 0}, kDisplay).answer,
            OverlayAnswer(overlay_answer::Cancelled{}));
  // With nothing under the pointer a click deselects.
  selection.chosen = selection.windows[0];
  selection.preset = 2;
  selection.error = "x";
  selection.initial_bounds = project::Rect{1, 2, 3, 4};
  EXPECT_EQ(window_selection_step(selection, click(20, 20), {0, 0}, kDisplay).answer,
            OverlayAnswer(overlay_answer::Choosing{}));
  EXPECT_FALSE(selection.chosen);
  EXPECT_FALSE(selection.initial_bounds);
  EXPECT_EQ(selection.preset, 0u);
  EXPECT_FALSE(selection.error);
}

TEST(WindowOverlayPresets, AChipFixesTheWindowThenOriginalGivesItsBoundsBack) {
  Mover mover;
  WindowSelection selection = two_windows();
  window_selection_step(selection, hover(300, 200), {0, 0}, kDisplay);
  apply_aspect_preset(selection, 1, mover.fn());
  ASSERT_TRUE(selection.chosen);
  EXPECT_EQ(selection.chosen->id, 1u);
  EXPECT_EQ(selection.preset, 1u);
  EXPECT_EQ(selection.initial_bounds, (project::Rect{200, 150, 400, 300}));
  ASSERT_EQ(mover.moves.size(), 1u);
  EXPECT_EQ(mover.moves[0].first, 1001u);
  const project::Rect wide = mover.moves[0].second;
  EXPECT_NEAR(wide.width / wide.height, 16.0 / 9.0, 0.01);
  EXPECT_EQ(selection.chosen->bounds, wide);
  // The pointer moves away: the chosen window keeps the highlight.
  const auto frame = window_selection_step(selection, hover(1200, 700), {0, 0}, kDisplay);
  ASSERT_TRUE(frame.layout);
  EXPECT_EQ(frame.layout->highlight.width, static_cast<float>(wide.width));
  // A refused resize keeps the preset and shows the error; the next success
  // clears it.
  mover.refuse = true;
  apply_aspect_preset(selection, 3, mover.fn());
  EXPECT_EQ(selection.preset, 1u);
  EXPECT_EQ(selection.error, kResizeFailed);
  EXPECT_EQ(selection.chosen->bounds, wide);
  mover.refuse = false;
  apply_aspect_preset(selection, 0, mover.fn());
  EXPECT_EQ(mover.moves.back().second, (project::Rect{200, 150, 400, 300}));
  EXPECT_EQ(selection.chosen->bounds, (project::Rect{200, 150, 400, 300}));
  EXPECT_EQ(selection.preset, 0u);
  EXPECT_FALSE(selection.error);
}

TEST(WindowOverlayPresets, OriginalFirstMovesInPlaceAndNothingHoveredDoesNothing) {
  Mover mover;
  WindowSelection selection = two_windows();
  apply_aspect_preset(selection, 1, mover.fn());
  EXPECT_TRUE(mover.moves.empty());
  EXPECT_FALSE(selection.chosen);
  window_selection_step(selection, hover(300, 200), {0, 0}, kDisplay);
  apply_aspect_preset(selection, 0, mover.fn());
  ASSERT_EQ(mover.moves.size(), 1u);
  EXPECT_EQ(mover.moves[0].second, (project::Rect{200, 150, 400, 300}));
  EXPECT_EQ(selection.preset, 0u);
  // A resize stays inside the display less its top 38 points.
  apply_aspect_preset(selection, 4, mover.fn());
  EXPECT_GE(mover.moves.back().second.y, 38);
  EXPECT_LE(mover.moves.back().second.y + mover.moves.back().second.height, 720);
}

}  // namespace
}  // namespace kr::app

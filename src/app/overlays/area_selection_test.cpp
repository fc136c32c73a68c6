#include "app/overlays/area_selection.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::app {
namespace {

constexpr PointSize kWindow{1280, 720};

AreaOverlayInput press(float x, float y) { return {.pointer = {x, y}, .press = PointPos{x, y}, .button_down = true}; }
AreaOverlayInput move(float x, float y) { return {.pointer = {x, y}, .button_down = true}; }
AreaOverlayInput release(float x, float y, bool escape = false) {
  return {.pointer = {x, y}, .released = true, .escape = escape};
}

struct AreaCase {
  std::string name;
  std::vector<AreaOverlayInput> frames;
  PointPos origin;
  OverlayAnswer last;                     // the answer of the last frame
  std::optional<PointRect> selection;     // what the drag holds after it
};

TEST(AreaSelectionStep, DragsReleasesAndCancels) {
  const std::vector<AreaCase> cases{
      {"a click only", {press(300, 300), release(300, 300)}, {0, 0}, overlay_answer::Choosing{}, std::nullopt},
      {"a press and release between two frames",
       {{.pointer = {300, 300}, .press = PointPos{300, 300}, .released = true}},
       {0, 0},
       overlay_answer::Choosing{},
       std::nullopt},
      {"31.9 x 200 is dropped", {press(100, 100), move(131.9f, 300), release(131.9f, 300)}, {0, 0},
       overlay_answer::Choosing{}, std::nullopt},
      {"exactly 32 x 32 is chosen", {press(100, 100), release(132, 132)}, {0, 0},
       overlay_answer::AreaChosen{{100, 100, 32, 32}}, PointRect{100, 100, 32, 32}},
      {"dragged backwards", {press(500, 400), move(300, 200), release(100, 100)}, {0, 0},
       overlay_answer::AreaChosen{{100, 100, 400, 300}}, PointRect{100, 100, 400, 300}},
      {"leaving the window stays clamped to its edges", {press(1200, 600), move(1500, 900)}, {0, 0},
       overlay_answer::Choosing{}, PointRect{1200, 600, 80, 120}},
      {"leaving it to the top left", {press(100, 100), move(-50, -20), release(-60, -30)}, {0, 0},
       overlay_answer::AreaChosen{{0, 0, 100, 100}}, PointRect{0, 0, 100, 100}},
      {"Escape with the release cancels", {press(100, 100), release(500, 400, true)}, {0, 0},
       overlay_answer::Cancelled{}, PointRect{100, 100, 400, 300}},
      {"the window manager's close while dragging", {press(100, 100), {.pointer = {200, 200}, .button_down = true, .escape = true}},
       {0, 0}, overlay_answer::Cancelled{}, PointRect{100, 100, 100, 100}},
      {"a display at 1920, 0", {press(100, 100), move(500, 400), release(500, 400)}, {1920, 0},
       overlay_answer::AreaChosen{{2020, 100, 400, 300}}, PointRect{100, 100, 400, 300}},
      {"a release without a press before it", {release(500, 400)}, {0, 0}, overlay_answer::Choosing{}, std::nullopt},
  };
  for (const AreaCase& c : cases) {
    AreaDrag drag;
    OverlayAnswer answer;
    for (const AreaOverlayInput& input : c.frames) answer = area_selection_step(drag, kWindow, c.origin, input);
    EXPECT_EQ(answer, c.last) << c.name;
    EXPECT_EQ(drag.rect, c.selection) << c.name;
    if (!c.selection) {
      EXPECT_FALSE(drag.start) << c.name;
    }
  }
}

TEST(AreaSelectionStep, TheSizeLabelRoundsHalvesAway) {
  EXPECT_EQ(area_size_label({0, 0, 400.4f, 299.5f}), "400 \u00D7 300");
  EXPECT_EQ(area_size_label({0, 0, 32, 0.49f}), "32 \u00D7 0");
}

}  // namespace
}  // namespace kr::app

#include "app/frame/window_shape.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/fake/window_shape.hpp"
#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

using testing::AppFixture;

TEST(WindowShapeEntries, RoundsOutwardsAndDropsRectanglesWithoutArea) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<RoundedRect> rects{
      {{0.3f, 0.3f, 10, 10}, 10},    // floor and ceil at 1.5 px/pt, diameter 2·10·1.5
      {{4, 2, 0.1f, 0.1f}, 0.2f},    // a sliver still covers a pixel; diameter round(0.6)
      {{1, 1, 0, 5}, 10},            // no width
      {{1, 1, 5, -1}, 10},           // negative height
      {{1, 1, nan, 5}, 10},          // not a number
      {{-2, -2, 3, 3}, 0},           // off the window's top left
  };
  EXPECT_EQ(shape_entries(rects, 1.5f), (std::vector<ShapeEntry>{
                                            {0, 0, 16, 16, 30},
                                            {6, 3, 7, 4, 1},
                                            {-3, -3, 2, 2, 0},
                                        }));
  EXPECT_EQ(shape_entries(std::vector<RoundedRect>{{{10, 20, 30, 40}, 10}}, 1.25f),
            (std::vector<ShapeEntry>{{12, 25, 50, 75, 25}}));
}

// The pixels whose centres lie in the rounded rectangle, worked out from the
// corner circles directly.
bool inside_rounded(const ShapeEntry& e, int x, int y) {
  if (x < e.left || x >= e.right || y < e.top || y >= e.bottom) return false;
  const double r = std::min({e.diameter, e.right - e.left, e.bottom - e.top}) / 2.0;
  const double cx = x + 0.5;
  const double cy = y + 0.5;
  const double nx = std::clamp(cx, e.left + r, e.right - r);
  const double ny = std::clamp(cy, e.top + r, e.bottom - r);
  return (cx - nx) * (cx - nx) + (cy - ny) * (cy - ny) <= r * r + 1e-9;
}

bool covered(const std::vector<platform::ShapeRect>& rects, int x, int y) {
  for (const auto& r : rects)
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  return false;
}

TEST(WindowShapeRectangles, CoverExactlyThePixelsOfTheRoundedRectangles) {
  const std::vector<ShapeEntry> cases{
      {0, 0, 1800, 123, 30},  // the bar at 1.5 px/pt
      {5, 7, 25, 17, 40},     // a diameter larger than the height
      {0, 0, 9, 9, 0},        // square corners: one rectangle
      {3, 3, 4, 4, 1},        // one pixel
  };
  for (const ShapeEntry& entry : cases) {
    const auto rects = shape_rectangles(std::vector<ShapeEntry>{entry});
    for (int y = entry.top - 1; y <= entry.bottom; ++y)
      for (int x = entry.left - 1; x <= entry.right; ++x)
        ASSERT_EQ(covered(rects, x, y), inside_rounded(entry, x, y))
            << "pixel " << x << "," << y << " of " << entry.left << "," << entry.top << " d " << entry.diameter;
    // Rows of equal width merge: a few bands per corner, not one a row.
    EXPECT_LE(rects.size(), static_cast<std::size_t>(2 * entry.diameter + 1));
  }
  EXPECT_EQ(shape_rectangles(std::vector<ShapeEntry>{{0, 0, 9, 9, 0}}),
            (std::vector<platform::ShapeRect>{{0, 0, 9, 9}}));
}

struct ShapeFixture {
  ShapeFixture() {
    f.native_window = NativeWindow{0x1234};
    f.recreate();
    state->open = [this](const NativeWindow& window) -> Result<std::unique_ptr<platform::WindowShape>> {
      opened.push_back(window.x11_window);
      auto fake = std::make_unique<platform::FakeWindowShape>();
      shape = fake.get();
      return std::unique_ptr<platform::WindowShape>(std::move(fake));
    };
    state->pixels_per_point = [this] { return ppp; };
    state->toolkit_areas = [this] { return areas; };
    f.app->hooks.window_shape = window_shape_step(state);
  }
  PickerState& picker() { return *f.app->picker(); }
  // The rectangles of the call `index`, or none for a clear.
  std::optional<std::vector<platform::ShapeRect>> call(std::size_t index) const { return shape->calls.at(index); }

  AppFixture f;
  std::shared_ptr<WindowShapeState> state = std::make_shared<WindowShapeState>();
  std::vector<std::uint64_t> opened;
  platform::FakeWindowShape* shape = nullptr;
  float ppp = 1;
  std::vector<PointRect> areas;
};

std::vector<platform::ShapeRect> rects_of(std::vector<RoundedRect> rects, float ppp) {
  return shape_rectangles(shape_entries(rects, ppp));
}

TEST(WindowShapeApply, FollowsTheBarItsPanelAndTheToolkitsWindowsOnlyWhenChanged) {
  ShapeFixture s;
  s.ppp = 2;
  s.f.frame();
  ASSERT_EQ(s.opened, std::vector<std::uint64_t>{0x1234});
  ASSERT_EQ(s.shape->calls.size(), 1u);
  // Until the picker reports its bar, the bar is the bottom of the window.
  EXPECT_EQ(default_picker_bar(*s.f.app), (PointRect{0, 518, 1200, 82}));
  EXPECT_EQ(s.call(0), rects_of({{default_picker_bar(*s.f.app), 10}}, 2));

  // Nothing changed: nothing is sent.
  s.f.frame();
  EXPECT_EQ(s.shape->calls.size(), 1u);

  // The picker reports its bar, opens its panel and shows a notice; a
  // tooltip shows.
  const PointRect bar{0, 518, 1200, 82};
  const PointRect panel{300, 100, 600, 400};
  const PointRect notice{340, 482, 520, 28};
  const PointRect tooltip{40, 490, 120, 24};
  s.picker().bar_rect = bar;
  s.picker().panel_rect = panel;
  s.picker().notice_rect = notice;
  s.areas = {tooltip};
  s.f.frame();
  ASSERT_EQ(s.shape->calls.size(), 2u);
  EXPECT_EQ(s.call(1), rects_of({{bar, 10}, {panel, 10}, {notice, 8}, {tooltip, 0}}, 2));

  // Closing them shrinks the shape again.
  s.picker().panel_rect.reset();
  s.picker().notice_rect.reset();
  s.areas.clear();
  s.f.frame();
  ASSERT_EQ(s.shape->calls.size(), 3u);
  EXPECT_EQ(s.call(2), rects_of({{bar, 10}}, 2));

  // The full window has no shape; the compact recording controls have one.
  s.f.open_in_editor("shaped");
  ASSERT_EQ(s.shape->calls.size(), 4u);
  EXPECT_EQ(s.call(3), std::nullopt);
  s.f.frame();
  EXPECT_EQ(s.shape->calls.size(), 4u);
  s.f.app->full_window = false;
  s.f.app->screen = RecordingScreen{RecorderScreen{{}, {PointRect{0, 0, 520, 110}}, std::nullopt}};
  s.f.frame();
  EXPECT_EQ(s.call(4), rects_of({{{0, 0, 520, 110}, 10}}, 2));
  EXPECT_EQ(s.opened.size(), 1u);
}

TEST(WindowShapeApply, NothingToShowKeepsTheShapeAndARefusalIsTriedAgain) {
  ShapeFixture s;
  s.f.frame();
  ASSERT_EQ(s.shape->calls.size(), 1u);
  // A bar without area and nothing else: the frame applies nothing.
  s.picker().bar_rect = PointRect{0, 0, 0, 82};
  s.f.frame();
  EXPECT_EQ(s.shape->calls.size(), 1u);

  s.picker().bar_rect = PointRect{0, 0, 600, 82};
  s.shape->failure = "The window is gone.";
  s.f.frame();
  s.f.frame();
  EXPECT_EQ(s.shape->calls.size(), 3u);
  s.shape->failure.reset();
  s.f.frame();
  s.f.frame();
  EXPECT_EQ(s.shape->calls.size(), 4u);
}

TEST(WindowShapeApply, WithoutANativeWindowNothingIsEverShaped) {
  AppFixture f;
  auto state = std::make_shared<WindowShapeState>();
  int opens = 0;
  state->open = [&](const NativeWindow&) -> Result<std::unique_ptr<platform::WindowShape>> {
    ++opens;
    return fail_with("unreachable");
  };
  f.app->hooks.window_shape = window_shape_step(state);
  f.frame();
  f.frame();
  EXPECT_EQ(opens, 0);

  // A window that cannot be shaped is tried once only.
  f.native_window = NativeWindow{7};
  f.recreate();
  f.app->hooks.window_shape = window_shape_step(state);
  f.frame();
  f.frame();
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace kr::app

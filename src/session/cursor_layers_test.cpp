// The pointer in a frame: input mapping, zoom state and viewport, cursor
// springs and visibility, cursor type and sprite lookup, the cursor layer,
// click rings and the cache of the built-in cursor pictures.

#include "session/cursor_layers.hpp"

#include <gtest/gtest.h>

#include "project/config/config.hpp"
#include "render/color.hpp"
#include "render/testing/test_gpu.hpp"
#include "render/texture.hpp"

namespace kr::session {
namespace {

using engine::ClickPoint;
using engine::InputTimeline;
using engine::MousePoint;
using render::testing::test_gpu;

InputTimeline timeline_with(std::vector<double> mouse_times, std::vector<double> key_times = {}) {
  InputTimeline timeline;
  timeline.cursor_types = {"arrow", "iBeam"};
  for (const double t : mouse_times) timeline.mouse_points.push_back({100, 50, 0, t});
  timeline.key_down_times = std::move(key_times);
  return timeline;
}

TEST(FrameCursor, InputMapsOntoTheShownPicture) {
  const InputMapping mapping{{1000, 500}, {0.5, 0, 0.5, 1}, {100, 50, 800, 400}};
  const project::Point f = mapping.fraction(750, 250);
  EXPECT_DOUBLE_EQ(f.x, 0.5);
  EXPECT_DOUBLE_EQ(f.y, 0.5);
  const project::Point p = mapping.output(500, 0);
  EXPECT_DOUBLE_EQ(p.x, 100);
  EXPECT_DOUBLE_EQ(p.y, 50);
}

TEST(FrameCursor, ZoomStateAndViewport) {
  engine::ZoomPlan plan;
  project::Zoom zoom;
  zoom.zoom = 2;
  zoom.type = "manual";
  zoom.manualTargetPoint = project::Point{0.25, 0.25};
  zoom.sourceStartMs = 1000;
  zoom.sourceEndMs = 2000;
  plan.entries.push_back({zoom, {}});
  EXPECT_FALSE(zoom_active(plan, 999));
  EXPECT_TRUE(zoom_active(plan, 1000));
  EXPECT_FALSE(zoom_active(plan, 2000));
  plan.start_animation_early = true;
  EXPECT_TRUE(zoom_active(plan, 650));
  EXPECT_FALSE(zoom_active(plan, 649));

  // The viewport works in the placement's area and screen; a reset frame
  // lands on the zoomed view at once.
  CameraPlacement placement;
  placement.screen_placement.area = {100, 100, 800, 450};
  placement.screen_placement.screen = {100, 100, 800, 450};
  plan.x = plan.y = plan.width = plan.height = engine::spring_state({170, 26, 1, std::nullopt, std::nullopt});
  const project::Rect still = frame_zoom_viewport(plan, placement, 0, {0.5, 0.5}, 0, true);
  EXPECT_DOUBLE_EQ(still.width, 800);
  const project::Rect snapped = frame_zoom_viewport(plan, placement, 1500, {0.5, 0.5}, 16, true);
  EXPECT_DOUBLE_EQ(snapped.width, 1600);
  EXPECT_EQ(plan.frame_area, placement.screen_placement.area);
  const project::Rect gliding = frame_zoom_viewport(plan, placement, 2100, {0.5, 0.5}, 16, false);
  EXPECT_LT(gliding.width, 1600);
  EXPECT_GT(gliding.width, 800);
}

TEST(FrameCursor, SpringsAndReset) {
  engine::CursorMotion motion = engine::new_cursor_motion(std::nullopt);
  const project::Spring spring{300, 30, 1, std::nullopt, std::nullopt};
  set_cursor_spring_parameters(motion, spring, false);
  EXPECT_EQ(motion.x.stiffness, 300);
  EXPECT_EQ(motion.press_scale.mass, 1);
  EXPECT_EQ(motion.rotation.stiffness, 120) << "the tilt keeps its own spring";
  set_cursor_spring_parameters(motion, spring, true);
  EXPECT_EQ(motion.x.mass, 0) << "smoothing off lands at once";

  InputTimeline timeline = timeline_with({100, 200});
  timeline.mouse_points[1].x = 700;
  reset_cursor_motion(motion, timeline, 250);
  EXPECT_TRUE(motion.initialised);
  EXPECT_EQ(motion.x.position, 700);
  EXPECT_EQ(motion.start_ms, 250);
  reset_cursor_motion(motion, timeline, 50);
  EXPECT_EQ(motion.x.position, 100) << "before every point: the first";
  engine::CursorMotion untouched;
  reset_cursor_motion(untouched, InputTimeline{}, 0);
  EXPECT_FALSE(untouched.initialised);
}

TEST(FrameCursor, Visibility) {
  const project::CursorConfig shown = project::default_cursor_config();
  project::CursorConfig idle = shown;
  idle.hideNotMovingAfterMs = 2000;
  project::CursorConfig hidden = shown;
  hidden.hide = true;
  const InputTimeline typing = timeline_with({0}, {800});
  const InputTimeline pauses = timeline_with({0, 5000});
  struct Case {
    const char* what;
    const project::CursorConfig& cursor;
    const InputTimeline& timeline;
    double u;
    CursorVisibility frame;
    bool hidden;
  };
  const Case cases[] = {
      {"typed 800 ms ago", shown, typing, 1600, {}, true},
      {"typed 1200 ms ago", shown, typing, 2000, {}, false},
      {"the mouse moved after typing", shown, timeline_with({0, 900}, {800}), 1000, {}, false},
      {"typing with no mouse points", shown, timeline_with({}, {800}), 1000, {}, true},
      {"idle within 2000 ms", idle, pauses, 2000, {}, false},
      {"idle past 2000 ms", idle, pauses, 2001, {}, true},
      {"moving again", idle, pauses, 5000, {}, false},
      {"idle without mouse points", idle, timeline_with({}), 0, {}, true},
      {"the cursor setting hides", hidden, pauses, 0, {}, true},
      {"the slice hides", shown, pauses, 0, {true, true, true}, true},
      {"full-screen camera: no screen", shown, pauses, 0, {false, false, true}, true},
      {"no cursor state", shown, pauses, 0, {true, false, false}, true},
      {"plain", shown, pauses, 0, {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cursor_hidden(c.cursor, c.timeline, c.u, c.frame), c.hidden) << c.what;
}

TEST(FrameCursor, TypeUnderThePointer) {
  project::CursorConfig cursor = project::default_cursor_config();
  InputTimeline timeline = timeline_with({0, 100, 200});
  timeline.mouse_points[1].cursor_index = 1;
  timeline.mouse_points[2].cursor_index = 7;
  EXPECT_EQ(cursor_type_at(cursor, timeline, 150), "iBeam");
  EXPECT_EQ(cursor_type_at(cursor, timeline, 250), "arrow") << "an index outside the list";
  EXPECT_EQ(cursor_type_at(cursor, InputTimeline{}, 0), "arrow");
  cursor.alwaysUseDefault = true;
  EXPECT_EQ(cursor_type_at(cursor, timeline, 150), "arrow");
}

std::shared_ptr<const RecordedCursor> recorded(const char* label) {
  const std::vector<std::uint8_t> pixel = {255, 255, 255, 255};
  auto texture = render::create_rgba_texture(test_gpu(), 1, 1, pixel, label);
  EXPECT_TRUE(texture);
  return std::make_shared<const RecordedCursor>(RecordedCursor{*texture, {4, 2}, {32, 24}});
}

TEST(FrameCursor, SetPicturesAreMadeOncePerPair) {
  CursorSprites sprites;
  const auto first = cursor_texture(sprites, test_gpu(), "dot", "arrow");
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->texture.label(), "cursor dot/arrow");
  EXPECT_EQ((*first)->texture.width(), 56u);
  EXPECT_EQ((*first)->size.width, 28);
  const auto again = cursor_texture(sprites, test_gpu(), "dot", "arrow");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), first->get()) << "the same sprite, one texture";
  EXPECT_EQ(sprites.size(), 1u);

  const auto none = cursor_texture(sprites, test_gpu(), "pixel", "crosshair");
  EXPECT_FALSE(none && *none);
  ASSERT_EQ(sprites.count({"pixel", "crosshair"}), 1u) << "the absence is remembered";
  EXPECT_FALSE(sprites.at({"pixel", "crosshair"}));

  // Pictures go up premultiplied with the rounding (c × a + 127) / 255.
  std::vector<std::uint8_t> pixel = {200, 100, 50, 128, 9, 9, 9, 255};
  render::premultiply_rgba8(pixel);
  EXPECT_EQ(pixel, (std::vector<std::uint8_t>{100, 50, 25, 128, 9, 9, 9, 255}));
}

TEST(FrameCursor, SpriteLookupOrder) {
  RecordedCursors recorded_cursors;
  recorded_cursors["crosshair"] = recorded("recorded crosshair");
  recorded_cursors["arrow"] = recorded("recorded arrow");
  CursorSprites sprites;
  const auto label = [&](std::string_view set, std::string_view type, const RecordedCursors& from) {
    const auto sprite = cursor_sprite(sprites, from, test_gpu(), set, type);
    return sprite ? sprite->texture.label() : std::string("none");
  };
  EXPECT_EQ(label("pixel", "iBeam", recorded_cursors), "cursor pixel/iBeam");
  EXPECT_EQ(label("pixel", "crosshair", recorded_cursors), "recorded crosshair");
  EXPECT_EQ(label("pixel", "openHand", recorded_cursors), "cursor pixel/arrow");
  EXPECT_EQ(label("no-such-set", "openHand", recorded_cursors), "recorded arrow");
  EXPECT_EQ(label("no-such-set", "openHand", {}), "none");
  EXPECT_EQ(label("macos-tahoe", "iBeam", recorded_cursors), "recorded arrow");
  EXPECT_EQ(label("macos-tahoe", "crosshair", recorded_cursors), "recorded crosshair");
  EXPECT_EQ(label("macos-tahoe", "iBeam", {}), "none");
  EXPECT_EQ(sprites.count({"macos-tahoe", "iBeam"}), 0u) << "the recorded set is never drawn";

  // A recorded cursor counts as scale 1 at its larger standard side.
  const auto sprite = cursor_sprite(sprites, recorded_cursors, test_gpu(), "macos-tahoe", "arrow");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->standard_size, 32);
  const render::Layer::Cursor layer = cursor_layer(*sprite, {500, 300}, 0.9, 10, 48, 1.08, 2);
  const double s = 0.9 * 48 * 1.08 * 2 / 32;
  EXPECT_FLOAT_EQ(layer.rect.x, float(500 - 4 * s));
  EXPECT_FLOAT_EQ(layer.rect.y, float(300 - 2 * s));
  EXPECT_FLOAT_EQ(layer.rect.w, float(32 * s));
  EXPECT_FLOAT_EQ(layer.rect.h, float(24 * s));
  EXPECT_EQ(layer.pivot, (render::Vec2{500, 300}));
  EXPECT_FLOAT_EQ(layer.rotation, float(10 * 0.017453292519943295));
}

project::CursorConfig with_effect(project::ClickEffect effect) {
  project::CursorConfig cursor = project::default_cursor_config();
  cursor.size = 1;
  cursor.clickEffect = effect;
  return cursor;
}

TEST(FrameCursor, ClickRings) {
  const InputMapping mapping{{1000, 1000}, {0, 0, 1, 1}, {0, 0, 2000, 1000}};
  const project::CursorConfig circle = with_effect({project::ClickEffect::Circle{}});
  const project::CursorConfig ripple = with_effect({project::ClickEffect::Ripple{}});
  const project::CursorConfig pulled = with_effect({project::ClickEffect::Ripple{0.5}});
  InputTimeline one;
  one.clicks = {ClickPoint{1000, 500, 250, true, false}};
  const auto ring = [&](const project::CursorConfig& cursor, double u, double k = 1.08) {
    const auto layers = click_layers(cursor, one, u, mapping, k, 1);
    return layers.empty() ? std::optional<render::Layer::Click>{}
                          : std::get<render::Layer::Click>(layers.front().kind);
  };

  const auto old = ring(circle, 1419);
  ASSERT_TRUE(old);
  EXPECT_GT(old->edge_color.a, 0);
  EXPECT_EQ(old->center, (render::Vec2{1000, 250}));
  EXPECT_FALSE(ring(circle, 1420));
  EXPECT_FALSE(ring(circle, 999)) << "not yet pressed";
  EXPECT_FALSE(click_layers(project::default_cursor_config(), one, 1100, mapping, 1, 1).size());

  // Ring widths at k = 1.08, zoom 1 and size 1.
  EXPECT_FLOAT_EQ(ring(circle, 1000)->ring_width, 1);
  EXPECT_FLOAT_EQ(ring(ripple, 1000)->ring_width, 1.5f);
  // A fresh circle: radius 0.32 a, fill 0.16, edge 0.45.
  const auto fresh = ring(circle, 1000, 100);
  EXPECT_FLOAT_EQ(fresh->radius, 32);
  EXPECT_FLOAT_EQ(fresh->fill_color.a, 0.16f);
  EXPECT_FLOAT_EQ(fresh->edge_color.a, 0.45f);
  // Ripples grow to 1.4 a, or 15 × pull + 0.8 a.
  EXPECT_NEAR(ring(ripple, 1419.999, 100)->radius, 140, 0.01);
  EXPECT_NEAR(ring(pulled, 1419.999, 100)->radius, 830, 0.01);
  EXPECT_EQ(ring(ripple, 1200, 100)->fill_color.a, 0);

  // Of five presses within 420 ms, the three newest; releases never draw.
  InputTimeline many;
  for (int i = 0; i < 5; ++i) {
    many.clicks.push_back({1000.0 + 50 * i, 100.0 * i, 0, true, false});
    many.clicks.push_back({1010.0 + 50 * i, 100.0 * i, 0, false, false});
  }
  const auto rings = click_layers(circle, many, 1250, mapping, 1, 1);
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_FLOAT_EQ(std::get<render::Layer::Click>(rings[0].kind).center.x, 800);
  EXPECT_FLOAT_EQ(std::get<render::Layer::Click>(rings[2].kind).center.x, 400);
}

}  // namespace
}  // namespace kr::session

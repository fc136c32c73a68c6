#include "session/motion_state.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/config/config.hpp"

namespace kr::session {
namespace {

constexpr double kCaptureWidth = 1920;
constexpr double kCaptureHeight = 1080;

project::Zoom zoom(std::string id, double start_ms, double end_ms, double level = 2,
                   std::string type = "follow-click-groups", bool disabled = false) {
  project::Zoom z;
  z.id = std::move(id);
  z.sourceStartMs = start_ms;
  z.sourceEndMs = end_ms;
  z.zoom = level;
  z.type = std::move(type);
  z.isDisabled = disabled;
  return z;
}

project::PackageFiles package_with(std::vector<project::Zoom> zooms) {
  project::PackageFiles package;
  package.project.config = project::default_config();
  package.project.config.output.paddingRatio01 = 0.1;
  package.project.config.output.aspectRatio = project::AspectRatio::automatic();
  package.project.scenes.emplace_back();
  package.project.scenes.front().zooms = std::move(zooms);
  return package;
}

// A pointer sweeping from the left to the right of the capture over 8 s.
engine::InputTimeline sweep() {
  engine::InputTimeline timeline;
  timeline.cursor_types = {"arrow"};
  for (int i = 0; i <= 80; ++i)
    timeline.mouse_points.push_back({.x = i * 24.0, .y = 540 + (i % 7) * 30.0, .time_ms = i * 100.0});
  return timeline;
}

// The 1920 x 1080 layout at padding 0.1; with `narrowed`, a second part
// from 5000 ms shows the left three quarters.
OutputLayout layout_of(const project::PackageFiles& package, bool narrowed = false) {
  std::vector<RecordedArea> areas;
  if (narrowed) areas = {{0, 0, 1, 1, 0}, {0, 0, 0.75, 1, 5000}};
  return session_output_size(package.project.config, 1920, 1080, areas);
}

std::vector<std::string> ids_of(const engine::ZoomPlan& plan) {
  std::vector<std::string> ids;
  for (const engine::ZoomPlanEntry& entry : plan.entries) ids.push_back(entry.zoom.id);
  return ids;
}

TEST(MotionState, KeepsUsableZoomsInStartOrder) {
  const project::PackageFiles package = package_with({
      zoom("late", 3000, 4000),
      zoom("disabled", 500, 900, 2, "follow-click-groups", true),
      zoom("empty", 2000, 2000),
      zoom("backwards", 2500, 2400),
      zoom("first-of-two", 1000, 1500),
      zoom("nan", std::numeric_limits<double>::quiet_NaN(), 1500),
      zoom("second-of-two", 1000, 1200, 3, "manual"),
      zoom("earliest", 200, 600),
  });
  const MotionState state = build_motion_state(package, kCaptureWidth, kCaptureHeight, sweep(), layout_of(package));
  EXPECT_EQ(ids_of(state.zoom_motion),
            (std::vector<std::string>{"earliest", "first-of-two", "second-of-two", "late"}));
  EXPECT_FALSE(state.zoom_motion.initialised);
}

TEST(MotionState, FollowPathsComeFromThePartAtTheZoomsStart) {
  const project::PackageFiles package = package_with({
      zoom("manual", 1000, 2000, 2, "manual"),
      zoom("level-half", 1000, 2000, 0.5),
      zoom("level-one", 1000, 2000, 1),
      zoom("level-two", 1000, 2000, 2),
      zoom("before-the-parts", -500, 2000, 2),
      zoom("narrow-part", 6000, 7000, 2),
  });
  const engine::InputTimeline timeline = sweep();
  const OutputLayout layout = layout_of(package, true);
  const MotionState state = build_motion_state(package, kCaptureWidth, kCaptureHeight, timeline, layout);
  ASSERT_EQ(state.zoom_motion.entries.size(), 6u);
  const auto path_of = [&](const std::string& id) {
    for (const auto& entry : state.zoom_motion.entries)
      if (entry.zoom.id == id) return entry.path;
    ADD_FAILURE() << "no zoom " << id;
    return engine::FollowPath{};
  };
  const auto expect_same = [](const engine::FollowPath& got, const engine::FollowPath& want, const char* what) {
    ASSERT_EQ(got.samples.size(), want.samples.size()) << what;
    EXPECT_EQ(got.start_ms, want.start_ms) << what;
    for (std::size_t i = 0; i < got.samples.size(); ++i) EXPECT_EQ(got.samples[i], want.samples[i]) << what << i;
  };
  const project::Rect whole{0, 0, kCaptureWidth, kCaptureHeight};

  EXPECT_TRUE(path_of("manual").samples.empty());
  // The frame (1777.78 x 1000) is 1.2 times the screen (1481.48 x 833.33):
  // at levels up to 1 all of it is visible; at level 2, 0.6 per axis.
  const auto visible_at_two = [](const ScreenLayout& part) {
    return project::Point{part.canvas.width / (2 * part.screen.width), part.canvas.height / (2 * part.screen.height)};
  };
  const project::Point wide = visible_at_two(layout.parts[0].layout);
  EXPECT_NEAR(wide.x, 0.6, 1e-12);
  EXPECT_NEAR(wide.y, 0.6, 1e-12);
  const engine::FollowPath level_one = engine::zoom_follow_path(timeline, 1000, 2000, whole, {1, 1});
  ASSERT_FALSE(level_one.samples.empty());
  expect_same(path_of("level-one"), level_one, "level 1");
  expect_same(path_of("level-half"), level_one, "level 0.5 counts as 1");
  expect_same(path_of("level-two"), engine::zoom_follow_path(timeline, 1000, 2000, whole, wide), "level 2");
  expect_same(path_of("before-the-parts"), engine::zoom_follow_path(timeline, -500, 2000, whole, wide),
              "an early start takes the first part");
  // From 5000 ms the left three quarters show, as a 1111.11-wide screen.
  const project::Rect narrow{0, 0, 0.75 * kCaptureWidth, kCaptureHeight};
  const project::Point narrow_visible = visible_at_two(layout.parts[1].layout);
  EXPECT_NEAR(narrow_visible.x, 0.8, 1e-12);
  expect_same(path_of("narrow-part"), engine::zoom_follow_path(timeline, 6000, 7000, narrow, narrow_visible),
              "the second part");
  EXPECT_NE(path_of("narrow-part").samples, engine::zoom_follow_path(timeline, 6000, 7000, whole, wide).samples);
}

TEST(MotionState, FollowPathsAreReusedWhileTheirZoomsStay) {
  project::PackageFiles package = package_with({zoom("a", 1000, 2000), zoom("b", 3000, 3500),
                                                zoom("same-as-a", 1000, 2000), zoom("m", 0, 500, 2, "manual")});
  const engine::InputTimeline timeline = sweep();
  const OutputLayout layout = layout_of(package);
  const MotionState plain = build_motion_state(package, kCaptureWidth, kCaptureHeight, timeline, layout);
  FollowPathCache cache;
  const MotionState cached = build_motion_state(package, kCaptureWidth, kCaptureHeight, timeline, layout, &cache);
  ASSERT_EQ(cached.zoom_motion.entries.size(), plain.zoom_motion.entries.size());
  for (std::size_t i = 0; i < plain.zoom_motion.entries.size(); ++i)
    EXPECT_EQ(cached.zoom_motion.entries[i].path.samples, plain.zoom_motion.entries[i].path.samples) << i;
  EXPECT_EQ(cache.paths.size(), 2u) << "one per distinct followed range";

  // A path found in the cache is taken as it is there.
  for (auto& [key, path] : cache.paths) path.start_ms = -7;
  package.project.scenes.front().zooms[1].sourceEndMs = 3600;
  const MotionState again = build_motion_state(package, kCaptureWidth, kCaptureHeight, timeline, layout, &cache);
  for (const engine::ZoomPlanEntry& entry : again.zoom_motion.entries) {
    if (entry.zoom.id == "m") continue;
    EXPECT_EQ(entry.path.start_ms, entry.zoom.id == "b" ? 3000 : -7) << entry.zoom.id;
  }
  EXPECT_EQ(cache.paths.size(), 2u) << "the path of the old range is dropped";

  // A new layout changes what the zooms see: every path is made again.
  package.project.config.output.paddingRatio01 = 0.3;
  const MotionState padded =
      build_motion_state(package, kCaptureWidth, kCaptureHeight, timeline, layout_of(package), &cache);
  for (const engine::ZoomPlanEntry& entry : padded.zoom_motion.entries) {
    if (entry.zoom.id == "m") continue;
    EXPECT_EQ(entry.path.start_ms, entry.zoom.sourceStartMs) << entry.zoom.id;
  }
}

TEST(MotionState, SpringsTakeTheConfiguration) {
  project::PackageFiles package = package_with({});
  package.project.config.animations.screenMovementSpring = {.stiffness = 200, .damping = 30, .mass = 2};
  package.project.config.animations.mouseMovementSpring.reset();
  package.project.config.zooms.startAnimationEarly = true;
  const OutputLayout layout = layout_of(package);
  const MotionState state = build_motion_state(package, kCaptureWidth, kCaptureHeight, {}, layout);

  const engine::ZoomPlan& plan = state.zoom_motion;
  EXPECT_EQ(plan.frame_area, layout.layout.area);
  EXPECT_EQ(plan.screen_width, layout.layout.screen.width);
  EXPECT_EQ(plan.screen_height, layout.layout.screen.height);
  EXPECT_TRUE(plan.start_animation_early);
  const project::Rect& screen = layout.layout.screen;
  const double at_rest[] = {screen.x, screen.y, screen.width, screen.height};
  const engine::SpringState* viewport[] = {&plan.x, &plan.y, &plan.width, &plan.height};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(viewport[i]->position, at_rest[i]);
    EXPECT_EQ(viewport[i]->target, at_rest[i]);
    EXPECT_EQ(viewport[i]->velocity, 0);
    EXPECT_EQ(viewport[i]->stiffness, 200);
    EXPECT_EQ(viewport[i]->damping, 30);
    EXPECT_EQ(viewport[i]->mass, 2);
    EXPECT_EQ(viewport[i]->precision, 0.002) << "a missing precision";
    EXPECT_EQ(viewport[i]->threshold, 0.002);
    EXPECT_TRUE(viewport[i]->clamp) << "a missing clamp";
  }

  // Without `mouseMovementSpring` the cursor is not smoothed: mass 0.
  const engine::CursorMotion& cursor = state.cursor_motion;
  for (const engine::SpringState* spring : {&cursor.x, &cursor.y, &cursor.press_scale}) {
    EXPECT_EQ(spring->mass, 0);
    EXPECT_EQ(spring->stiffness, 1);
    EXPECT_EQ(spring->damping, 1);
    EXPECT_EQ(spring->precision, 0.002);
    EXPECT_FALSE(spring->clamp);
  }
  EXPECT_EQ(cursor.x.position, 0);
  EXPECT_EQ(cursor.press_scale.position, 1);
  EXPECT_EQ(cursor.press_scale.target, 1);
  EXPECT_EQ(cursor.rotation.stiffness, 120);
  EXPECT_EQ(cursor.rotation.damping, 8);
  EXPECT_EQ(cursor.rotation.mass, 1);
  EXPECT_FALSE(cursor.rotation.clamp);
  EXPECT_EQ(cursor.rotation.threshold, 0.002);
  EXPECT_FALSE(cursor.initialised);

  package.project.config.animations.mouseMovementSpring =
      project::Spring{.stiffness = 170, .damping = 20, .mass = 1, .clamp = false, .precision = 0.01};
  const MotionState smoothed = build_motion_state(package, kCaptureWidth, kCaptureHeight, {}, layout);
  EXPECT_EQ(smoothed.cursor_motion.y.stiffness, 170);
  EXPECT_EQ(smoothed.cursor_motion.press_scale.mass, 1);
  EXPECT_EQ(smoothed.cursor_motion.x.precision, 0.01);
  EXPECT_EQ(smoothed.cursor_motion.x.threshold, 0.01);
  EXPECT_FALSE(smoothed.cursor_motion.x.clamp);
}

TEST(MotionState, CameraSpringParametersChangeWithoutMoving) {
  CameraSprings springs = new_camera_springs({.stiffness = 100, .damping = 10, .mass = 1});
  for (const engine::SpringState& spring : springs) {
    EXPECT_EQ(spring.position, 0);
    EXPECT_EQ(spring.threshold, 0.002);
    EXPECT_TRUE(spring.clamp);
  }
  springs[2].position = 40;
  springs[2].velocity = 3;
  springs[2].target = 50;
  springs[2].threshold = 0.1;
  set_camera_spring_parameters(springs, {.stiffness = 300, .damping = 5, .mass = 2, .clamp = false, .precision = 0.5});
  EXPECT_EQ(springs[2].position, 40);
  EXPECT_EQ(springs[2].velocity, 3);
  EXPECT_EQ(springs[2].target, 50);
  EXPECT_EQ(springs[2].threshold, 0.1);
  EXPECT_EQ(springs[2].stiffness, 300);
  EXPECT_EQ(springs[2].precision, 0.5);
  EXPECT_FALSE(springs[0].clamp);
}

}  // namespace
}  // namespace kr::session

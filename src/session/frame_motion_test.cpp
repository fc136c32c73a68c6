// The motion of the frame scene: where it starts at rest, how long it
// remembers, that a frame's zoomed view, cursor and camera box are the same
// however the frame is reached, and that it glides between its starts. On
// real packages around a generated recording (a click at 1000 ms, the
// pointer moving every 250 ms) with fake decoders, so that only the motion
// is at work.

#include "session/frame_motion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "project/config/config.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/frame_scene.hpp"
#include "session/package_test_support.hpp"
#include "session/session_test_support.hpp"

namespace kr::session {
namespace {

using namespace testing;

const kr::test::RecordingSpec kSpec{.session_ms = {12000}, .camera = true};
constexpr std::uint32_t kW = 640;
constexpr std::uint32_t kH = 360;

project::Slice card_slice(std::string id, double length_ms) {
  project::Slice slice = video_slice(std::move(id), 1000, 1000);
  slice.krCard = project::Card{length_ms, std::nullopt};
  return slice;
}

TEST(FrameMotion, StartsAtTheVideoAfterCardsAndAfterCuts) {
  struct Case {
    const char* what;
    std::vector<project::Slice> slices;
    std::vector<double> starts;
  };
  const Case cases[] = {
      {"one slice", {video_slice("a", 0, 2000)}, {0}},
      {"a seamless join", {video_slice("a", 0, 1000), video_slice("b", 1000.5, 2000)}, {0}},
      {"a cut", {video_slice("a", 0, 1000), video_slice("b", 1500, 2000)}, {0, 1000}},
      {"a slower slice after a cut", {video_slice("a", 0, 1000), video_slice("b", 0, 500, 2)}, {0, 1000}},
      {"a card between", {video_slice("a", 0, 1000), card_slice("c", 500), video_slice("b", 1000, 2000)},
       {0, 1500}},
      {"a card first", {card_slice("c", 300), video_slice("a", 0, 1000)}, {300}},
      {"no slice", {}, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(motion_starts(engine::timeline_segments(c.slices)), c.starts) << c.what;
}

TEST(FrameMotion, RemembersAsLongAsItsSlowestSpring) {
  EXPECT_EQ(spring_forgetting_rate(engine::snapping_spring()), std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(spring_forgetting_rate(engine::rotation_spring()), 4) << "swings: damping / (2 mass)";
  EXPECT_DOUBLE_EQ(spring_forgetting_rate(engine::spring_state({300, 40, 1, true, 0.002})), 10) << "the slower decay";
  EXPECT_EQ(spring_forgetting_rate(engine::spring_state({300, 0, 1, true, 0.002})), 0) << "never rests";

  const double tilt = std::log(1e8) / 4 * 1000;  // the tilt's spring is the slowest of the defaults
  const auto segments = [](double time_scale) {
    return engine::timeline_segments(std::vector{video_slice("a", 0, 1000), video_slice("b", 1000, 2000, time_scale)});
  };
  project::Config config = project::default_config();
  EXPECT_NEAR(motion_memory_ms(config, segments(1)), tilt, 1e-6);
  EXPECT_NEAR(motion_memory_ms(config, segments(0.5)), tilt, 1e-6) << "a faster slice forgets sooner";
  EXPECT_NEAR(motion_memory_ms(config, segments(1.5)), 1.5 * tilt, 1e-6) << "a slower one later";
  config.animations.mouseMovementSpring = project::Spring{125, 2, 1.5, true, 0.002};
  EXPECT_NEAR(motion_memory_ms(config, segments(1)), std::log(1e8) * 1.5 * 1000, 1e-6);
  config.animations.mouseMovementSpring->damping = 0;
  EXPECT_EQ(motion_memory_ms(config, segments(1)), kMotionMemoryMaxMs);
}

// A package whose cursor and view glide on springs: a zoom from 500 to
// 2500 ms of the recording, the camera in its bubble, the screen's
// parts as the recording gives them.
struct MotionPackage {
  SessionFolder folder;
  FakeDecoders decoders;
  std::optional<EditSession> session;

  explicit MotionPackage(std::vector<project::Slice> slices) {
    project::Project project = recording_project(kSpec);
    project.scenes.front().slices = std::move(slices);
    project.config.animations.mouseMovementSpring = project::Spring{170, 26, 1, true, 0.002};
    project::Zoom zoom;
    zoom.id = "zoom";
    zoom.type = "manual";
    zoom.zoom = 2;
    zoom.manualTargetPoint = project::Point{0.8, 0.3};
    zoom.sourceStartMs = 500;
    zoom.sourceEndMs = 2500;
    project.scenes.front().zooms = {zoom};
    auto opened = open_package(write_package(folder / "Take.kestrova", kSpec, project), render::testing::test_gpu());
    EXPECT_TRUE(opened) << opened.error().chain();
    if (!opened) return;
    session.emplace(std::move(*opened));
    session->screen.open_reader = decoders.factory();
    if (session->camera) session->camera->open_reader = decoders.factory();
  }
};

// What the motion decides in a frame: the screen's rectangle, the cursor's
// and the camera's.
struct Moved {
  project::Rect screen;
  std::optional<render::Rect> cursor;
  std::optional<render::Rect> camera;
};

Moved frame_at(EditSession& session, double t) {
  auto scene = build_frame_scene(session, t, kW, kH);
  EXPECT_TRUE(scene) << t << ": " << scene.error().chain();
  Moved moved{session.frame_state.screen_rect, std::nullopt, std::nullopt};
  if (!scene) return moved;
  for (const render::Layer& layer : scene->layers) {
    if (const auto* cursor = std::get_if<render::Layer::Cursor>(&layer.kind); cursor && !moved.cursor)
      moved.cursor = cursor->rect;
    if (const auto* camera = std::get_if<render::Layer::Camera>(&layer.kind)) moved.camera = camera->rect;
  }
  return moved;
}

void expect_same(const Moved& a, const Moved& b, const std::string& what) {
  EXPECT_EQ(a.screen, b.screen) << what;
  EXPECT_EQ(a.cursor, b.cursor) << what;
  EXPECT_EQ(a.camera, b.camera) << what;
}

TEST(FrameMotion, AFrameIsTheSameHoweverItIsReached) {
  // Output 0..11000 plays 0..11000, then a cut to 11500..12000 at half speed.
  const std::vector<project::Slice> slices = {video_slice("a", 0, 11000), video_slice("b", 11500, 12000, 2)};
  // Zooming in, zoomed, zooming out, far from the start on both sides of
  // where the motion moves to its next window, after the cut, and between
  // grid points.
  const double window = std::ceil(std::log(1e8) / 4 * 60) * 1000 / 60;
  const std::vector<double> times = {250,        633.3,  1100, 1990, 2550, 2700, 2 * window - 1,
                                     2 * window, 10990.5, 11010, 11333.33, 11900.5};

  MotionPackage played(slices);
  ASSERT_TRUE(played.session);
  ASSERT_TRUE(played.session->camera);
  std::vector<Moved> reference;
  std::size_t next = 0;
  for (double t = 0; next < times.size(); t += 1000.0 / 60) {
    if (t + 1000.0 / 60 > times[next]) {
      reference.push_back(frame_at(*played.session, times[next++]));
    } else {
      frame_at(*played.session, t);
    }
  }
  ASSERT_TRUE(reference.front().cursor && reference.front().camera);
  EXPECT_NE(played.session->motion_cache.last->anchor, 0) << "the later times are stepped from a window";

  // Forward and back on one session, at 24 frames a second from 0 on
  // another, and on a session whose kept motion an edit made stale.
  MotionPackage sought(slices);
  ASSERT_TRUE(sought.session);
  for (std::size_t i = 0; i < times.size(); ++i)
    expect_same(frame_at(*sought.session, times[i]), reference[i], "forward to " + std::to_string(times[i]));
  for (std::size_t i = times.size(); i-- > 0;)
    expect_same(frame_at(*sought.session, times[i]), reference[i], "back to " + std::to_string(times[i]));

  MotionPackage other_rate(slices);
  ASSERT_TRUE(other_rate.session);
  for (double t = 0; t < 1100; t += 1000.0 / 24) frame_at(*other_rate.session, t);
  expect_same(frame_at(*other_rate.session, 1100), reference[2], "after frames at 24 per second");

  // A cache that keeps few moments lets the farthest go and still gives
  // the same frames, played through and sought back.
  MotionPackage forgetful(slices);
  ASSERT_TRUE(forgetful.session);
  forgetful.session->motion_cache.kept_limit = 3;
  for (double t = 0; t < 12000; t += 1000.0 / 60) {
    frame_at(*forgetful.session, t);
    ASSERT_LE(forgetful.session->motion_cache.kept.size(), 3u) << t;
  }
  for (std::size_t i = times.size(); i-- > 0;)
    expect_same(frame_at(*forgetful.session, times[i]), reference[i], "kept few, back to " + std::to_string(times[i]));

  ASSERT_TRUE(session_refresh(*sought.session));
  for (std::size_t i : {7u, 1u})
    expect_same(frame_at(*sought.session, times[i]), reference[i], "after an edit at " + std::to_string(times[i]));
}

TEST(FrameMotion, WindowsMoveNothingByMoreThanAThousandthOfAPixel) {
  const std::vector<project::Slice> slices = {video_slice("a", 0, 12000)};
  MotionPackage windowed(slices);
  MotionPackage whole(slices);  // stepped from the start of the video every time
  ASSERT_TRUE(windowed.session && whole.session);
  frame_at(*whole.session, 0);
  whole.session->motion_cache.window_steps = std::int64_t{1} << 40;
  double worst = 0;
  for (double t = 0; t < 12000; t += 250) {
    const Moved a = frame_at(*windowed.session, t), b = frame_at(*whole.session, t);
    ASSERT_TRUE(a.camera && b.camera) << t;
    ASSERT_EQ(a.cursor.has_value(), b.cursor.has_value()) << t;  // typing hides it
    const render::Rect no_cursor;
    const render::Rect &ca = a.cursor.value_or(no_cursor), &cb = b.cursor.value_or(no_cursor);
    for (const auto& [p, q] : {std::pair{a.screen.x, b.screen.x}, {a.screen.width, b.screen.width}, {ca.x, cb.x},
                               {ca.y, cb.y}, {a.camera->x, b.camera->x}, {a.camera->w, b.camera->w}})
      worst = std::max(worst, std::abs(p - q));
  }
  EXPECT_GT(windowed.session->motion_cache.last->anchor, 4000) << "stepped from a later window";
  EXPECT_EQ(whole.session->motion_cache.last->anchor, 0);
  std::printf("largest difference: %.3g px\n", worst);
  EXPECT_LT(worst, 1e-3);
}

TEST(FrameMotion, TheViewGlidesBetweenStartsAndRestsAtAStart) {
  const std::vector<project::Slice> slices = {video_slice("a", 0, 1500), video_slice("b", 2000, 12000)};
  MotionPackage package(slices);
  ASSERT_TRUE(package.session);
  EditSession& session = *package.session;
  const project::Rect rest = frame_at(session, 100).screen;
  EXPECT_NEAR(frame_at(session, 1400).screen.width, 2 * rest.width, 0.5) << "nearly settled on the zoom";

  // Sought to directly, 60 ms into the zoom the view is on its way.
  MotionPackage fresh(slices);
  ASSERT_TRUE(fresh.session);
  const project::Rect gliding = frame_at(*fresh.session, 560).screen;
  EXPECT_GT(gliding.width, rest.width + 1);
  EXPECT_LT(gliding.width, 2 * rest.width - 1);

  // The cut at output 1500 starts the motion at rest: on the zoom's view at
  // 2000 ms of the recording, the cursor's motion started there.
  EXPECT_DOUBLE_EQ(frame_at(session, 1500).screen.width, 2 * rest.width) << "no glide across the cut";
  EXPECT_EQ(session.cursor_motion.start_ms, 2000);
}

}  // namespace
}  // namespace kr::session

#include "session/face_tracker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "session/session_test_support.hpp"
#include "vision/vision_test_support.hpp"

namespace kr::session {
namespace {

using project::Rect;

constexpr Rect kWhole{0, 0, 1, 1};
constexpr double kWide = 16.0 / 9.0;

void expect_rect_near(const Rect& actual, const Rect& expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.width, expected.width, tolerance) << what;
  EXPECT_NEAR(actual.height, expected.height, tolerance) << what;
}

// A detector that counts its runs and reports the boxes it is given.
struct CountingFinder {
  int runs = 0;
  std::vector<vision::FaceBox> boxes;

  FaceTracker tracker() {
    return face_tracker_with(vision::FaceDetector([this](const vision::GreyImage&) {
      ++runs;
      return boxes;
    }));
  }
};

TEST(FaceTracker, DetectsAtMostOncePer200MsOfCameraTimeEitherWay) {
  CountingFinder finder;
  FaceTracker tracker = finder.tracker();
  const std::vector<std::uint8_t> frame(8 * 8 * 4);
  struct Step {
    double pts;
    bool detects;
  };
  const Step steps[] = {{0, true},    {150, false}, {199.9999, false}, {200, true},
                        {300, false}, {400, true},  {150, true},       {150, false}};
  for (const Step& step : steps) {
    const int before = finder.runs;
    face_tracker_observe(tracker, frame, 8, 8, false, step.pts, step.pts);
    EXPECT_EQ(finder.runs - before, step.detects ? 1 : 0) << "pts " << step.pts;
  }
}

TEST(FaceTracker, AnUnusableFrameStillStartsTheWait) {
  CountingFinder finder;
  FaceTracker tracker = finder.tracker();
  const std::vector<std::uint8_t> frame(8 * 8 * 4);
  face_tracker_observe(tracker, {}, 0, 0, false, 0, 0);
  EXPECT_EQ(tracker.last_detect_pts, 0.0);
  face_tracker_observe(tracker, frame, 8, 8, false, 150, 150);
  EXPECT_EQ(finder.runs, 0);
  face_tracker_observe(tracker, frame, 8, 8, false, 200, 200);
  EXPECT_EQ(finder.runs, 1);
}

TEST(FaceTracker, AFoundFaceReplacesTheStoredOneAndNoFaceKeepsIt) {
  CountingFinder finder;
  FaceTracker tracker = finder.tracker();
  const std::vector<std::uint8_t> frame(100 * 50 * 4);
  finder.boxes = {{10, 5, 20, 10, 4}};
  face_tracker_observe(tracker, frame, 100, 50, false, 1000, 7000);
  ASSERT_TRUE(tracker.face);
  EXPECT_EQ(tracker.face->face, (vision::Face{0.1, 0.1, 0.2, 0.2, 4}));
  EXPECT_EQ(tracker.face->face_source_ms, 7000);

  finder.boxes.clear();
  face_tracker_observe(tracker, frame, 100, 50, false, 1200, 7200);
  EXPECT_EQ(finder.runs, 2);
  ASSERT_TRUE(tracker.face);
  EXPECT_EQ(tracker.face->face_source_ms, 7000);
}

TEST(FaceTracker, BaseWindowTrimsTheCropToTheDestinationShape) {
  expect_rect_near(base_crop_window(kWhole, 1, kWide), {0.21875, 0, 0.5625, 1}, 1e-12, "square box, wide camera");
  expect_rect_near(base_crop_window(kWhole, kWide, 1), {0, 0.21875, 1, 0.5625}, 1e-12, "wide box, square camera");
  const double ca = kWide * 0.4 / 0.8;  // the crop's own aspect in pixels, below the box's 1
  expect_rect_near(base_crop_window({0.2, 0.1, 0.4, 0.8}, 1, kWide), {0.2, 0.1 + (0.8 - 0.8 * ca) / 2, 0.4, 0.8 * ca},
                   1e-12, "crop narrower than the box");
  expect_rect_near(base_crop_window({0.1, 0.2, 0.3, 0.4}, 0, kWide), {0.1, 0.2, 0.3, 0.4}, 0, "no box aspect");
  expect_rect_near(base_crop_window({0.1, 0.2, 0.3, 0.4}, 1, 0), {0.1, 0.2, 0.3, 0.4}, 0, "no camera aspect");
}

// One call on a tracker that holds `face` (found at source time 1000) and,
// when given, a previous target.
struct WindowCase {
  std::string what;
  std::optional<vision::Face> face;
  std::optional<Rect> last_target;
  double t;
  Rect crop;
  double dst_aspect;
  double tex_aspect;
  double zoom;
  Rect target;
};

TEST(FaceTracker, WindowTable) {
  const vision::Face example{0.45, 0.3, 0.1, 0.18, 5};
  const Rect example_window{0.3734375, 0.183, 0.253125, 0.45};
  const Rect base{0.21875, 0, 0.5625, 1};
  // The example's face moved across by 5 % and by just over 8 % of the
  // target's width (exactly 8 % is a tie in floating point), its height 10 %
  // larger.
  const auto moved = [&](double share) {
    vision::Face f = example;
    f.height *= 1.1;
    f.y -= (f.height - example.height) / 2;
    f.x += share * example_window.width;
    return f;
  };
  const vision::Face far_moved = moved(0.081);
  const double far_h = far_moved.height / 0.4;
  const Rect far_window{far_moved.x + 0.05 - 0.5 * far_h * 0.5625, 0.39 - 0.46 * far_h, far_h * 0.5625, far_h};

  // clang-format off
  const std::vector<WindowCase> cases = {
      {"the example", example, {}, 1000, kWhole, 1, kWide, 1, example_window},
      {"no face: the base window", {}, {}, 1000, kWhole, 1, kWide, 1, base},
      {"fresh 2500 ms after", example, {}, 3500, kWhole, 1, kWide, 1, example_window},
      {"fresh 2500 ms before", example, {}, -1500, kWhole, 1, kWide, 1, example_window},
      {"stale after 2500 ms", example, {}, 3500.001, kWhole, 1, kWide, 1, base},
      {"moved 5 %: keeps the target", moved(0.05), example_window, 1000, kWhole, 1, kWide, 1, example_window},
      {"moved 8 %: takes the new one", far_moved, example_window, 1000, kWhole, 1, kWide, 1, far_window},
      {"resized 20 %: takes the new one", vision::Face{0.45, 0.282, 0.1, 0.216, 5}, example_window, 1000, kWhole,
       1, kWide, 1, {0.5 - 0.5 * 0.54 * 0.5625, 0.39 - 0.46 * 0.54, 0.54 * 0.5625, 0.54}},
      {"zoom 0: as tall as the crop", example, {}, 1000, kWhole, 1, kWide, 0, {0.5 - 0.28125, 0, 0.5625, 1}},
      {"zoom below 0 counts as 0.05", vision::Face{0.45, 0.3, 0.1, 0.01, 5}, {}, 1000, kWhole, 1, kWide, -3,
       {0.5 - 0.5 * 0.5 * 0.5625, 0.305 - 0.46 * 0.5, 0.5 * 0.5625, 0.5}},
      {"zoom 2 frames tighter", vision::Face{0.45, 0.3, 0.1, 0.3, 5}, {}, 1000, kWhole, 1, kWide, 2,
       {0.5 - 0.5 * 0.375 * 0.5625, 0.45 - 0.46 * 0.375, 0.375 * 0.5625, 0.375}},
      {"never below 30 % of the crop", vision::Face{0.45, 0.3, 0.05, 0.04, 5}, {}, 1000, kWhole, 1, kWide, 1,
       {0.475 - 0.5 * 0.3 * 0.5625, 0.32 - 0.46 * 0.3, 0.3 * 0.5625, 0.3}},
      {"right edge of the crop", vision::Face{0.85, 0.4, 0.08, 0.16, 5}, {}, 1000, {0.1, 0.1, 0.8, 0.8}, 1, kWide,
       1, {0.9 - 0.4 * 0.5625, 0.48 - 0.46 * 0.4, 0.4 * 0.5625, 0.4}},
      {"top edge of the crop", vision::Face{0.4, 0.1, 0.1, 0.2, 5}, {}, 1000, {0.2, 0.2, 0.6, 0.6}, 1, kWide, 1,
       {0.45 - 0.5 * 0.5 * 0.5625, 0.2, 0.5 * 0.5625, 0.5}},
      {"window wider than the crop", vision::Face{0.45, 0.4, 0.1, 0.2, 5}, {}, 1000, kWhole, kWide, 9.0 / 16.0, 1,
       {0, 0.5 - 0.46 * (81.0 / 256.0), 1, 81.0 / 256.0}},
  };
  // clang-format on
  for (const WindowCase& c : cases) {
    FaceTracker tracker = face_tracker_with(kr::fail_with("no detector in this test"));
    if (c.face) tracker.face = TrackedFace{*c.face, 1000};
    tracker.last_target = c.last_target;
    const Rect window = face_tracker_window(tracker, c.t, 16, true, c.crop, c.dst_aspect, c.tex_aspect, c.zoom);
    ASSERT_TRUE(tracker.last_target) << c.what;
    expect_rect_near(*tracker.last_target, c.target, 1e-12, c.what + " (target)");
    expect_rect_near(window, c.target, 1e-12, c.what + " (window)");
  }
}

TEST(FaceTracker, TheWindowGlidesToANewTargetAndStaysInsideTheCrop) {
  FaceTracker tracker = face_tracker_with(kr::fail_with("no detector in this test"));
  tracker.face = TrackedFace{{0.45, 0.3, 0.1, 0.18, 5}, 0};
  const Rect first = face_tracker_window(tracker, 0, 16, false, kWhole, 1, kWide, 1);
  expect_rect_near(first, {0.3734375, 0.183, 0.253125, 0.45}, 1e-12, "first call lands on the target");

  tracker.face = TrackedFace{{0.85, 0.5, 0.1, 0.18, 5}, 100};
  const Rect goal{1 - 0.253125, 0.59 - 0.46 * 0.45, 0.253125, 0.45};
  Rect window = first;
  double last_x = first.x;
  for (int frame = 1; frame <= 120; ++frame) {
    window = face_tracker_window(tracker, 100 + frame * 1000.0 / 60, 1000.0 / 60, false, kWhole, 1, kWide, 1);
    EXPECT_GE(window.x, last_x - 1e-9) << "frame " << frame;  // no overshoot back and forth
    EXPECT_LE(window.x + window.width, 1 + 1e-12) << "frame " << frame;
    if (frame == 1) {
      EXPECT_LT(window.x, goal.x - 0.1);  // eases, does not jump
    }
    last_x = window.x;
  }
  expect_rect_near(window, goal, 1e-3, "after two seconds");

  // Reset puts the window straight on the target again.
  tracker.face = TrackedFace{{0.45, 0.3, 0.1, 0.18, 5}, 2100};
  expect_rect_near(face_tracker_window(tracker, 2100, 16, true, kWhole, 1, kWide, 1), first, 1e-12, "after reset");
}

TEST(FaceTracker, WithoutADetectorTheWindowIsTheBaseWindowFromTheFirstCall) {
  testing::CapturedLog captured("kr_session::face");
  FaceTracker tracker = face_tracker_with(kr::fail_with("The face model is broken."));
  EXPECT_TRUE(captured.has("face detector unavailable: The face model is broken."));
  EXPECT_FALSE(tracker.detector);

  const render::RgbaImage portrait = vision::testing::load_astronaut();
  const Rect crop{0.05, 0.1, 0.9, 0.8};
  const Rect base = base_crop_window(crop, 1, 1);
  for (int frame = 0; frame < 30; ++frame) {
    face_tracker_observe(tracker, portrait.pixels, portrait.width, portrait.height, false, frame * 33.3, frame * 33.3);
    EXPECT_EQ(face_tracker_window(tracker, frame * 33.3, 33.3, false, crop, 1, 1, 1), base) << "frame " << frame;
  }
  EXPECT_FALSE(tracker.last_detect_pts);
  EXPECT_FALSE(tracker.face);
}

// A camera frame of 1280 × 720 with the portrait scaled by `scale` and its
// top-left corner at (left, top).
render::RgbaImage camera_frame(const render::RgbaImage& portrait, double scale, double left, double top) {
  return vision::testing::place(portrait, 1280, 720, scale, left, top);
}

// The labelled face of the portrait placed that way, in fractions of the frame.
vision::testing::PixelBox placed_face(double scale, double left, double top) {
  const auto& f = vision::testing::kAstronautFace;
  return {(left + f.x * scale) / 1280, (top + f.y * scale) / 720, f.width * scale / 1280, f.height * scale / 720};
}

bool contains_centre(const Rect& window, const vision::testing::PixelBox& face) {
  const double cx = face.x + face.width / 2, cy = face.y + face.height / 2;
  return cx > window.x && cx < window.x + window.width && cy > window.y && cy < window.y + window.height;
}

void draw_window(render::RgbaImage& frame, const Rect& w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  vision::testing::draw_box(
      frame, {w.x * frame.width, w.y * frame.height, w.width * frame.width, w.height * frame.height}, r, g, b);
}

TEST(FaceTracker, FollowsARealFaceToItsNewPlace) {
  testing::CapturedLog captured("kr_session::face");
  FaceTracker tracker = face_tracker_new();
  ASSERT_TRUE(tracker.detector);
  const render::RgbaImage portrait = vision::testing::load_astronaut();
  const double tex = 1280.0 / 720.0;

  // The portrait at the left of the frame, then scaled down and moved right.
  render::RgbaImage before = camera_frame(portrait, 2.0, 40, 0);
  render::RgbaImage after = camera_frame(portrait, 1.6, 700, 150);
  const auto before_face = placed_face(2.0, 40, 0);
  const auto after_face = placed_face(1.6, 700, 150);

  face_tracker_observe(tracker, before.pixels, 1280, 720, false, 0, 0);
  ASSERT_TRUE(tracker.face);
  EXPECT_TRUE(captured.has("face detection pts_ms=0"));
  const Rect first = face_tracker_window(tracker, 0, 0, true, kWhole, 1, tex, 1);
  EXPECT_TRUE(captured.has("face window fresh=("));
  EXPECT_TRUE(contains_centre(first, before_face));
  EXPECT_NEAR(first.height, before_face.height / 0.4, 0.2 * first.height);  // the face fills about 40 %

  std::vector<Rect> path;
  for (int frame = 1; frame <= 150; ++frame) {
    const double t = frame * 1000.0 / 60;
    face_tracker_observe(tracker, after.pixels, 1280, 720, false, t, t);
    path.push_back(face_tracker_window(tracker, t, 1000.0 / 60, false, kWhole, 1, tex, 1));
  }
  ASSERT_TRUE(tracker.face);
  EXPECT_GE(tracker.face->face_source_ms, 200);
  const Rect& last = path.back();
  EXPECT_TRUE(contains_centre(last, after_face));
  EXPECT_LT(last.height, first.height);  // the smaller face is framed by a lower window
  // Detection runs again at frame 12 (200 ms); eight frames later the window
  // is on its way.
  EXPECT_LT(path[19].x, last.x - 0.05);
  EXPECT_GT(path[19].x, first.x + 0.02);
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_GE(path[i].x, path[i - 1].x - 1e-9) << "frame " << i;

  draw_window(before, first, 0, 255, 0);
  vision::testing::write_picture("tracker-before.png", before);
  draw_window(after, path[19], 255, 200, 0);
  draw_window(after, last, 0, 255, 0);
  vision::testing::write_picture("tracker-after.png", after);
}

}  // namespace
}  // namespace kr::session

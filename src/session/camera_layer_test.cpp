// The camera's box and panel geometry, its springs, corner radius, grain
// seed and look-up table cache, the layer a frame gets, and the warnings of
// a failing camera decoder.

#include "session/camera_layer.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/testing/temp_folder.hpp"
#include "project/config/config.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/session_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using project::Rect;
using render::testing::test_gpu;
using testing::CapturedLog;

// A frame whose screen is 400 x 200 units (so base = 100 at size ratio 1)
// inside an area of 800 x 600.
ScreenLayout frame_layout() {
  ScreenLayout layout;
  layout.canvas = {0, 0, 1000, 1000};
  layout.area = {100, 100, 800, 600};
  layout.screen = {300, 300, 400, 200};
  layout.screen_aspect = 2;
  return layout;
}

CameraPlacement floating(double size_ratio, double aspect = 1, double padding = 0, project::Point at = {0, 0},
                         double zoomed_scale = 1) {
  CameraPlacement placement;
  placement.kind = CameraPlacementKind::Floating;
  placement.size_ratio = size_ratio;
  placement.padding_ratio = padding;
  placement.aspect_ratio = aspect;
  placement.zoomed_scale = zoomed_scale;
  placement.position01 = at;
  placement.screen_placement = frame_layout();
  return placement;
}

void expect_rect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.width, want.width, 1e-9) << what;
  EXPECT_NEAR(got.height, want.height, 1e-9) << what;
}

TEST(CameraGeometry, BoxesAndPanels) {
  const Rect screen = frame_layout().screen;
  struct Case {
    const char* what;
    CameraPlacement placement;
    bool zoomed;
    Rect want;
  };
  const Case cases[] = {
      {"size ratio 0.01 counts as 0.05", floating(0.01), false, {300, 300, 5, 5}},
      {"size ratio 0.05", floating(0.05), false, {300, 300, 5, 5}},
      {"size ratio 3 counts as 1", floating(3), false, {300, 300, 100, 100}},
      {"aspect 16/9 widens", floating(1, 16.0 / 9), false, {300, 300, 1600.0 / 9, 100}},
      {"aspect 0.5 heightens", floating(1, 0.5), false, {300, 300, 100, 200}},
      {"padding 0.5 keeps 20 units from the top left", floating(1, 1, 0.5), false, {320, 320, 100, 100}},
      {"and from the bottom right", floating(1, 1, 0.5, {1, 1}), false, {580, 380, 100, 100}},
      {"zoomed scale 5 grows by 2 only", floating(1, 1, 0, {0, 0}, 5), true, {300, 300, 200, 200}},
      {"zoomed scale unused while not zoomed", floating(1, 1, 0, {0, 0}, 5), false, {300, 300, 100, 100}},
  };
  for (const Case& c : cases) {
    const auto got = camera_target_rect(c.placement, screen, c.zoomed);
    ASSERT_TRUE(got) << c.what;
    expect_rect(*got, c.want, c.what);
  }

  // Zoomed in, the screen overflows the area: the box stays in what is
  // visible of both.
  const auto clipped = camera_target_rect(floating(1, 1, 0.5, {1, 1}), {-200, -100, 1600, 800}, false);
  ASSERT_TRUE(clipped);
  expect_rect(*clipped, {100 + 800 - 20 - 100, 100 + 600 - 20 - 100, 100, 100}, "inside the area");

  project::LayoutConfig layout = project::default_config().defaultLayout;
  layout.type = "split-screen";
  const CameraPlacement split = camera_layout_placement(layout, frame_layout(), 1);
  ASSERT_EQ(split.kind, CameraPlacementKind::Panel);
  expect_rect(*camera_target_rect(split, screen, true), split.camera_rect, "split screen");
  layout.type = "fullscreen-camera";
  const CameraPlacement full = camera_layout_placement(layout, frame_layout(), 1);
  expect_rect(*camera_target_rect(full, screen, false), frame_layout().canvas, "full-screen camera");
  layout.type = "screen-only";
  EXPECT_FALSE(camera_target_rect(camera_layout_placement(layout, frame_layout(), 1), screen, false));

  // Corners: a ratio of 0.8 is half the smaller side (a circle when square);
  // a camera filling its area or the frame has none.
  EXPECT_FLOAT_EQ(camera_corner_radius(floating(1), 0.8, 120, 120), 60);
  EXPECT_FLOAT_EQ(camera_corner_radius(floating(1), 0.2, 200, 100), 20);
  EXPECT_FLOAT_EQ(camera_corner_radius(split, 0.2, 200, 100), 20);
  EXPECT_FALSE(camera_fills_area(split));
  EXPECT_TRUE(camera_fills_area(full));
  EXPECT_FLOAT_EQ(camera_corner_radius(full, 0.3, 1000, 1000), 0);
  CameraPlacement area_panel = split;
  area_panel.camera_rect = area_panel.screen_placement.area;
  EXPECT_TRUE(camera_fills_area(area_panel));
}

TEST(CameraGeometry, SpringsSnapThenGlide) {
  CameraSprings springs = new_camera_springs({170, 26, 1, std::nullopt, std::nullopt});
  bool primed = false;
  expect_rect(camera_spring_rect(springs, primed, {10, 20, 100, 100}, 16, false), {10, 20, 100, 100}, "first snaps");
  EXPECT_TRUE(primed);
  const Rect moving = camera_spring_rect(springs, primed, {110, 20, 100, 100}, 16, false);
  EXPECT_GT(moving.x, 10);
  EXPECT_LT(moving.x, 110);
  expect_rect(camera_spring_rect(springs, primed, {500, 20, 100, 100}, 16, true), {500, 20, 100, 100}, "reset");
}

TEST(CameraGeometry, GrainSeedSteps30TimesASecondAndRepeats) {
  EXPECT_EQ(camera_grain_seed(0), 0.0f);
  EXPECT_EQ(camera_grain_seed(33), 0.0f);
  EXPECT_EQ(camera_grain_seed(34), 1.0f);
  EXPECT_EQ(camera_grain_seed(1000), 29.0f) << "1000 / 33.333333333333336 lies just below 30";
  EXPECT_EQ(camera_grain_seed(1001), 30.0f);
  EXPECT_EQ(camera_grain_seed(997 * 33.333333333333336 + 1), 0.0f);
  EXPECT_EQ(camera_grain_seed(998 * 33.333333333333336 + 1), 1.0f);
}

constexpr const char* kIdentityCube =
    "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(CameraLut, CachedByNameFailuresLoggedOnce) {
  kr::test::TempFolder folder;
  const fs::path package = folder.path() / "Take.kestrova";
  write_text(package / "assets" / "warm.cube", kIdentityCube);
  write_text(package / "assets" / "bad.cube", "LUT_3D_SIZE 2\n0 0 0\n");
  fs::create_directories(package / "assets" / "folder.cube");
  write_text(folder.path() / "roots" / "luts" / "cool.cube", kIdentityCube);
  AssetRoots roots;
  roots.roots = {folder.path() / "roots"};
  std::optional<LutCacheEntry> cache;
  CapturedLog log("kr_session");
  const auto lut = [&](std::optional<std::string> name) {
    return camera_lut(cache, name, package, roots, test_gpu());
  };

  EXPECT_EQ(lut(std::nullopt), nullptr);
  EXPECT_EQ(lut("   "), nullptr);
  EXPECT_FALSE(cache);
  EXPECT_TRUE(log.lines().empty());

  // The package's file by the name's last part, then the asset roots'.
  const render::LutTextureRef warm = lut(" some/where/warm.cube ");
  ASSERT_NE(warm, nullptr);
  EXPECT_EQ(warm->size(), 2u);
  EXPECT_EQ(lut("some/where/warm.cube"), warm);
  EXPECT_NE(lut("cool"), nullptr);

  EXPECT_EQ(lut("bad.cube"), nullptr);
  EXPECT_EQ(lut("bad.cube"), nullptr);
  EXPECT_EQ(log.count("camera LUT bad.cube: parsing"), 1);
  EXPECT_EQ(lut("folder.cube"), nullptr);
  EXPECT_EQ(log.count("camera LUT folder.cube not found"), 1);
  EXPECT_EQ(lut("bad.cube"), nullptr);
  EXPECT_EQ(log.count("camera LUT bad.cube: parsing"), 2);
  EXPECT_EQ(log.lines().size(), 3u);
}

class CameraLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.gpu = test_gpu();
    session_.package.project.config = project::default_config();
    session_.package.path = folder_.path() / "Take.kestrova";
    auto camera = new_media_source(test_gpu(), folder_.path() / "camera.mp4", "camera");
    ASSERT_TRUE(camera) << camera.error().chain();
    session_.camera.emplace(std::move(*camera));
  }

  CameraFrame frame(CameraPlacement placement) const {
    CameraFrame f;
    f.box = camera_target_rect(placement, frame_layout().screen, false);
    f.placement = std::move(placement);
    f.k = 1.08;
    f.source_ms = 1000;
    f.shadow = render::LayerShadow{{0, 0, 0, 1}, {0, 4}, 10, 0.5f, 0};
    return f;
  }

  kr::test::TempFolder folder_;
  EditSession session_;
};

TEST_F(CameraLayerTest, ABubbleInPixelsWithItsShadowGradeAndCrop) {
  session_.package.project.config.styles.cameraBorderRadiusRatio01 = 0.8;
  auto layer = camera_layer(session_, frame(floating(1, 1, 0.5, {1, 1})));
  ASSERT_TRUE(layer);
  EXPECT_NEAR(layer->rect.x, 580 * 1.08, 1e-9);
  EXPECT_NEAR(layer->rect.w, 108, 1e-9);
  EXPECT_FLOAT_EQ(layer->radius, 54);
  EXPECT_TRUE(layer->shadow);
  EXPECT_FALSE(layer->grade) << "the default grade is neutral";
  EXPECT_EQ(layer->texture, session_.camera->texture);
  EXPECT_EQ(layer->uv, render::kFullTexture) << "a square placeholder in a square box";

  session_.package.project.config.camera.grain = 0.4;
  session_.package.project.config.camera.mirror = true;
  CameraFrame later = frame(floating(1, 2));
  later.source_ms = 1500;
  later.reset = true;
  layer = camera_layer(session_, later);
  ASSERT_TRUE(layer && layer->grade);
  EXPECT_FLOAT_EQ(layer->grade->grain, 0.4f);
  EXPECT_FLOAT_EQ(layer->grade->grain_seed, 45);
  EXPECT_FLOAT_EQ(layer->grade->lut_mix, 0) << "no table";
  EXPECT_TRUE(layer->mirror);
  // A wide box shows the middle band of the square picture.
  EXPECT_NEAR(layer->uv.y, 0.25, 1e-9);
  EXPECT_NEAR(layer->uv.h, 0.5, 1e-9);

  CameraFrame hidden = frame(floating(1));
  hidden.box.reset();
  EXPECT_FALSE(camera_layer(session_, hidden));
}

TEST_F(CameraLayerTest, AFullScreenCameraHasNoCornersOrShadow) {
  project::LayoutConfig layout = project::default_config().defaultLayout;
  layout.type = "fullscreen-camera";
  auto layer = camera_layer(session_, frame(camera_layout_placement(layout, frame_layout(), 1)));
  ASSERT_TRUE(layer);
  EXPECT_FALSE(layer->shadow);
  EXPECT_EQ(layer->radius, 0);
  EXPECT_NEAR(layer->rect.h, 1080, 1e-9);
}

TEST_F(CameraLayerTest, AFailingDecoderWarnsAtRealAttemptsOnly) {
  testing::FakeDecoders decoders;
  decoders.start_error = media::MediaError::ffmpeg_failed("exit code: 1", "no such device");
  session_.camera->open_reader = decoders.factory();
  session_.sources.camera_offset_ms = 40;
  CapturedLog log("kr_session");
  for (int frame = 0; frame < 5; ++frame) decode_camera_frame(session_, 100 + frame * 16.7);
  EXPECT_EQ(decoders.starts, 1);
  EXPECT_EQ(log.count("camera decode failed at 140 ms: "), 1);
  EXPECT_EQ(log.lines().size(), 1u);
  // The layer still draws, with the last texture.
  EXPECT_TRUE(camera_layer(session_, frame(floating(1))));
}

}  // namespace
}  // namespace kr::session

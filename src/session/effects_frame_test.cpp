// A zoomed frame with everything drawn over the screen, by the real
// compositor on the headless GPU: the enlarged screen, a blur mask and a
// highlight mask, an overlay's backdrop dimming, click rings, the camera
// bubble through its look-up table, and the cursor at its mapped point. The
// frame is written as a PNG for a person to look at.

#include <gtest/gtest.h>

#include <fstream>

#include "core/testing/temp_folder.hpp"
#include "project/config/config.hpp"
#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/camera_layer.hpp"
#include "session/cursor_layers.hpp"
#include "session/layer_test_support.hpp"
#include "session/mask_layers.hpp"
#include "session/screen_layers.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using render::testing::test_gpu;

constexpr std::uint32_t kW = 1920;
constexpr std::uint32_t kH = 1080;
constexpr double kK = kH / 1000.0;
constexpr std::uint32_t kRecW = 960;  // the recording's (and texture's) size
constexpr std::uint32_t kRecH = 540;

// The recorded screen: a dark blue desktop with a light window on the
// right, and a striped "password field" in the window.
media::Frame recorded_screen() {
  std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[std::size_t{kRecW} * kRecH * 4]);
  for (std::uint32_t y = 0; y < kRecH; ++y)
    for (std::uint32_t x = 0; x < kRecW; ++x) {
      std::uint8_t* p = pixels.get() + (std::size_t{y} * kRecW + x) * 4;
      const bool window = x >= 400 && x < 900 && y >= 80 && y < 460;
      const bool field = x >= 500 && x < 800 && y >= 200 && y < 240;
      const bool stripe = (x / 6) % 2 == 0;
      const std::uint8_t r = field ? (stripe ? 10 : 250) : window ? 225 : 30;
      const std::uint8_t g = field ? (stripe ? 10 : 250) : window ? 228 : 50;
      const std::uint8_t b = field ? (stripe ? 10 : 250) : window ? 235 : 90;
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  return media::Frame{.data = std::move(pixels), .time_ms = 1000, .width = kRecW, .height = kRecH};
}

// The pixel at (x, y); a point outside the frame fails the test and reads
// as black instead of reading past the buffer.
const std::uint8_t* at(const std::vector<std::uint8_t>& rgba, double x, double y) {
  static const std::uint8_t outside[4] = {};
  if (!(x >= 0 && x < kW && y >= 0 && y < kH)) {
    ADD_FAILURE() << "the point " << x << ", " << y << " lies outside the frame";
    return outside;
  }
  return rgba.data() + (std::size_t(y) * kW + std::size_t(x)) * 4;
}

TEST(EffectsFrame, AZoomedFrameWithMasksClicksCameraAndCursor) {
  kr::test::TempFolder folder;
  const double u = 1000;

  // The session: default configuration, a camera whose picture is warm
  // orange, and a look-up table in the package that turns it blue.
  EditSession session;
  session.gpu = test_gpu();
  session.package.path = folder.path() / "Take.kestrova";
  project::Config& config = session.package.project.config;
  config = project::default_config();
  config.camera.lut = "grade/blue.cube";
  config.camera.lutIntensity = 1;
  config.styles.cameraBorderRadiusRatio01 = 0.5;
  config.styles.screenBorderRadius = 12;
  config.styles.shadow = {0.6, 8, 90, 20, false, {}};
  config.cursor.size = 40;
  config.cursor.clickEffect = project::ClickEffect{project::ClickEffect::Circle{}};
  fs::create_directories(session.package.path / "assets");
  std::ofstream(session.package.path / "assets" / "blue.cube")
      << "LUT_3D_SIZE 2\n0.1 0.2 0.9\n0.1 0.2 0.9\n0.1 0.2 0.9\n0.1 0.2 0.9\n0.1 0.2 0.9\n0.1 0.2 0.9\n"
         "0.1 0.2 0.9\n0.1 0.2 0.9\n";
  auto camera = new_media_source(test_gpu(), folder.path() / "camera.mp4", "camera");
  ASSERT_TRUE(camera) << camera.error().chain();
  const std::vector<std::uint8_t> orange(std::size_t{320} * 240 * 4, 0);
  std::vector<std::uint8_t> warm = orange;
  for (std::size_t i = 0; i < warm.size(); i += 4) warm[i] = 240, warm[i + 1] = 150, warm[i + 2] = 60, warm[i + 3] = 255;
  auto camera_picture = render::create_rgba_texture(test_gpu(), 320, 240, warm, "camera");
  ASSERT_TRUE(camera_picture);
  camera->texture = *camera_picture;
  session.camera.emplace(std::move(*camera));

  const media::Frame screen_frame = recorded_screen();
  auto screen_texture = render::create_rgba_texture(test_gpu(), kRecW, kRecH, screen_frame.pixels(), "screen");
  ASSERT_TRUE(screen_texture);

  // The frame's layout: a 1600 x 900 screen in a padded 16:9 frame.
  ScreenLayout layout;
  layout.canvas = {0, 0, kW / kK, 1000};
  layout.area = {88.9, 50, 1600, 900};
  layout.screen = layout.area;
  layout.screen_aspect = 16.0 / 9;
  const CameraPlacement placement = camera_layout_placement(config.defaultLayout, layout, 4.0 / 3);
  ASSERT_EQ(placement.kind, CameraPlacementKind::Floating);

  // A 1.6 times zoom on the window; the pointer rests on the password field.
  engine::ZoomPlan plan;
  project::Zoom zoom;
  zoom.zoom = 1.6;
  zoom.type = "manual";
  zoom.manualTargetPoint = project::Point{0.65, 0.45};
  zoom.sourceStartMs = 0;
  zoom.sourceEndMs = 5000;
  plan.entries.push_back({zoom, {}});
  engine::InputTimeline timeline;
  timeline.cursor_types = {"arrow"};
  timeline.mouse_points = {{700, 260, 0, 0}, {640, 250, 0, 900}};
  timeline.clicks = {{880, 640, 250, true, false}};  // pressed at 880 ms on the field
  engine::CursorMotion motion = engine::new_cursor_motion(std::nullopt);
  reset_cursor_motion(motion, timeline, u);
  const auto cursor = engine::cursor_state_at(motion, timeline, u, 0, 0, 0, false);
  ASSERT_TRUE(cursor);

  const project::Rect viewport = frame_zoom_viewport(plan, placement, u, {0.5, 0.5}, 0, true);
  const project::Rect screen_rect{viewport.x * kK, viewport.y * kK, viewport.width * kK, viewport.height * kK};
  const double zoom_factor = screen_zoom_factor(viewport.width, layout.screen.width);
  EXPECT_NEAR(zoom_factor, 1.6, 1e-9);
  const InputMapping mapping{{kRecW, kRecH}, {0, 0, 1, 1}, screen_rect};

  ScreenStage stage = screen_stage(config, kK, screen_rect, zoom_factor, *screen_texture, render::kFullTexture, true);
  const MaskScreen mask_screen{stage.screen_rect, stage.screen_radius, {0, 0, 1, 1}, *screen_texture, &screen_frame,
                               kRecW, kRecH};
  project::Mask blur;
  blur.type = "sensitive-data";
  blur.sourceEndMs = 5000;
  blur.blur = 20;
  blur.bounds = {{496, 196, 308, 48}};
  project::Mask highlight = blur;
  highlight.type = "highlight";
  highlight.highlightMaskOpacity = 0.45;
  highlight.bounds = {{400, 80, 500, 380}};
  VisibleTrackItem overlay;
  overlay.clip.backdropDim = 0.2;

  std::vector<render::Layer> between = mask_layers(std::vector{blur, highlight}, u, mask_screen);
  for (auto& layer : backdrop_layers(std::vector{overlay}, mask_screen)) between.push_back(std::move(layer));
  for (auto& layer : click_layers(config.cursor, timeline, u + 120, mapping, kK, zoom_factor))
    between.push_back(std::move(layer));
  ASSERT_EQ(between.size(), 4u);

  CameraFrame camera_frame;
  camera_frame.placement = placement;
  camera_frame.box = camera_target_rect(placement, viewport, zoom_active(plan, u));
  camera_frame.k = kK;
  camera_frame.source_ms = u;
  camera_frame.reset = true;
  camera_frame.shadow = frame_shadow(config.styles.shadow, kK);
  const auto camera_layer_made = camera_layer(session, camera_frame);
  ASSERT_TRUE(camera_layer_made);
  ASSERT_NE(camera_layer_made->lut, nullptr);

  const auto sprite = cursor_sprite(session.cursor_textures, session.recorded_cursors, test_gpu(), "macos", "arrow");
  ASSERT_TRUE(sprite);
  const project::Point pointer = mapping.output(cursor->x, cursor->y);
  const render::Layer::Cursor cursor_made =
      cursor_layer(*sprite, pointer, cursor->press_scale, cursor->rotation, config.cursor.size, kK, zoom_factor);

  std::vector<render::Layer> layers;
  append_screen_group(layers, std::move(stage), std::move(between));
  layers.emplace_back(*camera_layer_made);
  layers.emplace_back(cursor_made);

  auto compositor = render::compositor_new(test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  render::FrameScene scene;
  scene.background = render::FrameBackground::Color{{0.93f, 0.91f, 0.86f, 1}};
  scene.layers = std::move(layers);
  scene.width = kW;
  scene.height = kH;
  ASSERT_TRUE(render::composite_frame(*compositor, scene));
  auto pixels = render::read_back_frame(*compositor);
  ASSERT_TRUE(pixels) << pixels.error().text();
  ASSERT_TRUE(kr::test::write_rgba_png(testing::picture_folder() / "effects-zoomed.png", *pixels, kW, kH));

  // The screen is enlarged past the frame's padded area.
  EXPECT_GT(screen_rect.width, layout.screen.width * kK * 1.5);
  // The window inside the highlight's hole keeps its light colour; the
  // desktop outside is dimmed (and veiled by the backdrop dimming).
  const project::Point window = mapping.output(450, 400);
  // A point of the desktop left of the window that the zoom still shows.
  const project::Point desktop = mapping.output(340, 300);
  EXPECT_GT(at(*pixels, window.x, window.y)[0], 150);
  EXPECT_LT(at(*pixels, desktop.x, desktop.y)[2], 50);
  // The striped field is blurred to an even grey.
  const project::Point field_a = mapping.output(650, 220);
  const project::Point field_b = mapping.output(653, 220);
  EXPECT_NEAR(at(*pixels, field_a.x, field_a.y)[0], at(*pixels, field_b.x, field_b.y)[0], 30);
  // The camera bubble shows its picture through the blue table.
  const render::Rect bubble = camera_layer_made->rect;
  const std::uint8_t* inside = at(*pixels, bubble.x + bubble.w / 2, bubble.y + bubble.h / 2);
  EXPECT_GT(inside[2], inside[0] + 80) << "blue, not orange";
  // The bubble sits inside the visible frame area.
  EXPECT_GE(bubble.x, layout.area.x * kK);
  EXPECT_LE(bubble.y + bubble.h, (layout.area.y + layout.area.height) * kK + 1e-6);
  // The click ring, left of the pointer, is lighter than the window beyond it.
  const auto& ring = std::get<render::Layer::Click>(scene.layers[4].kind);
  EXPECT_GT(at(*pixels, ring.center.x - ring.radius, ring.center.y)[0],
            at(*pixels, ring.center.x - 3 * ring.radius, ring.center.y)[0]);
}

}  // namespace
}  // namespace kr::session

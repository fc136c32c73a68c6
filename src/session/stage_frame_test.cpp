// Styled frames drawn by the real compositor on the headless GPU: the
// gradient, image and system backgrounds under a shadowed, bordered,
// rounded screen at zoom 2, and a punch-hole phone around a portrait
// recording. The frames are written as PNG files for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/testing/temp_folder.hpp"
#include "engine/device_mockup.hpp"
#include "render/compositor.hpp"
#include "render/image.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/frame_background.hpp"
#include "session/layer_test_support.hpp"
#include "session/screen_layers.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using render::testing::test_gpu;
using testing::picture_folder;
using testing::write_quarters_png;

constexpr std::uint32_t kW = 1920;
constexpr std::uint32_t kH = 1080;
constexpr double kK = kH / 1000.0;

struct Pixels {
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(double x, double y) const {
    return rgba.data() + (std::size_t(y) * kW + std::size_t(x)) * 4;
  }
  int luma(double x, double y) const {
    const std::uint8_t* p = at(x, y);
    return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
  }
};

void expect_color(const std::uint8_t* p, int r, int g, int b, const char* what, int tolerance = 4) {
  EXPECT_NEAR(p[0], r, tolerance) << what;
  EXPECT_NEAR(p[1], g, tolerance) << what;
  EXPECT_NEAR(p[2], b, tolerance) << what;
}

void write_solid_png(const fs::path& path, std::uint32_t width, std::uint32_t height, std::uint8_t r,
                     std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = 255;
  }
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(kr::test::write_rgba_png(path, rgba, width, height));
}

class StyledFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = render::compositor_new(test_gpu());
    ASSERT_TRUE(made) << made.error().text();
    compositor_.emplace(std::move(*made));
    roots_.roots = {folder_.path() / "assets"};
    write_quarters_png(package_ / "assets" / "backdrop.png", 640, 360);
    write_solid_png(folder_.path() / "assets" / "backgrounds" / "macOS" / "teal.png", 64, 36, 20, 140, 140);
    write_quarters_png(folder_.path() / "landscape.png", 1920, 1080);
    write_quarters_png(folder_.path() / "portrait.png", 1080, 1920);
  }

  render::GpuImage picture(const char* name) {
    auto loaded = render::load_image_rgba(test_gpu(), folder_.path() / name);
    EXPECT_TRUE(loaded) << loaded.error().text();
    return loaded ? *loaded : render::GpuImage{};
  }

  render::FrameBackground background(const project::Config& config) {
    return frame_background(config.styles.background, package_, roots_, test_gpu(), cache_);
  }

  Pixels draw(const char* name, render::FrameBackground background, std::vector<render::Layer> layers) {
    render::FrameScene scene;
    scene.background = std::move(background);
    scene.layers = std::move(layers);
    scene.width = kW;
    scene.height = kH;
    auto drawn = render::composite_frame(*compositor_, scene);
    EXPECT_TRUE(drawn) << drawn.error().text();
    auto pixels = render::read_back_frame(*compositor_);
    EXPECT_TRUE(pixels) << pixels.error().text();
    Pixels out{pixels ? std::move(*pixels) : std::vector<std::uint8_t>(std::size_t{kW} * kH * 4)};
    EXPECT_TRUE(kr::test::write_rgba_png(picture_folder() / (std::string("stage-") + name + ".png"), out.rgba, kW, kH));
    return out;
  }

  // A screen zoomed to twice its unzoomed 800 x 450 layout units, with a
  // white inset and a directional shadow falling down.
  static project::Config styled_config() {
    project::Config config = project::default_config();
    config.styles.screenBorderRadius = 16;
    config.styles.shadow = {0.8, 14, 90, 24, true, {}};
    config.styles.screenInset.size = 6;
    config.styles.screenInset.color = "#ffffff";
    config.styles.screenInset.alpha = 0.9;
    config.device.enableMockup = false;
    return config;
  }

  std::vector<render::Layer> styled_screen(const project::Config& config, const render::GpuImage& texture) {
    const project::Rect zoomed{160, 60, 1600, 900};
    const double zoom = screen_zoom_factor(zoomed.width / kK, 800);
    std::vector<render::Layer> layers;
    append_screen_group(layers, screen_stage(config, kK, zoomed, zoom, texture, render::kFullTexture, true), {});
    return layers;
  }

  kr::test::TempFolder folder_;
  fs::path package_ = folder_.path() / "Take.kestrova";
  AssetRoots roots_;
  std::optional<BackgroundCacheEntry> cache_;
  std::optional<render::Compositor> compositor_;
};

TEST_F(StyledFrame, AShadowedBorderedScreenOverEachKindOfBackground) {
  const render::GpuImage screen = picture("landscape.png");
  project::Config gradient = styled_config();
  gradient.styles.background.type = "gradient";
  gradient.styles.background.gradient = {{0, 0}, {1, 1}, {{"#4776e6", 0}, {"#8e54e9", 1}}};
  const Pixels bare = draw("gradient-bare", background(gradient), {});
  const Pixels styled = draw("gradient", background(gradient), styled_screen(gradient, screen));

  // The screen's corner is cut round: the background shows there.
  // (The gradient is blue to violet; the picture's corners are red and yellow.)
  for (const auto& [x, y] : {std::pair{161.0, 61.0}, std::pair{1758.0, 958.0}}) {
    const std::uint8_t* p = styled.at(x, y);
    EXPECT_GT(p[2], p[0] + 40) << "rounded corner at " << x << ", " << y;
  }
  // Inside the corner's reach along the edges lies the white border, then the
  // picture (red top-left quarter, yellow bottom-right).
  expect_color(styled.at(960, 62), 255, 255, 255, "border", 30);
  expect_color(styled.at(400, 300), 230, 40, 40, "picture");
  expect_color(styled.at(1500, 800), 240, 210, 40, "picture");
  // The shadow falls below the screen, darker than the bare background, and
  // hardly at all above it.
  EXPECT_LT(styled.luma(960, 975), bare.luma(960, 975) - 30);
  EXPECT_GT(styled.luma(960, 45), bare.luma(960, 45) - 15);

  project::Config image = styled_config();
  image.styles.background.type = "image";
  image.styles.background.image = core::Json("backdrop.png");
  const Pixels photo = draw("image", background(image), styled_screen(image, screen));
  expect_color(photo.at(2, 2), 255, 255, 255, "the backdrop's white frame, scaled", 8);
  expect_color(photo.at(80, 30), 230, 40, 40, "the backdrop's top-left quarter");
  expect_color(photo.at(1880, 1050), 240, 210, 40, "the backdrop's bottom-right quarter");

  project::Config system = styled_config();
  system.styles.background.type = "system";
  system.styles.background.systemName = "macOS/teal.png";
  const Pixels wall = draw("system", background(system), styled_screen(system, screen));
  expect_color(wall.at(40, 40), 20, 140, 140, "the system wallpaper");
  expect_color(wall.at(1880, 30), 20, 140, 140, "the system wallpaper");
}

TEST_F(StyledFrame, APunchHolePhoneAroundAPortraitRecording) {
  project::Config config = styled_config();
  config.styles.background.type = "color";
  config.styles.background.color = "#30343c";
  config.device.enableMockup = true;
  config.device.frameKey = "punch-hole-silver";
  const project::Rect portrait{690, 60, 540, 960};  // 1080 x 1920 at 960 pixels high

  ScreenStage stage = screen_stage(config, kK, portrait, 1, picture("portrait.png"), render::kFullTexture, true);
  ASSERT_TRUE(stage.device_drawn);
  ASSERT_EQ(stage.overlay.size(), 1u);
  const render::Rect camera = std::get<render::Layer::Solid>(stage.overlay.front().kind).rect;
  const project::Rect content = stage.screen_rect;
  const engine::DeviceMockup mockup =
      engine::device_mockup_shapes(engine::DeviceKind::PunchHole, engine::DeviceColor::Silver, portrait);
  std::vector<render::Layer> layers;
  append_screen_group(layers, std::move(stage), {});
  const Pixels frame = draw("punch-hole-phone", background(config), std::move(layers));

  expect_color(frame.at(20, 20), 0x30, 0x34, 0x3c, "background");
  expect_color(frame.at(camera.x + camera.w / 2, camera.y + camera.h / 2), 0, 0, 0, "camera cut-out");
  expect_color(frame.at(content.x + content.width / 4, content.y + content.height * 0.6), 40, 80, 230,
               "the recording's blue quarter inside the content");
  // The bezel between the content and the rim is near black; the silver body
  // lies at the device's edge, and the shadow under the device.
  const double mid = mockup.device.y + mockup.device.height / 2;
  EXPECT_LT(frame.luma(mockup.device.x + 0.03 * mockup.device.width, mid), 40);
  EXPECT_GT(frame.luma(mockup.device.x + 2.5, mid), 150);
  EXPECT_LT(frame.luma(960, mockup.device.y + mockup.device.height + 8), frame.luma(960, mockup.device.y - 8) - 10);
}

}  // namespace
}  // namespace kr::session

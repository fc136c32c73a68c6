// The screen's shadow, border and corners, and the device drawn around it.

#include "session/screen_layers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/device_mockup.hpp"

namespace kr::session {
namespace {

constexpr double kK = 1.08;  // a frame 1080 pixels high
const project::Rect kScreen{300, 100, 1320, 742.5};

project::Shadow shadow_of(double intensity, bool directional) {
  project::Shadow shadow;
  shadow.intensity = intensity;
  shadow.distance = 10;
  shadow.angle = 90;
  shadow.blur = 20;
  shadow.isDirectional = directional;
  return shadow;
}

project::Config styled_config() {
  project::Config config;
  config.styles.screenBorderRadius = 16;
  config.styles.shadow = shadow_of(0.6, true);
  config.styles.screenInset.size = 4;
  config.styles.screenInset.color = "#ffffff";
  config.styles.screenInset.alpha = 0.5;
  return config;
}

project::Config phone_config(std::string key = "punch-hole-silver") {
  project::Config config = styled_config();
  config.device.enableMockup = true;
  config.device.frameKey = std::move(key);
  return config;
}

const render::Layer::Solid& solid(const render::Layer& layer) { return std::get<render::Layer::Solid>(layer.kind); }

TEST(ScreenShadow, IsOnAboveTheLeastFloatIntensityAndFadesOnlyWhenDirectional) {
  struct Case {
    double intensity;
    bool on;
  };
  for (const Case c : {Case{0, false}, Case{-1, false}, Case{std::numeric_limits<double>::quiet_NaN(), false},
                       Case{7e-46, false}, Case{1e-45, true}, Case{0.6, true}})
    EXPECT_EQ(frame_shadow(shadow_of(c.intensity, true), kK).has_value(), c.on) << c.intensity;

  const auto directional = frame_shadow(shadow_of(0.6, true), kK);
  ASSERT_TRUE(directional);
  const float blur = 20 * kK;
  const float distance = 10 * kK;
  const float angle = 90 * 0.017453292f;
  EXPECT_EQ(directional->color, (render::Rgba{0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(directional->offset.x, std::cos(angle) * distance);
  EXPECT_FLOAT_EQ(directional->offset.y, distance);
  EXPECT_FLOAT_EQ(directional->blur, blur);
  EXPECT_FLOAT_EQ(directional->opacity, 0.6f);
  EXPECT_FLOAT_EQ(directional->falloff, 2 * blur + distance);

  const auto flat = frame_shadow(shadow_of(0.6, false), kK);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->falloff, 0);

  project::Shadow sharp = shadow_of(1, true);
  sharp.blur = 0;
  const auto hard = frame_shadow(sharp, kK);
  ASSERT_TRUE(hard);
  EXPECT_EQ(hard->blur, 0.5f);  // the feather never falls below half a pixel
  EXPECT_FLOAT_EQ(hard->falloff, distance);
}

TEST(ScreenBorder, NeedsASizeAndFallsBackToBlackWithTheInsetsAlpha) {
  project::ScreenInset inset;
  inset.color = "#ff0000";
  inset.alpha = 0.5;
  EXPECT_FALSE(screen_border(inset, kK));
  inset.size = -3;
  EXPECT_FALSE(screen_border(inset, kK));

  inset.size = 4;
  auto border = screen_border(inset, kK);
  ASSERT_TRUE(border);
  EXPECT_FLOAT_EQ(border->width, 4 * kK);
  EXPECT_EQ(border->color, (render::Rgba{1, 0, 0, 0.5f}));

  inset.color = "#ff000080";  // the inset's alpha wins over the colour's own
  EXPECT_EQ(screen_border(inset, kK)->color, (render::Rgba{1, 0, 0, 0.5f}));

  inset.color = "crimson";
  border = screen_border(inset, kK);
  ASSERT_TRUE(border);
  EXPECT_EQ(border->color, (render::Rgba{0, 0, 0, 0.5f}));
}

TEST(ScreenStage, TheScreenIsStyledAndItsCornersGrowWithTheZoom) {
  const project::Config config = styled_config();
  const render::Rect uv{0.25, 0, 0.5, 1};
  const ScreenStage plain = screen_stage(config, kK, kScreen, 1, {}, uv, true);
  ASSERT_TRUE(plain.screen);
  EXPECT_TRUE(plain.body.empty());
  EXPECT_TRUE(plain.overlay.empty());
  EXPECT_FALSE(plain.device_drawn);
  EXPECT_EQ(plain.screen->rect, (render::Rect{kScreen.x, kScreen.y, kScreen.width, kScreen.height}));
  EXPECT_EQ(plain.screen->uv, uv);
  EXPECT_FLOAT_EQ(plain.screen->radius, 16 * kK);
  EXPECT_EQ(plain.screen->shadow.has_value(), true);
  ASSERT_TRUE(plain.screen->border_width);
  EXPECT_FLOAT_EQ(*plain.screen->border_width, 4 * kK);
  EXPECT_EQ(plain.screen->border_color, (render::Rgba{1, 1, 1, 0.5f}));
  EXPECT_EQ(plain.screen_rect, kScreen);

  EXPECT_DOUBLE_EQ(screen_zoom_factor(2640, 1320), 2);
  EXPECT_DOUBLE_EQ(screen_zoom_factor(5, 0), 5e6);
  const ScreenStage zoomed = screen_stage(config, kK, kScreen, screen_zoom_factor(2640, 1320), {}, uv, true);
  EXPECT_FLOAT_EQ(zoomed.screen->radius, 2 * plain.screen->radius);
  EXPECT_FLOAT_EQ(zoomed.screen_radius, zoomed.screen->radius);

  const ScreenStage hidden = screen_stage(phone_config(), kK, kScreen, 1, {}, uv, false);
  EXPECT_FALSE(hidden.screen);
  EXPECT_TRUE(hidden.body.empty());
  EXPECT_TRUE(hidden.overlay.empty());
}

TEST(ScreenStage, ADeviceTakesTheShadowAndPutsTheScreenIntoItsContent) {
  const project::Rect portrait{656.25, 60, 607.5, 1080};  // a 1080 x 1920 recording, 1080 high
  const ScreenStage stage = screen_stage(phone_config(), kK, portrait, 1, {}, render::kFullTexture, true);
  const engine::DeviceMockup mockup =
      engine::device_mockup_shapes(engine::DeviceKind::PunchHole, engine::DeviceColor::Silver, portrait);
  ASSERT_TRUE(stage.device_drawn);
  ASSERT_EQ(stage.body.size(), mockup.body_shapes.size());
  ASSERT_EQ(stage.overlay.size(), mockup.overlay_shapes.size());
  ASSERT_FALSE(stage.overlay.empty());

  const auto expected_shadow = frame_shadow(phone_config().styles.shadow, kK);
  int casting = 0;
  for (std::size_t i = 0; i < stage.body.size(); ++i) {
    const auto& layer = solid(stage.body[i]);
    const engine::MockupShape& shape = mockup.body_shapes[i];
    EXPECT_EQ(layer.rect, (render::Rect{shape.x, shape.y, shape.width, shape.height})) << i;
    EXPECT_EQ(layer.color, *render::parse_hex_color(shape.colour)) << i;
    EXPECT_FLOAT_EQ(layer.radius, static_cast<float>(shape.corner_radius)) << i;
    if (!layer.shadow) continue;
    ++casting;
    EXPECT_EQ(layer.rect, (render::Rect{mockup.device.x, mockup.device.y, mockup.device.width, mockup.device.height}));
    EXPECT_EQ(layer.shadow->offset, expected_shadow->offset);
    EXPECT_EQ(layer.shadow->falloff, expected_shadow->falloff);
  }
  EXPECT_EQ(casting, 1);  // the body; the buttons, rim and bezel cast none
  for (const render::Layer& layer : stage.overlay) EXPECT_FALSE(solid(layer).shadow);

  ASSERT_TRUE(stage.screen);
  EXPECT_FALSE(stage.screen->shadow);
  EXPECT_FALSE(stage.screen->border_width);
  EXPECT_EQ(stage.screen->rect,
            (render::Rect{mockup.content.x, mockup.content.y, mockup.content.width, mockup.content.height}));
  EXPECT_FLOAT_EQ(stage.screen->radius, static_cast<float>(mockup.content_corner_radius));
  EXPECT_EQ(stage.screen_rect, mockup.content);
  EXPECT_FLOAT_EQ(stage.screen_radius, stage.screen->radius);

  // Without its shadow the device casts none either.
  project::Config unshadowed = phone_config();
  unshadowed.styles.shadow.intensity = 0;
  for (const render::Layer& layer : screen_stage(unshadowed, kK, portrait, 1, {}, {}, true).body)
    EXPECT_FALSE(solid(layer).shadow);
}

TEST(ScreenStage, NoDeviceWithoutAReadableKeyOrTheSwitch) {
  project::Config off = phone_config();
  off.device.enableMockup = false;
  project::Config keyless = phone_config();
  keyless.device.frameKey.reset();
  for (const project::Config& config : {off, keyless, phone_config("punch-hole-gold"), phone_config("Phone-black")}) {
    const ScreenStage stage = screen_stage(config, kK, kScreen, 1, {}, {}, true);
    EXPECT_FALSE(stage.device_drawn);
    EXPECT_TRUE(stage.body.empty());
    ASSERT_TRUE(stage.screen);
    EXPECT_TRUE(stage.screen->shadow);
    EXPECT_EQ(stage.screen_rect, kScreen);
  }
}

TEST(ScreenStage, TheDevicesOverlayComesAfterTheClickEffects) {
  ScreenStage stage = screen_stage(phone_config(), kK, {656.25, 60, 607.5, 1080}, 1, {}, {}, true);
  const std::size_t body = stage.body.size();
  const std::size_t overlay = stage.overlay.size();
  std::vector<render::Layer> layers;
  layers.emplace_back(render::Layer::Solid{});  // whatever lies below, kept first
  std::vector<render::Layer> between;
  between.emplace_back(render::Layer::Click{});
  append_screen_group(layers, std::move(stage), std::move(between));

  ASSERT_EQ(layers.size(), 1 + body + 1 + 1 + overlay);
  for (std::size_t i = 1; i <= body; ++i) EXPECT_TRUE(std::holds_alternative<render::Layer::Solid>(layers[i].kind));
  EXPECT_TRUE(std::holds_alternative<render::Layer::Textured>(layers[1 + body].kind));
  EXPECT_TRUE(std::holds_alternative<render::Layer::Click>(layers[2 + body].kind));
  for (std::size_t i = 3 + body; i < layers.size(); ++i)
    EXPECT_TRUE(std::holds_alternative<render::Layer::Solid>(layers[i].kind));
}

}  // namespace
}  // namespace kr::session

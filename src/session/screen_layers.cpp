#include "session/screen_layers.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/device_mockup.hpp"
#include "render/color.hpp"

namespace kr::session {
namespace {

// Intensities at or below this are 0 as 32-bit floats.
constexpr double kLeastIntensity = 0x1p-150;
constexpr float kDegreesToRadians = 0.017453292f;

render::Rect to_render(const project::Rect& r) { return {r.x, r.y, r.width, r.height}; }

render::Layer::Solid solid_of(const engine::MockupShape& shape) {
  render::Layer::Solid solid;
  solid.rect = {shape.x, shape.y, shape.width, shape.height};
  solid.color = render::parse_hex_color(shape.colour).value_or(render::Rgba{0, 0, 0, 0});
  solid.radius = static_cast<float>(shape.corner_radius);
  return solid;
}

bool covers_exactly(const engine::MockupShape& shape, const project::Rect& device) {
  return shape.x == device.x && shape.y == device.y && shape.width == device.width && shape.height == device.height;
}

}  // namespace

std::optional<render::LayerShadow> frame_shadow(const project::Shadow& shadow, double k) {
  if (!(shadow.intensity > kLeastIntensity)) return std::nullopt;
  const float blur = static_cast<float>(static_cast<float>(shadow.blur) * k);
  const float distance = static_cast<float>(static_cast<float>(shadow.distance) * k);
  const float angle = static_cast<float>(shadow.angle) * kDegreesToRadians;
  render::LayerShadow out;
  out.color = {0, 0, 0, 1};
  out.offset = {std::cos(angle) * distance, std::sin(angle) * distance};
  out.blur = std::max(blur, 0.5f);
  out.opacity = static_cast<float>(shadow.intensity);
  out.falloff = shadow.isDirectional ? 2 * blur + distance : 0;
  return out;
}

std::optional<ScreenBorder> screen_border(const project::ScreenInset& inset, double k) {
  if (!(inset.size > 0)) return std::nullopt;
  ScreenBorder border;
  border.width = static_cast<float>(inset.size * k);
  border.color = render::parse_hex_color(inset.color).value_or(render::Rgba{0, 0, 0, 0});
  border.color.a = static_cast<float>(inset.alpha);
  return border;
}

double screen_zoom_factor(double viewport_width, double unzoomed_width) {
  return viewport_width / std::max(unzoomed_width, 0.000001);
}

float screen_corner_radius(double screen_border_radius, double zoom_factor, double k) {
  return static_cast<float>(screen_border_radius * zoom_factor * k);
}

ScreenStage screen_stage(const project::Config& config, double k, const project::Rect& screen_rect,
                         double zoom_factor, const render::GpuImage& texture, const render::Rect& uv,
                         bool screen_drawn) {
  ScreenStage stage;
  stage.screen_rect = screen_rect;
  stage.screen_radius = screen_corner_radius(config.styles.screenBorderRadius, zoom_factor, k);
  if (!screen_drawn) return stage;

  std::optional<render::LayerShadow> shadow = frame_shadow(config.styles.shadow, k);
  std::optional<ScreenBorder> border = screen_border(config.styles.screenInset, k);

  const auto device = config.device.enableMockup && config.device.frameKey
                          ? engine::parse_device_frame_key(*config.device.frameKey)
                          : std::nullopt;
  if (device) {
    const engine::DeviceMockup mockup = engine::device_mockup_shapes(device->first, device->second, screen_rect);
    bool shadow_given = false;
    stage.body.reserve(mockup.body_shapes.size());
    for (const engine::MockupShape& shape : mockup.body_shapes) {
      render::Layer::Solid solid = solid_of(shape);
      if (!shadow_given && covers_exactly(shape, mockup.device)) {
        solid.shadow = shadow;
        shadow_given = true;
      }
      stage.body.emplace_back(std::move(solid));
    }
    stage.overlay.reserve(mockup.overlay_shapes.size());
    for (const engine::MockupShape& shape : mockup.overlay_shapes) stage.overlay.emplace_back(solid_of(shape));
    stage.screen_rect = mockup.content;
    stage.screen_radius = static_cast<float>(mockup.content_corner_radius);
    stage.device_drawn = true;
    shadow.reset();
    border.reset();
  }

  render::Layer::Textured screen;
  screen.shadow = shadow;
  if (border) {
    screen.border_width = border->width;
    screen.border_color = border->color;
  }
  screen.texture = texture;
  screen.uv = uv;
  screen.rect = to_render(stage.screen_rect);
  screen.radius = stage.screen_radius;
  stage.screen = std::move(screen);
  return stage;
}

void append_screen_group(std::vector<render::Layer>& layers, ScreenStage stage, std::vector<render::Layer> between) {
  layers.reserve(layers.size() + stage.body.size() + 1 + between.size() + stage.overlay.size());
  for (render::Layer& layer : stage.body) layers.push_back(std::move(layer));
  if (stage.screen) layers.emplace_back(std::move(*stage.screen));
  for (render::Layer& layer : between) layers.push_back(std::move(layer));
  for (render::Layer& layer : stage.overlay) layers.push_back(std::move(layer));
}

}  // namespace kr::session

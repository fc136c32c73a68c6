#include "session/cursor_layers.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/springs.hpp"
#include "render/color.hpp"
#include "render/texture.hpp"
#include "session/cursor_sets.hpp"

namespace kr::session {
namespace {

using project::Point;
using project::Rect;

constexpr double kClickLifeMs = 420;
constexpr std::size_t kMaxClickRings = 3;
constexpr double kTypingHidesMs = 1000;
constexpr double kEarlyZoomMs = 350;
// The set whose pointer is the recorded one.
constexpr std::string_view kRecordedSet = "macos-tahoe";

void set_spring_parameters(engine::SpringState& spring, const engine::SpringState& parameters) {
  spring.stiffness = parameters.stiffness;
  spring.damping = parameters.damping;
  spring.mass = parameters.mass;
  spring.precision = parameters.precision;
  spring.clamp = parameters.clamp;
}

FrameCursorSprite from_set(const CursorSprite& sprite) {
  return {sprite.texture, sprite.hot_spot, sprite.size, std::max(sprite.size.width, sprite.size.height)};
}

std::optional<FrameCursorSprite> from_recording(const RecordedCursors& recorded, std::string_view type) {
  const auto found = recorded.find(std::string(type));
  if (found == recorded.end() || !found->second) return std::nullopt;
  const RecordedCursor& cursor = *found->second;
  const project::Size size{cursor.standard_size.width, cursor.standard_size.height};
  return FrameCursorSprite{cursor.texture, cursor.hot_spot, size, std::max(size.width, size.height)};
}

}  // namespace

Point InputMapping::fraction(double x, double y) const {
  return {(x / bounds.width - uv.x) / uv.width, (y / bounds.height - uv.y) / uv.height};
}

Point InputMapping::output(double x, double y) const {
  const Point f = fraction(x, y);
  return {screen_rect.x + f.x * screen_rect.width, screen_rect.y + f.y * screen_rect.height};
}

bool zoom_active(const engine::ZoomPlan& plan, double source_ms) {
  for (const engine::ZoomPlanEntry& entry : plan.entries) {
    const double start = entry.zoom.sourceStartMs;
    if (start <= source_ms && source_ms < entry.zoom.sourceEndMs) return true;
    if (plan.start_animation_early && start - kEarlyZoomMs <= source_ms && source_ms < start) return true;
  }
  return false;
}

void set_cursor_spring_parameters(engine::CursorMotion& motion, const std::optional<project::Spring>& spring,
                                  bool smoothing_off) {
  const engine::SpringState parameters =
      spring && !smoothing_off ? engine::spring_state(*spring) : engine::snapping_spring();
  set_spring_parameters(motion.x, parameters);
  set_spring_parameters(motion.y, parameters);
  set_spring_parameters(motion.press_scale, parameters);
}

std::optional<std::size_t> last_mouse_point(const engine::InputTimeline& timeline, double source_ms) {
  const auto& points = timeline.mouse_points;
  if (points.empty()) return std::nullopt;
  const auto after = std::upper_bound(points.begin(), points.end(), source_ms,
                                      [](double t, const engine::MousePoint& p) { return t < p.time_ms; });
  return after == points.begin() ? 0 : static_cast<std::size_t>(after - points.begin() - 1);
}

void reset_cursor_motion(engine::CursorMotion& motion, const engine::InputTimeline& timeline, double source_ms) {
  const std::optional<std::size_t> last = last_mouse_point(timeline, source_ms);
  if (!last) return;
  const engine::MousePoint& p = timeline.mouse_points[*last];
  engine::spring_reset(motion.x, p.x);
  engine::spring_reset(motion.y, p.y);
  engine::spring_reset(motion.press_scale, 1);
  engine::spring_reset(motion.rotation, 0);
  motion.smoothed_speed = 0;
  motion.start_ms = source_ms;
  motion.initialised = true;
}

Rect frame_zoom_viewport(engine::ZoomPlan& plan, const CameraPlacement& placement, double source_ms, Point rest,
                         double step_ms, bool reset) {
  plan.frame_area = placement.screen_placement.area;
  plan.screen_width = placement.screen_placement.screen.width;
  plan.screen_height = placement.screen_placement.screen.height;
  if (reset) {
    const engine::ZoomViewport view = engine::zoom_viewport_at(plan, source_ms, rest);
    engine::spring_reset(plan.x, view.x);
    engine::spring_reset(plan.y, view.y);
    engine::spring_reset(plan.width, view.width);
    engine::spring_reset(plan.height, view.height);
    plan.initialised = true;
  }
  return engine::zoom_viewport_smoothed(plan, source_ms, rest, step_ms);
}

bool cursor_hidden(const project::CursorConfig& cursor, const engine::InputTimeline& timeline, double source_ms,
                   const CursorVisibility& frame) {
  if (!frame.screen_drawn || frame.slice_hides || cursor.hide || !frame.has_state) return true;
  const auto& points = timeline.mouse_points;
  const std::optional<std::size_t> last = last_mouse_point(timeline, source_ms);
  if (cursor.hideNotMovingAfterMs) {
    const double since = source_ms - *cursor.hideNotMovingAfterMs;
    const auto first = std::lower_bound(points.begin(), points.end(), since,
                                        [](const engine::MousePoint& p, double t) { return p.time_ms < t; });
    if (first == points.end() || first->time_ms > source_ms) return true;
  }
  // The latest key press at or before now (the list is in file order).
  std::optional<double> key;
  for (const double t : timeline.key_down_times)
    if (t <= source_ms && (!key || t > *key)) key = t;
  if (key && source_ms - *key <= kTypingHidesMs && (!last || *key > points[*last].time_ms)) return true;
  return false;
}

std::string cursor_type_at(const project::CursorConfig& cursor, const engine::InputTimeline& timeline,
                           double source_ms) {
  if (cursor.alwaysUseDefault) return std::string(default_cursor_name());
  const std::optional<std::size_t> last = last_mouse_point(timeline, source_ms);
  if (!last) return std::string(default_cursor_name());
  const std::uint64_t index = timeline.mouse_points[*last].cursor_index;
  if (index >= timeline.cursor_types.size()) return std::string(default_cursor_name());
  return timeline.cursor_types[index];
}

std::optional<std::shared_ptr<const CursorSprite>> cursor_texture(CursorSprites& sprites, const render::Gpu& gpu,
                                                                  std::string_view set, std::string_view name) {
  std::pair<std::string, std::string> key{std::string(set), std::string(name)};
  if (const auto found = sprites.find(key); found != sprites.end()) return found->second;
  std::optional<std::shared_ptr<const CursorSprite>> made;
  if (std::optional<CursorImage> image = cursor_set_catalog(set, name)) {
    render::premultiply_rgba8(image->pixels);
    const std::string label = "cursor " + key.first + "/" + key.second;
    if (auto texture = render::create_rgba_texture(gpu, image->pixel_width, image->pixel_height, image->pixels, label))
      made = std::make_shared<const CursorSprite>(
          CursorSprite{std::move(*texture), {image->hot_spot_x, image->hot_spot_y}, {image->width, image->height}});
  }
  sprites[std::move(key)] = made;
  return made;
}

std::optional<FrameCursorSprite> cursor_sprite(CursorSprites& sprites, const RecordedCursors& recorded,
                                               const render::Gpu& gpu, std::string_view set, std::string_view type) {
  const bool own_set = set != kRecordedSet;
  if (own_set)
    if (auto sprite = cursor_texture(sprites, gpu, set, type); sprite && *sprite) return from_set(**sprite);
  if (auto sprite = from_recording(recorded, type)) return sprite;
  const std::string_view arrow = default_cursor_name();
  if (own_set)
    if (auto sprite = cursor_texture(sprites, gpu, set, arrow); sprite && *sprite) return from_set(**sprite);
  return from_recording(recorded, arrow);
}

render::Layer::Cursor cursor_layer(const FrameCursorSprite& sprite, Point point, double press_scale,
                                   double rotation_degrees, double cursor_size, double k, double zoom_factor) {
  const double s = press_scale * cursor_size * k * zoom_factor / std::max(sprite.standard_size, 1.0);
  render::Layer::Cursor layer;
  layer.texture = sprite.texture;
  layer.rect = {static_cast<float>(point.x - sprite.hot_spot.x * s), static_cast<float>(point.y - sprite.hot_spot.y * s),
                static_cast<float>(sprite.size.width * s), static_cast<float>(sprite.size.height * s)};
  layer.pivot = {static_cast<float>(point.x), static_cast<float>(point.y)};
  layer.rotation = static_cast<float>(rotation_degrees * 0.017453292519943295);
  layer.alpha = 1;
  return layer;
}

std::vector<render::Layer> click_layers(const project::CursorConfig& cursor, const engine::InputTimeline& timeline,
                                        double source_ms, const InputMapping& mapping, double k, double zoom_factor) {
  std::vector<render::Layer> layers;
  if (!cursor.clickEffect || timeline.clicks.empty()) return layers;
  const auto* ripple = std::get_if<project::ClickEffect::Ripple>(&cursor.clickEffect->effect);
  const double a = k * zoom_factor * cursor.size;
  const double ring = ripple ? std::min(std::max(0.06 * a, 1.5), 4.0) : std::min(std::max(0.025 * a, 1.0), 2.5);
  const double growth = ripple && ripple->pull_size01 ? 15 * *ripple->pull_size01 + 0.8 : 1.4;
  for (auto click = timeline.clicks.rbegin(); click != timeline.clicks.rend() && layers.size() < kMaxClickRings;
       ++click) {
    const double age = source_ms - click->time_ms;
    if (!click->down || !(age >= 0 && age < kClickLifeMs)) continue;
    const double r = 1 - std::min(std::max(age / kClickLifeMs, 0.0), 1.0);
    const double e = 1 - r * r;
    const Point centre = mapping.output(click->x, click->y);
    render::Layer::Click layer;
    layer.center = {static_cast<float>(centre.x), static_cast<float>(centre.y)};
    layer.ring_width = static_cast<float>(ring);
    if (ripple) {
      layer.fill_color = {0, 0, 0, 0};
      layer.edge_color = {1, 1, 1, static_cast<float>(0.4 * r * r)};
      layer.radius = static_cast<float>(e * growth * a);
    } else {
      layer.fill_color = {1, 1, 1, static_cast<float>(0.16 * r)};
      layer.edge_color = {1, 1, 1, static_cast<float>(0.45 * r * r)};
      layer.radius = static_cast<float>(a * (0.22 * e + 0.32));
    }
    layers.emplace_back(layer);
  }
  return layers;
}

}  // namespace kr::session

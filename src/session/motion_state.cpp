#include "session/motion_state.hpp"

#include <algorithm>
#include <optional>

#include "core/float_order.hpp"

namespace kr::session {
namespace {

// The zoom's level as the viewport draws it: below 1 (or not a number) is 1.
double drawn_level(double zoom) { return zoom > 1 ? zoom : 1; }

// The fraction of the screen that the frame shows per axis at `level`.
project::Point visible_fraction(const ScreenLayout& layout, double level) {
  const auto axis = [level](double frame, double screen) { return std::min(frame / (level * screen), 1.0); };
  return {axis(layout.canvas.width, layout.screen.width), axis(layout.canvas.height, layout.screen.height)};
}

// Makes follow paths, through a cache when there is one; `keep_used` then
// leaves the cache with the paths made or found since.
class PathMaker {
 public:
  PathMaker(const engine::InputTimeline& timeline, FollowPathCache* cache) : timeline_(timeline), cache_(cache) {}

  void keep_used() {
    if (cache_) cache_->paths = std::move(used_);
  }

  engine::FollowPath path(double start_ms, double end_ms, const project::Rect& area, project::Point visible) {
    if (!cache_) return engine::zoom_follow_path(timeline_, start_ms, end_ms, area, visible);
    using core::float_order_key;
    const std::array<std::int64_t, 8> key = {
        float_order_key(start_ms),   float_order_key(end_ms),     float_order_key(area.x),
        float_order_key(area.y),     float_order_key(area.width), float_order_key(area.height),
        float_order_key(visible.x), float_order_key(visible.y)};
    if (auto used = used_.find(key); used != used_.end()) return used->second;
    auto known = cache_->paths.find(key);
    engine::FollowPath path = known != cache_->paths.end()
                                  ? std::move(known->second)
                                  : engine::zoom_follow_path(timeline_, start_ms, end_ms, area, visible);
    return used_.emplace(key, std::move(path)).first->second;
  }

 private:
  const engine::InputTimeline& timeline_;
  FollowPathCache* cache_;
  std::map<std::array<std::int64_t, 8>, engine::FollowPath> used_;
};

std::optional<engine::ZoomPlanEntry> resolve_zoom(const project::Zoom& zoom, const OutputLayout& layout,
                                                  double capture_width, double capture_height, PathMaker& paths) {
  if (zoom.isDisabled || !(zoom.sourceEndMs > zoom.sourceStartMs)) return std::nullopt;
  engine::ZoomPlanEntry entry{.zoom = zoom};
  if (zoom.type == "manual") return entry;
  const ScreenPart& part = layout.parts[screen_part_index_at(layout.parts, zoom.sourceStartMs)];
  const project::Rect area{part.uv.x * capture_width, part.uv.y * capture_height, part.uv.width * capture_width,
                           part.uv.height * capture_height};
  entry.path = paths.path(zoom.sourceStartMs, zoom.sourceEndMs, area,
                          visible_fraction(part.layout, drawn_level(zoom.zoom)));
  return entry;
}

void rest_on(engine::SpringState& spring, const project::Spring& parameters, double value) {
  spring = engine::spring_state(parameters);
  engine::spring_reset(spring, value);
}

}  // namespace

MotionState build_motion_state(const project::PackageFiles& package, double capture_width, double capture_height,
                               const engine::InputTimeline& input_timeline, const OutputLayout& layout,
                               FollowPathCache* cache) {
  const project::Config& config = package.project.config;
  MotionState state;
  engine::ZoomPlan& plan = state.zoom_motion;
  if (!package.project.scenes.empty() && !layout.parts.empty()) {
    PathMaker paths(input_timeline, cache);
    for (const project::Zoom& zoom : package.project.scenes.front().zooms)
      if (auto entry = resolve_zoom(zoom, layout, capture_width, capture_height, paths))
        plan.entries.push_back(std::move(*entry));
    paths.keep_used();
    std::stable_sort(plan.entries.begin(), plan.entries.end(), [](const auto& a, const auto& b) {
      return core::float_total_less(a.zoom.sourceStartMs, b.zoom.sourceStartMs);
    });
  }

  const project::Rect& screen = layout.layout.screen;
  plan.frame_area = layout.layout.area;
  plan.screen_width = screen.width;
  plan.screen_height = screen.height;
  plan.start_animation_early = config.zooms.startAnimationEarly;
  const project::Spring& viewport = config.animations.screenMovementSpring;
  rest_on(plan.x, viewport, screen.x);
  rest_on(plan.y, viewport, screen.y);
  rest_on(plan.width, viewport, screen.width);
  rest_on(plan.height, viewport, screen.height);

  state.cursor_motion = engine::new_cursor_motion(config.animations.mouseMovementSpring);
  engine::spring_reset(state.cursor_motion.press_scale, 1.0);
  return state;
}

CameraSprings new_camera_springs(const project::Spring& spring) {
  CameraSprings springs;
  springs.fill(engine::spring_state(spring));
  return springs;
}

void set_camera_spring_parameters(CameraSprings& springs, const project::Spring& spring) {
  const engine::SpringState parameters = engine::spring_state(spring);
  for (engine::SpringState& state : springs) {
    state.stiffness = parameters.stiffness;
    state.damping = parameters.damping;
    state.mass = parameters.mass;
    state.precision = parameters.precision;
    state.clamp = parameters.clamp;
  }
}

}  // namespace kr::session

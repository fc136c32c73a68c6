#include "engine/input_timeline.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string_view>

namespace kr::engine {

namespace {

// True when a point at `time` lies at or before `t`. The lists are sorted
// under the total order of floats, which puts a negative NaN first and a
// positive one last; the answer follows that order so the bisection's
// predicate stays partitioned.
bool at_or_before(double time, double t) {
  if (std::isnan(time)) return std::signbit(time);
  return !(t < time);
}

template <typename Point>
std::size_t count_until(const std::vector<Point>& points, double t) {
  const auto end = std::partition_point(points.begin(), points.end(), [t](const Point& point) {
    return at_or_before(point.time_ms, t);
  });
  return static_cast<std::size_t>(end - points.begin());
}

// Stable, under the total order of floats: equal times keep their order.
template <typename T>
void sort_by_time(std::vector<T>& items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) {
    return std::strong_order(a.time_ms, b.time_ms) < 0;
  });
}

bool positioned(const project::InputEvent& event) { return event.x && event.y; }

// A mouse point on its way through the shake filter.
struct PointRecord {
  MousePoint point;
  bool press = false;
  bool release = false;
};

bool is_press(std::string_view type) {
  return (type.starts_with("mouse") && type.ends_with("Down")) || type == "rightMouseDown";
}

bool is_release(std::string_view type) {
  return (type.starts_with("mouse") && type.ends_with("Up")) || type == "rightMouseUp";
}

std::uint64_t intern(std::vector<std::string>& names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) return static_cast<std::uint64_t>(found - names.begin());
  names.emplace_back(name);
  return names.size() - 1;
}

double distance(const MousePoint& a, const MousePoint& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

// Drops the points that jump away from both of their next two points and
// back within `kShakeWindowMs` (a shaking hand), with the release that
// follows a dropped press. The comparisons look at the sorted records,
// dropped or not. A point the pointer rested at for longer is where it was
// (the pointer's place at a session's start, before its first move), never
// a shake.
constexpr double kShakeWindowMs = 250;

std::vector<MousePoint> shake_filter(const std::vector<PointRecord>& records, double threshold) {
  std::vector<MousePoint> kept;
  kept.reserve(records.size());
  const std::size_t n = records.size();
  bool pending = false;  // a press was dropped: its release goes too
  for (std::size_t i = 0; i < n; ++i) {
    const PointRecord& record = records[i];
    if (record.release && pending) {
      pending = false;
      continue;
    }
    if (threshold > 0 && i + 2 < n && records[i + 2].point.time_ms - record.point.time_ms <= kShakeWindowMs &&
        distance(record.point, records[i + 1].point) > threshold &&
        distance(record.point, records[i + 2].point) > threshold) {
      if (record.press) pending = true;
      continue;
    }
    kept.push_back(record.point);
  }
  return kept;
}

class TimelineBuilder {
 public:
  TimelineBuilder(const project::Rect& bounds, std::span<const project::BoundsMove> moves,
                  double session_start)
      : bounds_(bounds), moves_(moves), session_start_(session_start) {}

  // Time and position of an event, relative to the session and the area.
  double time_of(const project::InputEvent& event) const {
    return event.processTimeMs - session_start_;
  }
  project::Point relative(double x, double y, const project::InputEvent& event) const {
    const project::Point origin = bounds_origin_at(bounds_, moves_, event.processTimeMs);
    return {x - origin.x, y - origin.y};
  }

  void add_mouse_points(std::span<const project::InputEvent> events,
                        std::vector<PointRecord>& records, std::vector<std::string>& cursor_types) {
    for (const project::InputEvent& event : events) {
      if (!positioned(event)) continue;
      PointRecord record;
      const std::string_view name = event.cursorId ? event.cursorId->view() : "arrow";
      record.point.cursor_index = intern(cursor_types, name);
      const project::Point at = relative(*event.x, *event.y, event);
      record.point.x = at.x;
      record.point.y = at.y;
      record.point.time_ms = time_of(event);
      record.press = is_press(event.type);
      record.release = is_release(event.type);
      records.push_back(record);
    }
  }

  std::vector<ClickPoint> click_points(std::span<const project::InputEvent> events) const {
    std::vector<ClickPoint> clicks;
    for (const project::InputEvent& event : events) {
      if (!positioned(event)) continue;
      const project::Point at = relative(*event.x, *event.y, event);
      const std::string_view type = event.type;
      clicks.push_back(ClickPoint{time_of(event), at.x, at.y,
                                  type == "mouseDown" || type == "rightMouseDown",
                                  event.button == "right" || type.starts_with("right")});
    }
    return clicks;
  }

  std::vector<CaretPoint> caret_points(std::span<const project::InputEvent> events) const {
    std::vector<CaretPoint> carets;
    for (const project::InputEvent& event : events) {
      if (!event.caretX || !event.caretY) continue;
      const project::Point at = relative(*event.caretX, *event.caretY, event);
      // Written so that a position that is not a number fails and is dropped.
      if (at.x >= 0 && at.x <= bounds_.width && at.y >= 0 && at.y <= bounds_.height) {
        carets.push_back(CaretPoint{time_of(event), at.x, at.y});
      }
    }
    sort_by_time(carets);
    return carets;
  }

  std::vector<KeystrokeItem> keystroke_items(std::span<const project::InputEvent> events) const {
    std::vector<KeystrokeItem> items;
    for (const project::InputEvent& event : events) {
      if (event.type != "keyDown") continue;
      KeystrokeItem item;
      item.modifiers.assign(event.activeModifiers.begin(), event.activeModifiers.end());
      if (event.character) item.character = event.character->str();
      item.key_code = event.keyCode;
      item.time_ms = time_of(event);
      item.is_repeat = event.isARepeat.value_or(false);
      items.push_back(std::move(item));
    }
    return items;
  }

 private:
  const project::Rect& bounds_;
  std::span<const project::BoundsMove> moves_;
  double session_start_;
};

}  // namespace

project::Point bounds_origin_at(const project::Rect& bounds,
                                std::span<const project::BoundsMove> moves, double time_ms) {
  const auto end = std::partition_point(moves.begin(), moves.end(), [time_ms](const project::BoundsMove& move) {
    return move.time_ms <= time_ms;
  });
  if (end == moves.begin()) return {bounds.x, bounds.y};
  const project::BoundsMove& last = *(end - 1);
  return {last.x, last.y};
}

InputTimeline build_input_timeline(std::span<const project::InputEvent> mouse_moves,
                                   std::span<const project::InputEvent> mouse_clicks,
                                   std::span<const project::InputEvent> keystrokes,
                                   const project::Rect& bounds,
                                   std::span<const project::BoundsMove> moves,
                                   double session_start_ms, double shake_threshold) {
  TimelineBuilder builder(bounds, moves, session_start_ms);
  InputTimeline timeline;

  std::vector<PointRecord> records;
  records.reserve(mouse_moves.size() + mouse_clicks.size());
  builder.add_mouse_points(mouse_moves, records, timeline.cursor_types);
  builder.add_mouse_points(mouse_clicks, records, timeline.cursor_types);
  std::stable_sort(records.begin(), records.end(), [](const PointRecord& a, const PointRecord& b) {
    return std::strong_order(a.point.time_ms, b.point.time_ms) < 0;
  });
  timeline.mouse_points = shake_filter(records, shake_threshold);

  timeline.clicks = builder.click_points(mouse_clicks);
  for (const project::InputEvent& event : keystrokes) {
    if (event.type == "keyDown") timeline.key_down_times.push_back(builder.time_of(event));
  }
  timeline.caret_points = builder.caret_points(keystrokes);
  timeline.keystrokes = builder.keystroke_items(keystrokes);
  return timeline;
}

std::size_t mouse_points_until(const InputTimeline& timeline, double time_ms) {
  return count_until(timeline.mouse_points, time_ms);
}

std::size_t caret_points_until(const InputTimeline& timeline, double time_ms) {
  return count_until(timeline.caret_points, time_ms);
}

}  // namespace kr::engine

#include "engine/input_timeline.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/recording/recording_metadata.hpp"

namespace kr::engine {
namespace {

using project::BoundsMove;
using project::InputEvent;
using project::Rect;

InputEvent event(std::string_view type, double time, std::optional<double> x = std::nullopt,
                 std::optional<double> y = std::nullopt) {
  InputEvent e;
  e.type = project::SharedText(type);
  e.processTimeMs = time;
  e.x = x;
  e.y = y;
  return e;
}

const project::Recorder* recorder_of_type(const project::RecordingMetadata& metadata,
                                          std::string_view type) {
  for (const project::Recorder& recorder : metadata.recorders) {
    if (recorder.type == type) return &recorder;
  }
  return nullptr;
}

// The fixture recording: a window at (10, 20), 800 x 600, moved to (50, 40)
// at 100 and to (60, 45) at 200 on the events' clock; the session starts at 50.
TEST(InputTimeline, FixtureWithAMovingWindow) {
  const auto folder = std::filesystem::path(KR_SOURCE_DIR) / "tests/fixtures/engine/moving-window";
  const auto metadata = project::load_recording_metadata(folder);
  ASSERT_TRUE(metadata) << metadata.error().display();
  const project::Recorder* window = recorder_of_type(*metadata, "window");
  const project::Recorder* input = recorder_of_type(*metadata, "input");
  ASSERT_TRUE(window && input);
  const project::RecorderSession& session = input->sessions.at(0);
  const auto events = project::load_input_events(folder, session);
  ASSERT_TRUE(events) << events.error().display();
  const std::vector<BoundsMove> moves = project::recording_bounds_moves(*window);
  const Rect bounds = window->sessions.at(0).bounds.value();

  const InputTimeline timeline =
      build_input_timeline(events->mouse_moves, events->mouse_clicks, events->keystrokes, bounds,
                           moves, session.processTimeStartMs, 0);

  // Raw 150 at (70, 90) is relative to (50, 40); raw 99 to the bounds' own
  // origin; raw 200 to (60, 45). Clicks follow moves at equal times.
  struct Expected {
    double time, x, y;
    std::uint64_t cursor;
  };
  const Expected points[] = {{49, 60, 70, 1},  {100, 20, 50, 0}, {150, 10, 45, 1},
                             {150, 40, 55, 1}, {210, 40, 55, 1}, {250, 40, 55, 1},
                             {270, 40, 55, 1}, {450, 40, 55, 2}};
  ASSERT_EQ(timeline.mouse_points.size(), std::size(points));
  for (std::size_t i = 0; i < std::size(points); ++i) {
    const MousePoint& p = timeline.mouse_points[i];
    EXPECT_EQ(p.time_ms, points[i].time) << i;
    EXPECT_EQ(p.x, points[i].x) << i;
    EXPECT_EQ(p.y, points[i].y) << i;
    EXPECT_EQ(p.cursor_index, points[i].cursor) << i;
  }
  // Names that differ in case are two; a half-positioned event's is not interned.
  EXPECT_EQ(timeline.cursor_types, (std::vector<std::string>{"IBeam", "arrow", "ibeam"}));

  struct Click {
    double time;
    bool down, right;
  };
  const Click clicks[] = {{150, true, false}, {210, false, false}, {250, true, true},
                          {270, false, true}};
  ASSERT_EQ(timeline.clicks.size(), std::size(clicks));
  for (std::size_t i = 0; i < std::size(clicks); ++i) {
    const ClickPoint& c = timeline.clicks[i];
    EXPECT_EQ(c.time_ms, clicks[i].time) << i;
    EXPECT_EQ(c.x, 40) << i;
    EXPECT_EQ(c.y, 55) << i;
    EXPECT_EQ(c.down, clicks[i].down) << i;
    EXPECT_EQ(c.right, clicks[i].right) << i;
  }

  EXPECT_EQ(timeline.key_down_times, (std::vector<double>{350, 380, 360}));
  // The key-up's caret on the far corner stays; the one at x -10.5 does not.
  ASSERT_EQ(timeline.caret_points.size(), 3u);
  const double carets[][3] = {{350, 10, 45}, {360, 40, 55}, {370, 800, 600}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(timeline.caret_points[i].time_ms, carets[i][0]) << i;
    EXPECT_EQ(timeline.caret_points[i].x, carets[i][1]) << i;
    EXPECT_EQ(timeline.caret_points[i].y, carets[i][2]) << i;
  }

  ASSERT_EQ(timeline.keystrokes.size(), 3u);
  const KeystrokeItem& first = timeline.keystrokes[0];
  EXPECT_EQ(first.modifiers, (std::vector<std::string>{"shift", "command"}));
  EXPECT_EQ(first.character, "A");
  EXPECT_EQ(first.key_code, 65u);
  EXPECT_EQ(first.time_ms, 350);
  EXPECT_FALSE(first.is_repeat);
  const KeystrokeItem& repeat = timeline.keystrokes[1];
  EXPECT_TRUE(repeat.modifiers.empty());
  EXPECT_FALSE(repeat.character.has_value());
  EXPECT_TRUE(repeat.is_repeat);
  EXPECT_EQ(timeline.keystrokes[2].character, "b");
  EXPECT_FALSE(timeline.keystrokes[2].key_code.has_value());
}

TEST(InputTimeline, EmptyEventLists) {
  const InputTimeline timeline = build_input_timeline({}, {}, {}, Rect{0, 0, 1, 1}, {}, 0, 500);
  EXPECT_TRUE(timeline.mouse_points.empty());
  EXPECT_TRUE(timeline.cursor_types.empty());
  EXPECT_TRUE(timeline.clicks.empty());
  EXPECT_TRUE(timeline.key_down_times.empty());
  EXPECT_TRUE(timeline.caret_points.empty());
  EXPECT_TRUE(timeline.keystrokes.empty());
}

TEST(InputTimeline, BoundsOrigin) {
  const Rect bounds{10, 20, 100, 100};
  const BoundsMove moves[] = {{100, 50, 40}, {200, 60, 45}};
  struct Case {
    double time;
    project::Point origin;
  };
  const Case cases[] = {{99, {10, 20}}, {100, {50, 40}}, {150, {50, 40}}, {200, {60, 45}},
                        {1e9, {60, 45}}, {std::nan(""), {10, 20}}};
  for (const Case& c : cases) {
    EXPECT_EQ(bounds_origin_at(bounds, moves, c.time), c.origin) << c.time;
  }
  EXPECT_EQ(bounds_origin_at(bounds, {}, 150), (project::Point{10, 20}));
}

// The x positions of the points that the shake filter keeps.
std::vector<double> kept_x(const std::vector<InputEvent>& moves,
                           const std::vector<InputEvent>& clicks, double threshold) {
  const InputTimeline timeline =
      build_input_timeline(moves, clicks, {}, Rect{0, 0, 1000, 1000}, {}, 0, threshold);
  std::vector<double> xs;
  for (const MousePoint& point : timeline.mouse_points) xs.push_back(point.x);
  return xs;
}

TEST(InputTimeline, ShakeFilter) {
  const std::vector<InputEvent> jump = {event("mouseMoved", 0, 0, 0), event("mouseMoved", 1, 900, 0),
                                        event("mouseMoved", 2, 0, 0), event("mouseMoved", 3, 0, 0)};
  // The jump to 900 lies 900 from both its followers; the first point's
  // second follower is at distance 0, and the last two always stay.
  EXPECT_EQ(kept_x(jump, {}, 500), (std::vector<double>{0, 0, 0}));
  for (double off : {0.0, -1.0, std::nan("")}) {
    EXPECT_EQ(kept_x(jump, {}, off).size(), 4u) << off;
  }
  // A pointer that rests for 3 s before it moves far away was there: the
  // session's first point stays.
  const std::vector<InputEvent> rest = {event("mouseMoved", -40, 564, 935), event("mouseMoved", 3000, 1200, 400),
                                        event("mouseMoved", 3016, 1201, 400), event("mouseMoved", 3032, 1202, 400)};
  EXPECT_EQ(kept_x(rest, {}, 500), (std::vector<double>{564, 1200, 1201, 1202}));
  // Distance is |dx| + |dy|: 300 + 300 is past 500.
  const std::vector<InputEvent> diagonal = {event("mouseMoved", 0, 0, 0), event("mouseMoved", 1, 300, 300),
                                            event("mouseMoved", 2, 0, 0), event("mouseMoved", 3, 0, 0)};
  EXPECT_EQ(kept_x(diagonal, {}, 500), (std::vector<double>{0, 0, 0}));

  // A dropped press takes the next release with it, however far away.
  const std::vector<InputEvent> moves = {event("mouseMoved", 0, 0, 0), event("mouseMoved", 20, 1, 0),
                                         event("mouseMoved", 30, 2, 0), event("mouseMoved", 50, 3, 0)};
  const std::vector<InputEvent> shaky_press = {event("mouseDown", 10, 900, 0),
                                               event("mouseUp", 40, 2, 0),
                                               event("mouseUp", 45, 4, 0)};
  EXPECT_EQ(kept_x(moves, shaky_press, 500), (std::vector<double>{0, 1, 2, 4, 3}));
  // A right press counts as a press too.
  const std::vector<InputEvent> shaky_right = {event("rightMouseDown", 10, 900, 0),
                                               event("rightMouseUp", 40, 2, 0)};
  EXPECT_EQ(kept_x(moves, shaky_right, 500), (std::vector<double>{0, 1, 2, 3}));

  // A dropped move or a press-like type that is no press sets nothing: the
  // release stays.
  const std::vector<InputEvent> shaky_move = {event("mouseMoved", 0, 0, 0), event("mouseMoved", 10, 900, 0),
                                              event("mouseMoved", 20, 1, 0), event("mouseMoved", 30, 2, 0),
                                              event("mouseMoved", 50, 3, 0)};
  const std::vector<InputEvent> release = {event("mouseUp", 40, 5, 0)};
  EXPECT_EQ(kept_x(shaky_move, release, 500), (std::vector<double>{0, 1, 2, 5, 3}));
  const std::vector<InputEvent> other = {event("otherMouseDown", 10, 900, 0), event("mouseUp", 40, 5, 0)};
  EXPECT_EQ(kept_x(moves, other, 500), (std::vector<double>{0, 1, 2, 5, 3}));
}

}  // namespace
}  // namespace kr::engine

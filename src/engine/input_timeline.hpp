#pragma once
// A recording session's input events prepared for rendering: time-sorted
// lists with times relative to the session start and positions relative to
// the recorded area, which may move while recording (a recorded window that
// the user drags). The cursor motion, the automatic zooms, the keystroke
// labels and the frame scene read it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "project/config/values.hpp"
#include "project/recording/input_events.hpp"
#include "project/recording/recorder_keys.hpp"

namespace kr::engine {

// A pointer position from the moves or the clicks file.
struct MousePoint {
  double x = 0;
  double y = 0;
  std::uint64_t cursor_index = 0;  // index into InputTimeline::cursor_types
  double time_ms = 0;
};

// A positioned event of the clicks file.
struct ClickPoint {
  double time_ms = 0;
  double x = 0;
  double y = 0;
  bool down = false;   // a press ("mouseDown" or "rightMouseDown")
  bool right = false;  // the right button
};

// Where the text caret stood at a keystroke, relative to the recorded area.
struct CaretPoint {
  double time_ms = 0;
  double x = 0;
  double y = 0;
};

// A key press of the keystrokes file.
struct KeystrokeItem {
  std::vector<std::string> modifiers;  // the modifier keys held
  std::optional<std::string> character;
  std::optional<std::uint32_t> key_code;
  double time_ms = 0;
  bool is_repeat = false;  // auto-repeat
};

// Times are milliseconds of recording time (event time minus session start);
// positions are in the events' screen units, from the recorded area's origin
// at the event's time.
struct InputTimeline {
  // The moves and clicks with a position, sorted by time (equal times keep
  // moves before clicks), after the shake filter.
  std::vector<MousePoint> mouse_points;
  // Cursor type names, each once, in order of first appearance.
  std::vector<std::string> cursor_types;
  std::vector<ClickPoint> clicks;       // in file order, releases included
  std::vector<double> key_down_times;   // in file order, repeats included
  std::vector<CaretPoint> caret_points; // inside the recorded area, sorted by time
  std::vector<KeystrokeItem> keystrokes;  // the key-downs, in file order
};

// The recorded area's origin at event time `time_ms` (the events' clock):
// the position of the last move at or before that time, found by bisection
// (so `moves` must be ascending by time), else the origin of `bounds`.
project::Point bounds_origin_at(const project::Rect& bounds,
                                std::span<const project::BoundsMove> moves, double time_ms);

// Builds the timeline of one session from its three event lists (in file
// order). `bounds` is the recorded area (its size never changes), `moves`
// where its origin moved to (ascending by time), `session_start_ms` the
// session's start on the events' clock. Times become event time minus the
// session start; positions become event position minus the area's origin at
// the event's time.
//
// Mouse points come from the moves and clicks with both x and y; cursor names
// default to "arrow". With `shake_threshold` above 0 a shake filter drops
// every point whose next two points both lie farther than the threshold away
// (in |dx| + |dy|), except the last two; when it drops a press, the next
// release goes too. Caret points are kept only inside the area (edges
// included).
InputTimeline build_input_timeline(std::span<const project::InputEvent> mouse_moves,
                                   std::span<const project::InputEvent> mouse_clicks,
                                   std::span<const project::InputEvent> keystrokes,
                                   const project::Rect& bounds,
                                   std::span<const project::BoundsMove> moves,
                                   double session_start_ms, double shake_threshold);

// How many of the timeline's mouse points (caret points) lie at or before
// `time_ms`, by bisection; consistent with the order the lists are sorted in,
// so a time that is not a number sorts as the lists sort it.
std::size_t mouse_points_until(const InputTimeline& timeline, double time_ms);
std::size_t caret_points_until(const InputTimeline& timeline, double time_ms);

}  // namespace kr::engine

#pragma once
// The small value records that the configuration and the project document
// share: Point, Rect, GradientStop, Gradient, Spring and CursorSet.
//
// They keep no extra keys: a key they do not declare is dropped. Each reads
// from an object or from an array of its fields in declaration order (see
// project/record.hpp for the messages) and is written as an object. A float
// that is not finite is written as null.

#include <optional>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "project/record.hpp"

namespace kr::project {

// A position, and a position with a size, in the unit of the field that
// holds them (keys ending in `01` hold fractions of the frame): the
// desktop's types, read and written as {x, y} and {x, y, width, height}.
using Point = core::Point;
using Rect = core::Rect;

// One colour stop: a hex colour and its place along the gradient, 0 to 1.
struct GradientStop {
  std::string color;
  double at = 0;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A linear gradient from `start` to `end`, fractions of the painted area.
struct Gradient {
  Point start;
  Point end;
  std::vector<GradientStop> stops;
  friend bool operator==(const Gradient&, const Gradient&) = default;
};

// The parameters of a damped spring that animates the cursor or the view.
struct Spring {
  double stiffness = 0;
  double damping = 0;
  double mass = 0;
  std::optional<bool> clamp;        // true: the motion must not overshoot
  std::optional<double> precision;  // rest threshold
  friend bool operator==(const Spring&, const Spring&) = default;
};

// A set of cursor images by name ("macos-tahoe"), with free-form variant data
// held as read.
struct CursorSet {
  std::string id;
  JsonMap variants;
};

// Object {x, y} or array [x, y]; expectations "struct Point",
// "struct Point with 2 elements".
ReadResult<Point> deserialize_point(Json value);
// Object {x, y, width, height} or an array of the four.
ReadResult<Rect> deserialize_rect(Json value);
// An array of stops, each an object {color, at} or an array [color, at];
// anything but an array fails expecting "a sequence". The first bad stop ends
// the read with its error.
ReadResult<std::vector<GradientStop>> deserialize_gradient_stops(Json value);
// Object {start, end, stops} or an array of the three.
ReadResult<Gradient> deserialize_gradient(Json value);
// Object or an array of 3 to 5 elements; `clamp` and `precision` are optional
// (missing or null: absent).
ReadResult<Spring> deserialize_spring(Json value);
// Object {id, variants?} or [id, variants?]; a missing `variants` is empty,
// a null one fails expecting "a map".
ReadResult<CursorSet> deserialize_cursor_set(Json value);

Json point_to_json(const Point& point);
Json rect_to_json(const Rect& rect);
// `stiffness`, `damping`, `mass`, then `clamp` and `precision` only when set.
Json spring_to_json(const Spring& spring);
// `start`, `end` (point objects) and `stops` (objects `color`, `at`).
Json serialize_gradient(const Gradient& gradient);
// `id`, then `variants` (always, also when empty).
Json serialize_cursor_set(const CursorSet& set);

template <> struct JsonCodec<Point> : CodecOf<deserialize_point, point_to_json> {};
template <> struct JsonCodec<Rect> : CodecOf<deserialize_rect, rect_to_json> {};
template <> struct JsonCodec<Gradient> : CodecOf<deserialize_gradient, serialize_gradient> {};
template <> struct JsonCodec<Spring> : CodecOf<deserialize_spring, spring_to_json> {};
template <> struct JsonCodec<CursorSet> : CodecOf<deserialize_cursor_set, serialize_cursor_set> {};

}  // namespace kr::project

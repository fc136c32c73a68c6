#pragma once
// A position and a rectangle, the one pair of value types for the desktop
// (what the platform services report) and the document (what its fields
// hold). The unit is the one of the function or field concerned: pixels of
// the X screen, points, or fractions of the frame (document keys ending in
// `01`).

namespace kr::core {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Left, top, width and height.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kr::core

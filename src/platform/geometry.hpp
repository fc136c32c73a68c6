#pragma once
// Positions and rectangles of the desktop as the platform services report
// them. The unit is the one of the function concerned: pixels of the X
// screen (the whole virtual desktop) unless a comment says points.

namespace kr::platform {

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

}  // namespace kr::platform

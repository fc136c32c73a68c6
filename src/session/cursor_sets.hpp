#pragma once
// The cursor sets the program draws itself: "dot", "touch", "macos", "light"
// and "pixel". The recorded cursor is redrawn in the set the cursor settings
// name; the set chooser shows each set's arrow.
//
// Images are computed anew on every call (16 samples per pixel over every
// primitive); callers keep them, once per set and cursor type.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "project/config/values.hpp"

namespace kr::session {

// A drawn cursor.
struct CursorImage {
  // 4 bytes per pixel, red, green, blue, alpha, straight (not premultiplied)
  // colour, rows from top to bottom; pixel_width * pixel_height * 4 bytes.
  std::vector<std::uint8_t> pixels;
  double hot_spot_x = 0;  // in points from the top-left corner
  double hot_spot_y = 0;
  double width = 0;  // in points
  double height = 0;
  // Two pixels per point: the point size times 2, rounded up.
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
};

// The shape a recorded cursor type stands for.
enum class CursorKind { None, Arrow, PointingHand, IBeam, Crosshair, OpenHand, ClosedHand };

// The kind of a system cursor name as the recorder stores it ("arrow",
// "pointingHand", "iBeam", ...), matched exactly, letter case included;
// `None` for a name of no known kind.
CursorKind cursor_kind(std::string_view type_name);

// The cursor type that stands in for one that is not known.
constexpr std::string_view default_cursor_name() { return "arrow"; }

// The image of cursor type `type_name` in the built-in set `set`, or nothing
// when the set does not exist or has no image for the type. "dot" and
// "touch" draw every name, known or not; "macos" and "light" every known
// kind; "pixel" the arrow, the pointing hand and the I-beam.
std::optional<CursorImage> cursor_set_catalog(std::string_view set, std::string_view type_name);

struct CursorColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
};

struct CursorCircle {
  project::Point centre;  // points
  double radius = 0;      // points
  CursorColor color;
};

// A closed polygon (the last point joins the first), filled by the even-odd
// rule. With an outline width W > 0 the band within W inside the edges and
// within W / 2 outside them takes the outline colour.
struct CursorShape {
  std::vector<project::Point> points;  // points, y growing downward
  double outline_width = 0;
  CursorColor fill;
  CursorColor outline;
};

// Draws `circles`, later ones over earlier ones, on an image of `width` by
// `height` points with the given hot spot: each pixel is the alpha-weighted
// mean of 4 by 4 samples, each sample taking the colour of the last
// primitive that covers it.
CursorImage rasterize_circles(double width, double height, project::Point hot_spot,
                              std::span<const CursorCircle> circles);

// The same for polygons.
CursorImage rasterize_shapes(double width, double height, project::Point hot_spot,
                             std::span<const CursorShape> shapes);

// The vector drawing of `kind` in the two colours, or nothing for `None`.
std::optional<CursorImage> vector_cursor(CursorKind kind, CursorColor fill, CursorColor outline);

}  // namespace kr::session

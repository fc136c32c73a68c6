#include "session/cursor_sets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace kr::session {
namespace {

using project::Point;

constexpr CursorColor kDark{20, 20, 20, 255};
constexpr CursorColor kWhite{255, 255, 255, 255};
constexpr double kOutlineWidth = 1.1;

// ---------------------------------------------------------------------------
// Sampling

std::uint32_t pixel_length(double points) {
  const double pixels = std::ceil(points * 2);
  if (!(pixels > 0)) return 0;  // NaN too
  if (pixels >= std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(pixels);
}

CursorImage blank_image(double width, double height, Point hot_spot) {
  CursorImage image;
  image.hot_spot_x = hot_spot.x;
  image.hot_spot_y = hot_spot.y;
  image.width = width;
  image.height = height;
  image.pixel_width = pixel_length(width);
  image.pixel_height = pixel_length(height);
  image.pixels.assign(std::size_t{image.pixel_width} * image.pixel_height * 4, 0);
  return image;
}

// Fills every pixel from 4 by 4 samples at two pixels per point. `cover`
// gives the colour of the topmost primitive covering a sample (in points),
// or null.
template <class Cover>
CursorImage sample_image(double width, double height, Point hot_spot, Cover cover) {
  CursorImage image = blank_image(width, height, hot_spot);
  std::uint8_t* out = image.pixels.data();
  for (std::uint32_t i = 0; i < image.pixel_height; ++i) {
    for (std::uint32_t j = 0; j < image.pixel_width; ++j, out += 4) {
      std::uint32_t alpha = 0;
      std::uint32_t red = 0;
      std::uint32_t green = 0;
      std::uint32_t blue = 0;
      for (int r = 0; r < 4; ++r) {
        const double y = (i + (r + 0.5) / 4) / 2;
        for (int s = 0; s < 4; ++s) {
          const double x = (j + (s + 0.5) / 4) / 2;
          const CursorColor* c = cover(x, y);
          if (c == nullptr) continue;
          alpha += c->a;
          red += std::uint32_t{c->r} * c->a;
          green += std::uint32_t{c->g} * c->a;
          blue += std::uint32_t{c->b} * c->a;
        }
      }
      if (alpha == 0) continue;
      out[0] = static_cast<std::uint8_t>(red / alpha);
      out[1] = static_cast<std::uint8_t>(green / alpha);
      out[2] = static_cast<std::uint8_t>(blue / alpha);
      out[3] = static_cast<std::uint8_t>(alpha / 16);
    }
  }
  return image;
}

// A shape made ready for sampling: its edges with their extents, and the box
// outside which it covers nothing (its points, widened by half the outline).
class PreparedShape {
 public:
  explicit PreparedShape(const CursorShape& shape) : shape_(&shape) {
    const auto& points = shape.points;
    const double reach = outline();
    for (std::size_t k = 0, prev = points.size() - 1; k < points.size(); prev = k++) {
      const Point a = points[prev];
      const Point b = points[k];
      edges_.push_back({a, b, b.x - a.x, b.y - a.y, (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y),
                        std::min(a.x, b.x) - reach, std::max(a.x, b.x) + reach,
                        std::min(a.y, b.y) - reach, std::max(a.y, b.y) + reach});
    }
    for (const Point& p : points) {
      left_ = std::min(left_, p.x);
      right_ = std::max(right_, p.x);
      top_ = std::min(top_, p.y);
      bottom_ = std::max(bottom_, p.y);
    }
    left_ -= reach / 2;
    top_ -= reach / 2;
    right_ += reach / 2;
    bottom_ += reach / 2;
  }

  // The colour of the sample at (x, y), or null when the shape does not
  // cover it.
  const CursorColor* colour_at(double x, double y) const {
    if (!(x >= left_ && x <= right_ && y >= top_ && y <= bottom_)) return nullptr;
    const double w = outline();
    bool inside = false;
    double nearest2 = std::numeric_limits<double>::infinity();
    for (const Edge& e : edges_) {
      if ((e.a.y > y) != (e.b.y > y) && x < e.ex * (y - e.a.y) / e.ey + e.a.x) inside = !inside;
      // Only an edge closer than the outline width matters for the distance.
      if (w == 0 || x < e.left || x > e.right || y < e.top || y > e.bottom) continue;
      double t = e.length2 > 0 ? ((x - e.a.x) * e.ex + (y - e.a.y) * e.ey) / e.length2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double dx = x - (e.a.x + t * e.ex);
      const double dy = y - (e.a.y + t * e.ey);
      nearest2 = std::min(nearest2, dx * dx + dy * dy);
    }
    if (w == 0) return inside ? &shape_->fill : nullptr;
    if (inside) return nearest2 < w * w ? &shape_->outline : &shape_->fill;
    return nearest2 < w * w / 4 ? &shape_->outline : nullptr;
  }

 private:
  struct Edge {
    Point a, b;
    double ex, ey, length2;
    double left, right, top, bottom;  // the edge's extent widened by the outline
  };

  // The outline width; 0 for none (also for a negative or NaN width).
  double outline() const { return shape_->outline_width > 0 ? shape_->outline_width : 0; }

  const CursorShape* shape_;
  std::vector<Edge> edges_;
  double left_ = std::numeric_limits<double>::infinity();
  double top_ = std::numeric_limits<double>::infinity();
  double right_ = -std::numeric_limits<double>::infinity();
  double bottom_ = -std::numeric_limits<double>::infinity();
};

// ---------------------------------------------------------------------------
// Vector drawings

CursorShape polygon(std::vector<Point> points, CursorColor fill, CursorColor outline,
                    double outline_width = kOutlineWidth) {
  return {std::move(points), outline_width, fill, outline};
}

// The rectangle x a to b by y c to d.
CursorShape rectangle(double a, double b, double c, double d, CursorColor fill, CursorColor outline,
                      double outline_width = kOutlineWidth) {
  return polygon({{a, c}, {b, c}, {b, d}, {a, d}}, fill, outline, outline_width);
}

struct VectorDrawing {
  double width;
  double height;
  Point hot_spot;
  std::vector<CursorShape> shapes;
};

VectorDrawing vector_drawing(CursorKind kind, CursorColor fill, CursorColor outline) {
  switch (kind) {
    case CursorKind::Arrow:
      return {24, 32, {2, 2},
              {polygon({{2, 2}, {2, 21.5}, {6.8, 17.3}, {10.1, 25}, {13.3, 23.6}, {10, 16.1},
                        {16.5, 16.1}},
                       fill, outline)}};
    case CursorKind::PointingHand:
      // The hand, then the gaps between the fingers in the outline colour.
      return {28, 32, {10.8, 2},
              {polygon({{9, 2},      {12, 2},     {12.6, 3},   {12.6, 12.5}, {17, 13},
                        {21, 13.8},  {24, 15},    {25, 17},    {24.6, 22.5}, {22.5, 27},
                        {20, 29},    {11.5, 29},  {9, 27.5},   {4, 20.5},    {3.6, 18},
                        {5, 16.5},   {7, 16.8},   {8.6, 18.5}, {8.6, 3}},
                       fill, outline),
               rectangle(12.4, 13.4, 12.5, 18, outline, outline, 0),
               rectangle(16.4, 17.4, 13.3, 18.3, outline, outline, 0),
               rectangle(20.4, 21.4, 14.2, 18.7, outline, outline, 0)}};
    case CursorKind::IBeam:
      return {22, 24, {11.2, 12},
              {rectangle(10, 12.4, 4, 20, fill, outline), rectangle(5.5, 10.5, 2, 4.4, fill, outline),
               rectangle(11.9, 16.9, 2, 4.4, fill, outline),
               rectangle(5.5, 10.5, 19.6, 22, fill, outline),
               rectangle(11.9, 16.9, 19.6, 22, fill, outline)}};
    case CursorKind::Crosshair:
      return {24, 24, {12, 12},
              {rectangle(11, 13, 2, 22, fill, outline), rectangle(2, 22, 11, 13, fill, outline)}};
    case CursorKind::OpenHand:
      return {32, 32, {16, 16},
              {polygon({{6, 12},    {7.5, 9.5}, {9.5, 10.5}, {10, 6},   {12.5, 5},  {13.5, 9.5},
                        {15, 3.5},  {17.5, 3.5}, {18, 9.5},  {20.5, 5}, {23, 6},    {22.5, 13},
                        {26, 11},   {28, 13},   {25, 22},    {22, 27},  {12, 27.5}, {7, 20}},
                       fill, outline)}};
    case CursorKind::ClosedHand:
      return {32, 32, {16, 16},
              {polygon({{6, 15.5}, {7, 12.5},  {9.5, 11.5}, {11, 13},   {11.5, 10.5}, {13.5, 9},
                        {15.5, 10.5}, {16.5, 9}, {18.5, 8.5}, {20, 10.5}, {21, 9},    {23.5, 9.5},
                        {24.5, 12}, {26, 11.5}, {27, 14},   {26.5, 20}, {24, 25},     {19, 27},
                        {12, 27},  {8, 24},    {6.5, 19}},
                       fill, outline)}};
    case CursorKind::None: break;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Pixel bitmaps: one character per cell of 1.5 by 1.5 points (3 by 3
// pixels), "#" dark, "." white, a blank transparent.

struct PixelBitmap {
  Point hot_spot;
  std::span<const std::string_view> rows;
};

constexpr std::string_view kPixelArrow[] = {
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ",
    "#....#      ", "#.....#     ", "#......#    ", "#.......#   ", "#........#  ",
    "#.........# ", "#.....######", "#..#..#     ", "#.#.#..#    ", "##  #..#    ",
    "#    #..#   ", "     #..#   ", "      ##    ",
};

constexpr std::string_view kPixelPointingHand[] = {
    "     ##         ", "    #..#        ", "    #..#        ", "    #..#        ",
    "    #..###      ", "    #..#..###   ", "    #..#..#..## ", "#   #..#..#..#.#",
    "##  #..#..#..#.#", "#.# #..........#", "#..##..........#", " #.............#",
    " #............# ", "  #...........# ", "  #..........#  ", "   #.........#  ",
    "   #.........#  ", "    #########   ",
};

constexpr std::string_view kPixelIBeam[] = {
    "### ###", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ",
    "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "### ###",
};

std::optional<PixelBitmap> pixel_bitmap(CursorKind kind) {
  switch (kind) {
    case CursorKind::Arrow: return PixelBitmap{{0, 0}, kPixelArrow};
    case CursorKind::PointingHand: return PixelBitmap{{8.25, 0}, kPixelPointingHand};
    case CursorKind::IBeam: return PixelBitmap{{5.25, 11.25}, kPixelIBeam};
    default: return std::nullopt;
  }
}

CursorImage draw_pixel_bitmap(const PixelBitmap& bitmap) {
  std::size_t columns = 0;
  for (std::string_view row : bitmap.rows) columns = std::max(columns, row.size());
  CursorImage image = blank_image(columns * 1.5, bitmap.rows.size() * 1.5, bitmap.hot_spot);
  for (std::uint32_t y = 0; y < image.pixel_height; ++y) {
    const std::string_view row = bitmap.rows[y / 3];
    for (std::uint32_t x = 0; x < image.pixel_width; ++x) {
      const char cell = x / 3 < row.size() ? row[x / 3] : ' ';
      if (cell != '#' && cell != '.') continue;
      const CursorColor c = cell == '#' ? kDark : kWhite;
      std::uint8_t* out = image.pixels.data() + (std::size_t{y} * image.pixel_width + x) * 4;
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
      out[3] = c.a;
    }
  }
  return image;
}

// ---------------------------------------------------------------------------
// The round sets

CursorImage dot_cursor() {
  const CursorCircle circles[] = {{{14, 14}, 11, {0, 0, 0, 70}},
                                  {{14, 14}, 7, {255, 255, 255, 230}},
                                  {{14, 14}, 5, {30, 30, 30, 255}}};
  return rasterize_circles(28, 28, {14, 14}, circles);
}

CursorImage touch_cursor() {
  const CursorCircle circles[] = {{{16, 16}, 14, {255, 255, 255, 150}},
                                  {{16, 16}, 11.5, {120, 120, 120, 120}},
                                  {{16, 16}, 4, {40, 40, 40, 220}}};
  return rasterize_circles(32, 32, {16, 16}, circles);
}

}  // namespace

CursorKind cursor_kind(std::string_view name) {
  static constexpr std::pair<std::string_view, CursorKind> kNames[] = {
      {"arrow", CursorKind::Arrow},
      {"dragCopy", CursorKind::Arrow},
      {"dragLink", CursorKind::Arrow},
      {"contextualMenu", CursorKind::Arrow},
      {"disappearingItem", CursorKind::Arrow},
      {"busyButClickable", CursorKind::Arrow},
      {"operationNotAllowed", CursorKind::Arrow},
      {"pointingHand", CursorKind::PointingHand},
      {"iBeam", CursorKind::IBeam},
      {"iBeamCursorForVerticalLayout", CursorKind::IBeam},
      {"crosshair", CursorKind::Crosshair},
      {"openHand", CursorKind::OpenHand},
      {"closedHand", CursorKind::ClosedHand},
  };
  for (const auto& [known, kind] : kNames) {
    if (known == name) return kind;
  }
  return CursorKind::None;
}

std::optional<CursorImage> cursor_set_catalog(std::string_view set, std::string_view type_name) {
  if (set == "dot") return dot_cursor();
  if (set == "touch") return touch_cursor();
  const CursorKind kind = cursor_kind(type_name);
  if (set == "macos") return vector_cursor(kind, kDark, kWhite);
  if (set == "light") return vector_cursor(kind, kWhite, kDark);
  if (set == "pixel") {
    if (auto bitmap = pixel_bitmap(kind)) return draw_pixel_bitmap(*bitmap);
  }
  return std::nullopt;
}

CursorImage rasterize_circles(double width, double height, Point hot_spot,
                              std::span<const CursorCircle> circles) {
  return sample_image(width, height, hot_spot, [&](double x, double y) -> const CursorColor* {
    for (auto it = circles.rbegin(); it != circles.rend(); ++it) {
      const double dx = x - it->centre.x;
      const double dy = y - it->centre.y;
      if (it->radius >= 0 && dx * dx + dy * dy <= it->radius * it->radius) return &it->color;
    }
    return nullptr;
  });
}

CursorImage rasterize_shapes(double width, double height, Point hot_spot,
                             std::span<const CursorShape> shapes) {
  std::vector<PreparedShape> prepared;
  prepared.reserve(shapes.size());
  for (const CursorShape& shape : shapes) {
    if (!shape.points.empty()) prepared.emplace_back(shape);
  }
  return sample_image(width, height, hot_spot, [&](double x, double y) -> const CursorColor* {
    for (auto it = prepared.rbegin(); it != prepared.rend(); ++it) {
      if (const CursorColor* c = it->colour_at(x, y)) return c;
    }
    return nullptr;
  });
}

std::optional<CursorImage> vector_cursor(CursorKind kind, CursorColor fill, CursorColor outline) {
  if (kind == CursorKind::None) return std::nullopt;
  const VectorDrawing drawing = vector_drawing(kind, fill, outline);
  return rasterize_shapes(drawing.width, drawing.height, drawing.hot_spot, drawing.shapes);
}

}  // namespace kr::session

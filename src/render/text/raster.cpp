#include "render/text/raster.hpp"

#include <algorithm>
#include <cmath>

#include <hb.h>

namespace kr::render {
namespace {

struct Point {
  float x = 0;
  float y = 0;
};

// One glyph outline in font units (y up), as the face's outline table gives it.
struct Outline {
  enum class Op : std::uint8_t { Move, Line, Quad, Cubic, Close };
  struct Command {
    Op op;
    Point p[3];
  };
  std::vector<Command> commands;
  bool has_points = false;
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;

  void add(Op op, std::initializer_list<Point> points) {
    Command c{op, {}};
    int i = 0;
    for (Point p : points) {
      c.p[i++] = p;
      if (!has_points) {
        xmin = xmax = p.x;
        ymin = ymax = p.y;
        has_points = true;
      }
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
    commands.push_back(c);
  }
};

void on_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  static_cast<Outline*>(data)->add(Outline::Op::Move, {{x, y}});
}
void on_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  static_cast<Outline*>(data)->add(Outline::Op::Line, {{x, y}});
}
void on_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
             void*) {
  static_cast<Outline*>(data)->add(Outline::Op::Quad, {{cx, cy}, {x, y}});
}
void on_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
  static_cast<Outline*>(data)->add(Outline::Op::Cubic, {{c1x, c1y}, {c2x, c2y}, {x, y}});
}
void on_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  static_cast<Outline*>(data)->add(Outline::Op::Close, {});
}

hb_draw_funcs_t* outline_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, on_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, on_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, on_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, on_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, on_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

Outline glyph_outline(const FontFace& face, std::uint16_t glyph) {
  Outline outline;
#if HB_VERSION_ATLEAST(7, 0, 0)
  hb_font_draw_glyph(face.hb_font(), glyph, outline_funcs(), &outline);
#else
  hb_font_get_glyph_shape(face.hb_font(), glyph, outline_funcs(), &outline);
#endif
  return outline;
}

// Signed-area coverage accumulation: every line adds its signed area to the
// cells it crosses; a running sum over the cells, row by row, then gives each
// pixel's coverage.
class Accumulator {
 public:
  Accumulator(int width, int height)
      : w_(width), h_(height), cells_(static_cast<std::size_t>(width) * height + 4, 0.0f) {}

  void line(Point p0, Point p1) {
    p0 = clamp(p0);
    p1 = clamp(p1);
    if (p0.y == p1.y) return;
    float dir = 1;
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      dir = -1;
    }
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    float x = p0.x;
    const int y_end = std::min(h_, static_cast<int>(std::ceil(p1.y)));
    for (int y = std::max(static_cast<int>(p0.y), 0); y < y_end; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * w_;
      const float dy = std::min(static_cast<float>(y + 1), p1.y) - std::max(static_cast<float>(y), p0.y);
      const float x_next = x + dxdy * dy;
      const float d = dy * dir;
      const float x0 = std::min(x, x_next);
      const float x1 = std::max(x, x_next);
      const float x0_floor = std::floor(x0);
      const int x0i = static_cast<int>(x0_floor);
      const float x1_ceil = std::ceil(x1);
      const int x1i = static_cast<int>(x1_ceil);
      if (x1i <= x0i + 1) {
        const float xmf = 0.5f * (x + x_next) - x0_floor;
        add(row, x0i, d - d * xmf);
        add(row, x0i + 1, d * xmf);
      } else {
        const float s = 1.0f / (x1 - x0);
        const float x0f = x0 - x0_floor;
        const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
        const float x1f = x1 - x1_ceil + 1.0f;
        const float am = 0.5f * s * x1f * x1f;
        add(row, x0i, d * a0);
        if (x1i == x0i + 2) {
          add(row, x0i + 1, d * (1.0f - a0 - am));
        } else {
          const float a1 = s * (1.5f - x0f);
          add(row, x0i + 1, d * (a1 - a0));
          for (int xi = x0i + 2; xi < x1i - 1; ++xi) add(row, xi, d * s);
          const float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
          add(row, x1i - 1, d * (1.0f - a2 - am));
        }
        add(row, x1i, d * am);
      }
      x = x_next;
    }
  }

  // How far a curve bends at three consecutive control points: the squared
  // length of their second difference.
  static float deviation(Point a, Point b, Point c) {
    const float dx = a.x - 2 * b.x + c.x;
    const float dy = a.y - 2 * b.y + c.y;
    return dx * dx + dy * dy;
  }

  // Draws the curve `at(t)`, t from 0 to 1, from `start` to `end` as straight
  // segments, more of them the more it bends (`dev`); a nearly straight one is
  // a single segment.
  template <class At>
  void flatten(Point start, Point end, float dev, At at) {
    if (dev < 0.333f) {
      line(start, end);
      return;
    }
    const int n = 1 + static_cast<int>(std::floor(std::sqrt(std::sqrt(3.0f * dev))));
    Point prev = start;
    for (int i = 1; i <= n; ++i) {
      const Point p = at(static_cast<float>(i) / static_cast<float>(n));
      line(prev, p);
      prev = p;
    }
  }

  void quad(Point p0, Point p1, Point p2) {
    flatten(p0, p2, deviation(p0, p1, p2), [&](float t) {
      const float u = 1 - t;
      return Point{u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                   u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
    });
  }

  void cubic(Point p0, Point p1, Point p2, Point p3) {
    flatten(p0, p3, std::max(deviation(p0, p1, p2), deviation(p1, p2, p3)), [&](float t) {
      const float u = 1 - t;
      const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
      return Point{a * p0.x + b * p1.x + c * p2.x + e * p3.x,
                   a * p0.y + b * p1.y + c * p2.y + e * p3.y};
    });
  }

  // Calls f(i, j, coverage) for every raster pixel with coverage above 0.
  template <class F>
  void for_each(F&& f) const {
    float sum = 0;
    for (int j = 0; j < h_; ++j) {
      for (int i = 0; i < w_; ++i) {
        sum += cells_[static_cast<std::size_t>(j) * w_ + i];
        const float c = std::min(std::fabs(sum), 1.0f);
        if (c > 0) f(i, j, c);
      }
    }
  }

 private:
  Point clamp(Point p) const {
    return {std::clamp(p.x, 0.0f, static_cast<float>(w_)), std::clamp(p.y, 0.0f, static_cast<float>(h_))};
  }
  void add(std::size_t row, int x, float v) {
    if (x < 0) return;
    const std::size_t i = row + static_cast<std::size_t>(x);
    if (i < cells_.size()) cells_[i] += v;
  }

  int w_;
  int h_;
  std::vector<float> cells_;
};

void draw_glyph(const PositionedGlyph& g, float scale, float origin_x, float baseline,
                std::span<float> coverage, std::uint32_t width, std::uint32_t height) {
  const float ex = g.x + origin_x;
  const float ey = g.y + baseline;
  const float ix = std::trunc(ex);
  const float iy = std::trunc(ey);
  const float fx = ex - ix;
  const float fy = ey - iy;
  const Outline outline = glyph_outline(*g.face, g.glyph);
  if (!outline.has_points) return;
  const long left = static_cast<long>(std::floor(fx + outline.xmin * scale) + ix);
  const long top = static_cast<long>(std::floor(fy - outline.ymax * scale) + iy);
  const long right = static_cast<long>(std::ceil(fx + outline.xmax * scale) + ix);
  const long bottom = static_cast<long>(std::ceil(fy - outline.ymin * scale) + iy);
  // Nothing of a glyph that lies wholly outside the buffer is rasterised.
  if (right <= 0 || bottom <= 0 || left >= static_cast<long>(width) ||
      top >= static_cast<long>(height) || right <= left || bottom <= top)
    return;
  const int rw = static_cast<int>(right - left);
  const int rh = static_cast<int>(bottom - top);
  Accumulator acc(rw, rh);
  auto map = [&](Point p) {
    return Point{p.x * scale + ex - static_cast<float>(left), ey - static_cast<float>(top) - p.y * scale};
  };
  Point start{}, pen{};
  for (const Outline::Command& c : outline.commands) {
    switch (c.op) {
      case Outline::Op::Move:
        if (pen.x != start.x || pen.y != start.y) acc.line(pen, start);
        start = pen = map(c.p[0]);
        break;
      case Outline::Op::Line: {
        const Point to = map(c.p[0]);
        acc.line(pen, to);
        pen = to;
        break;
      }
      case Outline::Op::Quad: {
        const Point to = map(c.p[1]);
        acc.quad(pen, map(c.p[0]), to);
        pen = to;
        break;
      }
      case Outline::Op::Cubic: {
        const Point to = map(c.p[2]);
        acc.cubic(pen, map(c.p[0]), map(c.p[1]), to);
        pen = to;
        break;
      }
      case Outline::Op::Close:
        acc.line(pen, start);
        pen = start;
        break;
    }
  }
  if (pen.x != start.x || pen.y != start.y) acc.line(pen, start);
  acc.for_each([&](int i, int j, float c) {
    const long bx = left + i;
    const long by = top + j;
    if (bx < 0 || by < 0 || bx >= static_cast<long>(width) || by >= static_cast<long>(height)) return;
    float& cell = coverage[static_cast<std::size_t>(by) * width + static_cast<std::size_t>(bx)];
    cell = std::min(cell + c, 1.0f);
  });
}

}  // namespace

TextImage TextImage::transparent(std::uint32_t width, std::uint32_t height) {
  TextImage image;
  image.width = std::max(width, 1u);
  image.height = std::max(height, 1u);
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
  return image;
}

void rasterize_text(const TextFont& font, std::string_view text, float x, float baseline,
                    std::span<float> coverage, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || coverage.size() < static_cast<std::size_t>(width) * height) return;
  for (const PositionedGlyph& g : shape_text(font, text).glyphs)
    draw_glyph(g, font.face_scale(*g.face), x, baseline, coverage, width, height);
}

void box_blur(std::span<float> buffer, std::uint32_t width, std::uint32_t height, int radius) {
  if (radius <= 0 || width == 0 || height == 0) return;
  const std::size_t w = width, h = height, r = static_cast<std::size_t>(radius);
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  std::vector<float> pass(w * h);
  // Running sums over the window [x − r, x + r] clipped to the row, in double
  // precision so that pixels far from any ink stay exactly 0. Eight rows are
  // summed side by side, which keeps the adds independent of each other.
  constexpr std::size_t kRows = 8;
  for (std::size_t y0 = 0; y0 < h; y0 += kRows) {
    const std::size_t rows = std::min(kRows, h - y0);
    double sum[kRows] = {};
    for (std::size_t k = 0; k < rows; ++k)
      for (std::size_t x = 0; x < std::min(r, w); ++x) sum[k] += buffer[(y0 + k) * w + x];
    const float* base = buffer.data() + y0 * w;
    float* out = pass.data() + y0 * w;
    auto step = [&](std::size_t x, bool enters, bool leaves) {
      for (std::size_t k = 0; k < rows; ++k) {
        const float* row = base + k * w;
        if (enters) sum[k] += row[x + r];
        if (leaves) sum[k] -= row[x - r - 1];
        out[k * w + x] = static_cast<float>(sum[k]) * scale;
      }
    };
    // Where the window's ends lie inside the row decides which values enter
    // and leave; the middle stretch, the long one, needs no tests.
    std::size_t x = 0;
    for (; x < w && x <= r; ++x) step(x, x + r < w, false);
    for (; x + r < w; ++x) step(x, true, true);
    for (; x < w; ++x) step(x, false, true);
  }
  // The vertical pass keeps one running sum per column and walks the rows in
  // order.
  std::vector<double> sums(w, 0.0);
  for (std::size_t y = 0; y < std::min(r, h); ++y)
    for (std::size_t x = 0; x < w; ++x) sums[x] += pass[y * w + x];
  for (std::size_t y = 0; y < h; ++y) {
    if (y + r < h)
      for (std::size_t x = 0; x < w; ++x) sums[x] += pass[(y + r) * w + x];
    if (y > r)
      for (std::size_t x = 0; x < w; ++x) sums[x] -= pass[(y - r - 1) * w + x];
    for (std::size_t x = 0; x < w; ++x) buffer[y * w + x] = static_cast<float>(sums[x]) * scale;
  }
}

float rounded_box_coverage(float px, float py, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::fabs(px - cx) - (hw - r);
  const float qy = std::fabs(py - cy) - (hh - r);
  const float ox = std::max(qx, 0.0f);
  const float oy = std::max(qy, 0.0f);
  const float d = std::min(std::max(qx, qy), 0.0f) + std::sqrt(ox * ox + oy * oy) - r;
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void blend_over(std::uint8_t* p, float a, float r, float g, float b) {
  const float colour[4] = {r, g, b, 1.0f};
  for (int k = 0; k < 4; ++k)
    p[k] = round_to_byte((1.0f - a) * static_cast<float>(p[k]) + a * colour[k] * 255.0f);
}

void draw_text_layer(TextImage& target, std::span<float> shadow_mask, const TextFont& font,
                     std::string_view text, float x, float y, Rgba color, float opacity,
                     float blur) {
  if (!(opacity > 0)) return;
  const int h = std::max(static_cast<int>(std::round(blur * 0.5f)), 0);
  const long m = 3L * h + 2;
  const ShapedText shaped = shape_text(font, text);
  const long left = std::max(static_cast<long>(std::floor(x)) - m, 0L);
  const long top = std::max(static_cast<long>(std::floor(y - font.ascent())) - m, 0L);
  const long width = std::min(static_cast<long>(std::ceil(shaped.width)) + 2 + 2 * m,
                              static_cast<long>(target.width) - left);
  const long height = std::min(static_cast<long>(std::ceil(line_metrics(font).height)) + 2 * m + 2,
                               static_cast<long>(target.height) - top);
  if (width <= 0 || height <= 0) return;
  const auto lw = static_cast<std::uint32_t>(width);
  const auto lh = static_cast<std::uint32_t>(height);
  std::vector<float> local(static_cast<std::size_t>(lw) * lh, 0.0f);
  rasterize_text(font, text, x - static_cast<float>(left), y - static_cast<float>(top), local, lw, lh);
  for (int pass = 0; h > 0 && pass < 3; ++pass) box_blur(local, lw, lh, h);
  const bool masked = shadow_mask.size() >= static_cast<std::size_t>(target.width) * target.height;
  for (std::uint32_t j = 0; j < lh; ++j) {
    for (std::uint32_t i = 0; i < lw; ++i) {
      const float a = local[static_cast<std::size_t>(j) * lw + i] * opacity * color.a;
      if (!(a > 0)) continue;
      const auto tx = static_cast<std::uint32_t>(left) + i;
      const auto ty = static_cast<std::uint32_t>(top) + j;
      if (masked) {
        float& s = shadow_mask[static_cast<std::size_t>(ty) * target.width + tx];
        s = std::max(s, a);
      }
      blend_over(target.pixel(tx, ty), a, color.r, color.g, color.b);
    }
  }
}

}  // namespace kr::render

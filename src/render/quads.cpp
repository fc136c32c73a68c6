#include "render/quads.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kr::render {
namespace {

constexpr std::size_t kMaxStops = 8;

std::uint32_t mode(ShaderMode m) { return static_cast<std::uint32_t>(m); }

Vec4 dst_of(const Rect& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

Vec4 uv_of(const Rect& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.w),
          static_cast<float>(r.y + r.h)};
}

Vec4 color_of(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

// Builds quads of one frame size.
class QuadWriter {
 public:
  QuadWriter(std::vector<Quad>& quads, std::uint32_t width, std::uint32_t height)
      : quads_(quads), width_(width), height_(height) {}

  Quad& add(ShaderMode m, const Rect& rect, GpuImage texture = {}) {
    Quad& q = quads_.emplace_back(Quad{neutral_params(width_, height_), std::move(texture), nullptr});
    q.params.mode = mode(m);
    q.params.dst = dst_of(rect);
    return q;
  }

  void shadow(const std::optional<LayerShadow>& shadow, const Rect& rect, float radius, float alpha_scale = 1) {
    if (!shadow) return;
    Quad& q = add(ShaderMode::Shadow, rect);
    q.params.radius = radius;
    q.params.blur = std::max(shadow->blur, 0.5f);
    q.params.alpha = shadow->opacity * alpha_scale;
    q.params.color = color_of(shadow->color);
    q.params.grad_start = shadow->offset;
    q.params.extra.x = std::max(shadow->falloff, 0.0f);
  }

  void operator()(const Layer::Textured& l) {
    shadow(l.shadow, l.rect, l.radius);
    body(l.texture, l.uv, l.rect, l.radius);
    const float b = l.border_width.value_or(0);
    if (!(b > 0)) return;
    Quad& border = add(ShaderMode::Solid, l.rect);
    border.params.radius = l.radius;
    border.params.color = color_of(l.border_color);
    const Rect inset = {l.rect.x + b, l.rect.y + b, l.rect.w - 2.0 * b, l.rect.h - 2.0 * b};
    body(l.texture, l.uv, inset, std::max(l.radius - b, 0.0f));
  }

  void operator()(const Layer::Camera& l) {
    shadow(l.shadow, l.rect, l.radius);
    Quad& q = body(l.texture, l.uv, l.rect, l.radius);
    q.params.mirror = l.mirror ? 1 : 0;
    if (!l.grade || l.grade->is_neutral()) return;
    q.params.grade = 1;
    q.lut = l.lut;
    const float tw = l.texture ? static_cast<float>(l.texture.width()) : 1.0f;
    const float th = l.texture ? static_cast<float>(l.texture.height()) : 1.0f;
    write_grade(q.params, *l.grade, l.lut ? l.lut->size() : 2, 1 / std::max(tw, 1.0f), 1 / std::max(th, 1.0f));
    // The table maps its own domain; the shader normalises its input by it.
    const auto lo = l.lut ? l.lut->domain_min() : std::array<float, 3>{0, 0, 0};
    const auto hi = l.lut ? l.lut->domain_max() : std::array<float, 3>{1, 1, 1};
    q.params.stops[0] = {lo[0], lo[1], lo[2], 0};
    q.params.stops[1] = {hi[0], hi[1], hi[2], 0};
  }

  void operator()(const Layer::Cursor& l) {
    Quad& q = add(ShaderMode::Sprite, l.rect, l.texture);
    q.params.pivot = l.pivot;
    q.params.rotation = l.rotation;
    q.params.alpha = l.alpha;
  }

  void operator()(const Layer::Solid& l) {
    shadow(l.shadow, l.rect, l.radius);
    Quad& q = add(ShaderMode::Solid, l.rect);
    q.params.color = color_of(l.color);
    q.params.radius = l.radius;
  }

  void operator()(const MaskEffect& mask) { std::visit(*this, mask.form); }

  void operator()(const MaskEffect::Blur& m) {
    Quad& q = add(ShaderMode::MaskBlur, m.rect, m.texture);
    q.params.uv = uv_of(m.uv);
    q.params.radius = m.radius;
    q.params.color = color_of(m.color);
    q.params.grad_start = {static_cast<float>(m.clip.x), static_cast<float>(m.clip.y)};
    q.params.grad_end = {static_cast<float>(m.clip.x + m.clip.w), static_cast<float>(m.clip.y + m.clip.h)};
    const float tw = m.texture ? static_cast<float>(m.texture.width()) : 1.0f;
    const float th = m.texture ? static_cast<float>(m.texture.height()) : 1.0f;
    q.params.extra = {m.blur / std::max(tw, 1.0f), m.blur / std::max(th, 1.0f), std::clamp(m.tint, 0.0f, 1.0f), 0};
  }

  void operator()(const MaskEffect::Highlight& m) {
    Quad& q = add(ShaderMode::Highlight, m.rect);
    q.params.radius = m.radius;
    q.params.color = {0, 0, 0, m.dim};
    const std::size_t holes = std::min(m.holes.size(), kMaxStops);
    q.params.stop_count = static_cast<std::uint32_t>(holes);
    for (std::size_t i = 0; i < holes; ++i) q.params.stops[i] = dst_of(m.holes[i]);
  }

  void operator()(const Layer::Click& l) {
    const double s = static_cast<double>(l.radius) + l.ring_width + 2;
    Quad& q = add(ShaderMode::Click, {l.center.x - s, l.center.y - s, 2 * s, 2 * s});
    q.params.color = color_of(l.fill_color);
    q.params.stops[0] = color_of(l.edge_color);
    q.params.extra = {l.radius, l.ring_width, 0, 0};
  }

  void operator()(const Layer::Overlay& l) {
    shadow(l.shadow, l.rect, l.radius, l.alpha);
    Quad& q = add(ShaderMode::Premultiplied, l.rect, l.texture);
    q.params.uv = uv_of(l.uv);
    q.params.radius = l.radius;
    q.params.alpha = l.alpha;
    // Below a quarter pixel the blur is invisible; one sample a pixel then.
    if (l.blur > 0.25f)
      q.params.extra = {l.blur / std::max(static_cast<float>(l.rect.w), 1.0f),
                        l.blur / std::max(static_cast<float>(l.rect.h), 1.0f), 0, 0};
  }

  void operator()(const FrameBackground::None&) {}

  void operator()(const FrameBackground::Color& b) { add(ShaderMode::Solid, frame()).params.color = color_of(b.color); }

  void operator()(const FrameBackground::LinearGradient& b) {
    Quad& q = add(ShaderMode::Gradient, frame());
    q.params.grad_start = b.start;
    q.params.grad_end = b.end;
    const std::size_t stops = std::min(b.stops.size(), kMaxStops);
    q.params.stop_count = static_cast<std::uint32_t>(stops);
    for (std::size_t i = 0; i < stops; ++i) {
      const ColorStop& s = b.stops[i];
      q.params.stops[i] = {s.color.r, s.color.g, s.color.b, s.position};
    }
  }

  void operator()(const FrameBackground::Image& b) {
    Quad& q = add(ShaderMode::Textured, frame(), b.image);
    if (!b.image) return;
    // Cover the frame, cropping the picture equally on both sides.
    const double w = width_, h = height_, iw = b.image.width(), ih = b.image.height();
    const double s = std::max(w / iw, h / ih);
    const double fx = w / (iw * s), fy = h / (ih * s);
    q.params.uv = uv_of({(1 - fx) / 2, (1 - fy) / 2, fx, fy});
  }

 private:
  Quad& body(const GpuImage& texture, const Rect& uv, const Rect& rect, float radius) {
    Quad& q = add(ShaderMode::Textured, rect, texture);
    q.params.uv = uv_of(uv);
    q.params.radius = radius;
    return q;
  }

  Rect frame() const { return {0, 0, static_cast<double>(width_), static_cast<double>(height_)}; }

  std::vector<Quad>& quads_;
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace

void append_layer_quads(std::vector<Quad>& quads, const Layer& layer, std::uint32_t width, std::uint32_t height) {
  std::visit(QuadWriter(quads, width, height), layer.kind);
}

void append_background_quads(std::vector<Quad>& quads, const FrameBackground& background, std::uint32_t width,
                             std::uint32_t height) {
  std::visit(QuadWriter(quads, width, height), background.kind);
}

void append_transition_quads(std::vector<Quad>& quads, const FrameTransition& transition, const GpuImage& held,
                             std::uint32_t width, std::uint32_t height) {
  QuadWriter writer(quads, width, height);
  const Rect frame = {0, 0, static_cast<double>(width), static_cast<double>(height)};
  const float p = std::clamp(transition.progress, 0.0f, 1.0f);
  const auto black = [&](float alpha) { writer.add(ShaderMode::Solid, frame).params.alpha = alpha; };
  const auto held_quad = [&](float alpha) -> Quad& {
    Quad& q = writer.add(ShaderMode::Premultiplied, frame, held);
    q.params.alpha = alpha;
    return q;
  };
  if (transition.kind == 1) {
    if (held && p < 0.5f) {
      held_quad(1);
      black(2 * p);
    } else if (transition.held_id) {
      black(p < 0.5f ? 1 : 2 * (1 - p));
    } else {
      black(1 - p);
    }
  } else if (transition.kind >= 2) {
    if (!held) return black(1 - p);
    const float r = 0.04f * p * static_cast<float>(height);
    held_quad(1 - p).params.extra = {r / std::max(static_cast<float>(width), 1.0f),
                                     r / std::max(static_cast<float>(height), 1.0f), 0, 0};
  } else {
    if (held) held_quad(1 - p);
    else black(1 - p);
  }
}

namespace {

// A block of whole pixels: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct PixelBlock {
  long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool contains(const PixelBlock& b) const { return x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1; }
};

long floor_pixel(double v) { return static_cast<long>(std::floor(std::clamp(v, -1e9, 1e9))); }
long ceil_pixel(double v) { return static_cast<long>(std::ceil(std::clamp(v, -1e9, 1e9))); }

// The pixels a quad may touch, within the frame: those whose centres lie
// inside the area its vertices span (a shadow reaches past its caster by the
// feather and the offset; a turned sprite spans its turned corners), taken
// generously by whole pixels.
PixelBlock touched_pixels(const Params& p, long width, long height) {
  double x0 = p.dst.x, y0 = p.dst.y, x1 = double(p.dst.x) + p.dst.z, y1 = double(p.dst.y) + p.dst.w;
  if (p.mode == std::uint32_t(ShaderMode::Shadow)) {
    const double m = double(p.blur) * 3.0 + std::max(std::abs(p.grad_start.x), std::abs(p.grad_start.y)) + 1.0;
    x0 -= m, y0 -= m, x1 += m, y1 += m;
  } else if (p.mode == std::uint32_t(ShaderMode::Sprite) && p.rotation != 0) {
    const double c = std::cos(p.rotation), s = std::sin(p.rotation);
    double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
    for (double cx : {x0, x1})
      for (double cy : {y0, y1}) {
        const double vx = cx - p.pivot.x, vy = cy - p.pivot.y;
        const double tx = p.pivot.x + c * vx - s * vy, ty = p.pivot.y + s * vx + c * vy;
        lo_x = std::min(lo_x, tx), hi_x = std::max(hi_x, tx), lo_y = std::min(lo_y, ty), hi_y = std::max(hi_y, ty);
      }
    x0 = lo_x, y0 = lo_y, x1 = hi_x, y1 = hi_y;
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {0, 0, width, height};
  return {std::max(floor_pixel(x0) - 1, 0L), std::max(floor_pixel(y0) - 1, 0L), std::min(ceil_pixel(x1) + 1, width),
          std::min(ceil_pixel(y1) + 1, height)};
}

// The pixels whose centres lie in x0 .. x1 × y0 .. y1 (edges included).
PixelBlock pixels_centred_in(double x0, double y0, double x1, double y1) {
  if (!(x0 <= x1) || !(y0 <= y1)) return {};
  return {ceil_pixel(x0 - 0.5), ceil_pixel(y0 - 0.5), floor_pixel(x1 - 0.5) + 1, floor_pixel(y1 - 0.5) + 1};
}

// Whether the quad writes alpha 1 wherever it covers its pixel fully, and
// whether that is its whole rectangle (no rounded edge to feather).
struct Opacity {
  bool opaque = false;
  bool edge_feathered = true;
};

Opacity opacity_of(const Params& p) {
  switch (static_cast<ShaderMode>(p.mode)) {
    case ShaderMode::Solid: return {p.alpha * p.color.w == 1.0f, true};
    case ShaderMode::Gradient: return {p.alpha == 1.0f, false};
    case ShaderMode::Shadow:
    case ShaderMode::Sprite:
    case ShaderMode::MaskBlur:
    case ShaderMode::Highlight:
    case ShaderMode::Click:
    case ShaderMode::Premultiplied: return {};
    default: return {p.alpha == 1.0f, true};  // an opaque picture, graded or not
  }
}

// Up to two blocks of pixels an opaque quad overwrites whole: inside its
// rounded rectangle, the pixels whose centres lie half a pixel or more
// inside its edge (where the shader's coverage is exactly 1), taken as the
// band between the left and right corners and the band between the top and
// bottom ones. None for a quad that is not opaque.
std::array<PixelBlock, 2> overwritten_pixels(const Params& p) {
  const Opacity opacity = opacity_of(p);
  if (!opacity.opaque) return {};
  const double x = p.dst.x, y = p.dst.y, w = p.dst.z, h = p.dst.w;
  if (!std::isfinite(x) || !std::isfinite(y) || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
    return {};
  if (!opacity.edge_feathered) return {pixels_centred_in(x + 0.5, y + 0.5, x + w - 0.5, y + h - 0.5), {}};
  if (!(p.radius >= 0)) return {};
  const double corner = std::max(std::min({double(p.radius), w / 2, h / 2}), 0.5);
  return {pixels_centred_in(x + corner, y + 0.5, x + w - corner, y + h - 0.5),
          pixels_centred_in(x + 0.5, y + corner, x + w - 0.5, y + h - corner)};
}

}  // namespace

std::array<Rect, 2> overwritten_bands(const Quad& quad) {
  std::array<Rect, 2> bands{};
  const std::array<PixelBlock, 2> blocks = overwritten_pixels(quad.params);
  for (std::size_t i = 0; i < 2; ++i)
    if (!blocks[i].empty())
      bands[i] = {double(blocks[i].x0), double(blocks[i].y0), double(blocks[i].x1 - blocks[i].x0),
                  double(blocks[i].y1 - blocks[i].y0)};
  return bands;
}

Rect overwritten_block(const Quad& quad) {
  Rect largest{0, 0, 0, 0};
  for (const PixelBlock& block : overwritten_pixels(quad.params)) {
    if (block.empty()) continue;
    const double w = double(block.x1 - block.x0), h = double(block.y1 - block.y0);
    if (w * h > largest.w * largest.h) largest = {double(block.x0), double(block.y0), w, h};
  }
  return largest;
}

void drop_covered_quads(std::vector<Quad>& quads, std::uint32_t width, std::uint32_t height) {
  const long w = std::max<long>(width, 1), h = std::max<long>(height, 1);
  std::vector<PixelBlock> covered;  // what the quads after the one at hand overwrite
  std::vector<bool> keep(quads.size(), true);
  for (std::size_t i = quads.size(); i-- > 0;) {
    const PixelBlock touched = touched_pixels(quads[i].params, w, h);
    const bool hidden = touched.empty() || std::any_of(covered.begin(), covered.end(), [&](const PixelBlock& block) {
                          return block.contains(touched);
                        });
    if (hidden) {
      keep[i] = false;
      continue;
    }
    for (const PixelBlock& block : overwritten_pixels(quads[i].params))
      if (!block.empty()) covered.push_back(block);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < quads.size(); ++i)
    if (keep[i]) {
      if (kept != i) quads[kept] = std::move(quads[i]);
      ++kept;
    }
  quads.erase(quads.begin() + static_cast<std::ptrdiff_t>(kept), quads.end());
}

namespace {

// A plain opaque picture showing the whole of its texture, its corners
// rounded or not.
bool whole_plain_rounded_picture(const Quad& quad) {
  const Params& p = quad.params;
  return p.mode == std::uint32_t(ShaderMode::Textured) && p.grade == 0 && p.mirror == 0 && p.alpha == 1.0f &&
         p.radius >= 0 && quad.texture && quad.texture.opaque() && p.uv == Vec4{0, 0, 1, 1};
}

// The same with square corners (the first part of `copies_pixel_for_pixel`).
bool whole_plain_picture(const Quad& quad) { return whole_plain_rounded_picture(quad) && quad.params.radius == 0; }

}  // namespace

bool passes_planes_through(const Quad& quad, std::uint32_t width, std::uint32_t height) {
  if (!whole_plain_picture(quad) || quad.texture.format() != PictureFormat::Yuv420Bt709) return false;
  const Params& p = quad.params;
  return quad.texture.width() == width && quad.texture.height() == height &&
         p.dst == Vec4{0, 0, float(width), float(height)};
}

bool planes_fit_at(const Rect& rect) {
  const auto even = [](double v) { return std::isfinite(v) && v == std::floor(v) && std::fmod(v, 2) == 0; };
  return even(rect.x) && even(rect.y) && std::isfinite(rect.w) && rect.w == std::floor(rect.w) &&
         std::fmod(rect.w, 4) == 0 && rect.h > 0;
}

std::optional<Rect> planes_pass_through_block(const Quad& quad, std::uint32_t width, std::uint32_t height) {
  if (!whole_plain_rounded_picture(quad) || quad.texture.format() != PictureFormat::Yuv420Bt709) return std::nullopt;
  const Params& p = quad.params;
  if (p.dst.z != float(quad.texture.width()) || p.dst.w != float(quad.texture.height())) return std::nullopt;
  if (!planes_fit_at({p.dst.x, p.dst.y, p.dst.z, p.dst.w}) || p.dst.x < 0 || p.dst.y < 0 ||
      double(p.dst.x) + p.dst.z > width || double(p.dst.y) + p.dst.w > height)
    return std::nullopt;
  const Rect down = overwritten_bands(quad)[1];
  const double left = std::ceil(down.x / 8) * 8, right = std::floor((down.x + down.w) / 8) * 8;
  const double top = std::ceil(down.y / 4) * 4, bottom = std::floor((down.y + down.h) / 4) * 4;
  if (!(left < right) || !(top < bottom)) return std::nullopt;
  return Rect{left, top, right - left, bottom - top};
}

Rect quad_bounds(const Quad& quad) {
  const Params& p = quad.params;
  double left = p.dst.x, top = p.dst.y, right = double(p.dst.x) + p.dst.z, bottom = double(p.dst.y) + p.dst.w;
  if (p.mode == std::uint32_t(ShaderMode::Shadow)) {
    // As the vertex stage widens a shadow's quad.
    const double m = p.blur * 3.0 + std::max(std::abs(p.grad_start.x), std::abs(p.grad_start.y)) + 1.0;
    left -= m;
    top -= m;
    right += m;
    bottom += m;
  } else if (p.mode == std::uint32_t(ShaderMode::Sprite) && p.rotation != 0) {
    const double c = std::cos(p.rotation), s = std::sin(p.rotation);
    const double xs[2] = {left, right}, ys[2] = {top, bottom};
    left = top = std::numeric_limits<double>::infinity();
    right = bottom = -std::numeric_limits<double>::infinity();
    for (const double x : xs)
      for (const double y : ys) {
        const double tx = p.pivot.x + c * (x - p.pivot.x) - s * (y - p.pivot.y);
        const double ty = p.pivot.y + s * (x - p.pivot.x) + c * (y - p.pivot.y);
        left = std::min(left, tx);
        right = std::max(right, tx);
        top = std::min(top, ty);
        bottom = std::max(bottom, ty);
      }
  }
  return {left, top, right - left, bottom - top};
}

bool copies_pixel_for_pixel(const Quad& quad, std::uint32_t width, std::uint32_t height) {
  return quad.params.radius == 0 && copies_inside_pixel_for_pixel(quad, width, height);
}

bool copies_inside_pixel_for_pixel(const Quad& quad, std::uint32_t width, std::uint32_t height) {
  const Params& p = quad.params;
  if (!whole_plain_rounded_picture(quad) || quad.texture.format() != PictureFormat::Rgba) return false;
  const auto whole = [](float v) { return std::isfinite(v) && v == std::floor(v); };
  if (!whole(p.dst.x) || !whole(p.dst.y) || p.dst.z != float(quad.texture.width()) ||
      p.dst.w != float(quad.texture.height()))
    return false;
  return p.dst.x >= 0 && p.dst.y >= 0 && double(p.dst.x) + p.dst.z <= width && double(p.dst.y) + p.dst.w <= height;
}

std::vector<Quad> frame_quads(const FrameScene& scene, const GpuImage& usable_held) {
  std::vector<Quad> quads;
  quads.reserve(scene.layers.size() * 2 + 2);
  append_background_quads(quads, scene.background, scene.width, scene.height);
  for (const Layer& layer : scene.layers) append_layer_quads(quads, layer, scene.width, scene.height);
  if (scene.transition) {
    // Only a held frame asked for by id may be used.
    const GpuImage none;
    append_transition_quads(quads, *scene.transition, scene.transition->held_id ? usable_held : none, scene.width,
                            scene.height);
  }
  return quads;
}

}  // namespace kr::render

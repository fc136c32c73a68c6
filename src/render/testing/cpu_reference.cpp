#include "render/testing/cpu_reference.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/gpu_device.hpp"
#include "render/lut.hpp"

namespace kr::render::reference {
namespace {

constexpr double kEdgeBand = 1.0 / 64;

Vec2d operator+(Vec2d a, Vec2d b) { return {a.x + b.x, a.y + b.y}; }
Vec2d operator-(Vec2d a, Vec2d b) { return {a.x - b.x, a.y - b.y}; }
Vec4d operator*(Vec4d a, double s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
double mix(double a, double b, double t) { return a + (b - a) * t; }
Vec4d mix(Vec4d a, Vec4d b, double t) {
  return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t), mix(a.w, b.w, t)};
}

// --- blur and camera grade --------------------------------------------------------

using Color3 = std::array<double, 3>;

double luma(const Color3& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

Color3 mix3(const Color3& a, const Color3& b, double t) {
  return {mix(a[0], b[0], t), mix(a[1], b[1], t), mix(a[2], b[2], t)};
}

Vec4d blurred(const Fragment& f, Vec2d lo, Vec2d hi) {
  const Params& P = f.params;
  // The window shrunk by half a texel (collapsing to its centre when
  // narrower), so that filtering never reads outside it.
  const Vec2d half = {0.5 / f.tex.width, 0.5 / f.tex.height};
  const Vec2d mid = {(lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5};
  const Vec2d a = {std::min(lo.x + half.x, mid.x), std::min(lo.y + half.y, mid.y)};
  const Vec2d b = {std::max(hi.x - half.x, mid.x), std::max(hi.y - half.y, mid.y)};
  const double phase = ign(f.px) * 6.28318530;
  Vec4d sum;
  double weights = 0;
  for (int i = 0; i < 64; ++i) {
    const double r = std::sqrt((i + 0.5) / 64);
    const double angle = i * 2.39996323 + phase;
    const Vec2d tap = {std::clamp(f.t.x + std::cos(angle) * r * P.extra.x, a.x, b.x),
                       std::clamp(f.t.y + std::sin(angle) * r * P.extra.y, a.y, b.y)};
    const double w = std::exp(-2 * r * r);
    const Vec4d s = sample_linear(f.tex, tap);
    sum = {sum.x + s.x * w, sum.y + s.y * w, sum.z + s.z * w, sum.w + s.w * w};
    weights += w;
  }
  return sum * (1 / weights);
}

Color3 rotate_hue(const Color3& c, double turns) {
  const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
  const double i = 0.596 * c[0] - 0.274 * c[1] - 0.322 * c[2];
  const double q = 0.211 * c[0] - 0.523 * c[1] + 0.312 * c[2];
  const double a = turns * 6.28318530;
  const double i2 = std::cos(a) * i - std::sin(a) * q;
  const double q2 = std::sin(a) * i + std::cos(a) * q;
  return {y + 0.956 * i2 + 0.621 * q2, y - 0.272 * i2 - 0.647 * q2, y - 1.106 * i2 + 1.703 * q2};
}

Color3 lut_color(const Fragment& f, const Color3& c) {
  const Params& P = f.params;
  const double n = P.grade_d.x;
  const double lo[3] = {P.stops[0].x, P.stops[0].y, P.stops[0].z};
  const double hi[3] = {P.stops[1].x, P.stops[1].y, P.stops[1].z};
  double u[3];
  for (int k = 0; k < 3; ++k)
    u[k] = std::clamp((c[k] - lo[k]) / std::max(hi[k] - lo[k], 1e-6), 0.0, 1.0) * ((n - 1) / n) + 0.5 / n;
  const Vec4d s = sample_linear_3d(f.lut, u[0], u[1], u[2]);
  return {s.x, s.y, s.z};
}

// The camera grade of mode 1 applied to the colour c sampled at f.t.
Color3 camera_grade(const Fragment& f, Color3 c) {
  const Params& P = f.params;
  const double sharpen = P.grade_c.w;
  if (sharpen > 0) {
    const double dx = P.grade_d.y, dy = P.grade_d.z;
    Vec4d n;
    for (Vec2d d : {Vec2d{dx, 0}, Vec2d{-dx, 0}, Vec2d{0, dy}, Vec2d{0, -dy}}) {
      const Vec4d s = sample_linear(f.tex, f.t + d);
      n = {n.x + s.x, n.y + s.y, n.z + s.z, 0};
    }
    const double nn[3] = {n.x, n.y, n.z};
    for (int k = 0; k < 3; ++k) c[k] += (c[k] - nn[k] / 4) * sharpen * 1.5;
  }
  const double temperature = P.grade_a.x, tint = P.grade_a.y;
  const double balance[3] = {1 + 0.25 * temperature + 0.12 * tint, 1 - 0.2 * tint,
                             1 - 0.25 * temperature + 0.12 * tint};
  const double lift[3] = {P.grade_lift.x, P.grade_lift.y, P.grade_lift.z};
  const double gamma[3] = {P.grade_gamma.x, P.grade_gamma.y, P.grade_gamma.z};
  const double gain[3] = {P.grade_gain.x, P.grade_gain.y, P.grade_gain.z};
  const double offset[3] = {P.grade_offset.x, P.grade_offset.y, P.grade_offset.z};
  const double contrast = P.grade_a.z, pivot = P.grade_a.w;
  for (int k = 0; k < 3; ++k) {
    double v = c[k] * balance[k] + offset[k];
    v += lift[k] * (1 - v);
    v = std::pow(std::max(v, 0.0), gamma[k]) * gain[k];
    c[k] = (v - pivot) * contrast + pivot;
  }
  const double y = std::clamp(luma(c), 0.0, 1.0);
  for (double& v : c) v += P.grade_b.x * 0.3 * (1 - y) * (1 - y);
  for (double& v : c) v += P.grade_b.y * 0.3 * y * y;
  const double spread = std::clamp(std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}), 0.0, 1.0);
  const double boosted = luma(c);
  c = mix3({boosted, boosted, boosted}, c, 1 + P.grade_b.z * (1 - spread));
  const double grey = luma(c);
  c = mix3({grey, grey, grey}, c, P.grade_b.w);
  if (P.grade_c.x != 0) c = rotate_hue(c, P.grade_c.x);
  if (P.grade_c.y > 0) c = mix3(c, lut_color(f, c), P.grade_c.y);
  if (P.grade_c.z > 0) {
    const double seed = P.grade_d.w;
    const double g = ign(f.px + Vec2d{seed * 17, seed * 29}) - 0.5;
    for (double& v : c) v += g * P.grade_c.z * 0.18;
  }
  for (double& v : c) v = std::clamp(v, 0.0, 1.0);
  return c;
}

// --- the modes -----------------------------------------------------------------

Vec4d shade_solid(const Fragment& f) {
  const Params& P = f.params;
  const double a = f.coverage * P.alpha * P.color.w;
  return {P.color.x * a, P.color.y * a, P.color.z * a, a};
}

Vec4d shade_gradient(const Fragment& f) {
  const Params& P = f.params;
  const Vec2d d = {P.grad_end.x - P.grad_start.x, P.grad_end.y - P.grad_start.y};
  const Vec2d rel = {f.px.x / P.out_size.x - P.grad_start.x, f.px.y / P.out_size.y - P.grad_start.y};
  const double pos = std::clamp((rel.x * d.x + rel.y * d.y) / std::max(d.x * d.x + d.y * d.y, 1e-6), 0.0, 1.0);
  Vec4d c = {P.stops[0].x, P.stops[0].y, P.stops[0].z, 0};
  for (std::uint32_t i = 1; i < std::min<std::uint32_t>(P.stop_count, 8); ++i) {
    const Vec4 a = P.stops[i - 1], b = P.stops[i];
    if (pos >= a.w) {
      const double k = std::clamp((pos - a.w) / std::max(static_cast<double>(b.w) - a.w, 1e-5), 0.0, 1.0);
      c = mix(Vec4d{a.x, a.y, a.z, 0}, Vec4d{b.x, b.y, b.z, 0}, k);
    }
  }
  return Vec4d{c.x, c.y, c.z, 1} * P.alpha;
}

Vec4d shade_shadow(const Fragment& f) {
  const Params& P = f.params;
  const double sd_b = sd_round_box(f.p - Vec2d{P.grad_start.x, P.grad_start.y}, f.half_size, P.radius);
  double k = 1 - smoothstep(-P.blur * 0.5, P.blur, sd_b);
  if (P.extra.x > 0) {
    const double fade = 1 - std::clamp(f.sd / P.extra.x, 0.0, 1.0);
    k *= fade * fade;
  }
  const double a = k * P.alpha;
  return {P.color.x * a, P.color.y * a, P.color.z * a, a};
}

Vec4d shade_sprite(const Fragment& f) {
  const bool inside = f.uv.x >= 0 && f.uv.x <= 1 && f.uv.y >= 0 && f.uv.y <= 1;
  return sample_linear(f.tex, f.t) * (f.params.alpha * (inside ? 1.0 : 0.0));
}

Vec4d shade_mask_blur(const Fragment& f) {
  const Params& P = f.params;
  const Vec4d b = blurred(f, {P.grad_start.x, P.grad_start.y}, {P.grad_end.x, P.grad_end.y});
  const double a = f.coverage * P.alpha;
  return {mix(b.x, P.color.x, P.extra.z) * a, mix(b.y, P.color.y, P.extra.z) * a, mix(b.z, P.color.z, P.extra.z) * a,
          a};
}

Vec4d shade_highlight(const Fragment& f) {
  const Params& P = f.params;
  double open = 1;
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(P.stop_count, 8); ++i) {
    const Vec4 hole = P.stops[i];
    const Vec2d half = {hole.z * 0.5, hole.w * 0.5};
    const Vec2d centre = {hole.x + half.x, hole.y + half.y};
    const double inside = 1 - smoothstep(-0.5, 0.5, sd_round_box(f.px - centre, half, 0));
    open *= 1 - inside;
  }
  const double a = f.coverage * open * P.color.w * P.alpha;
  return {P.color.x * a, P.color.y * a, P.color.z * a, a};
}

Vec4d shade_click(const Fragment& f) {
  const Params& P = f.params;
  const double d = std::hypot(f.p.x, f.p.y), r = P.extra.x, w = P.extra.y;
  const double disc = 1 - smoothstep(r - 0.75, r + 0.75, d);
  const double ring = w > 0 ? 1 - smoothstep(w, w + 1, std::abs(d - r)) : 0;
  const Vec4 edge = P.stops[0];
  const double e = ring * edge.w;
  const double fa = disc * (1 - e) * P.color.w;
  return {(edge.x * e + P.color.x * fa) * P.alpha, (edge.y * e + P.color.y * fa) * P.alpha,
          (edge.z * e + P.color.z * fa) * P.alpha, (e + fa) * P.alpha};
}

Vec4d shade_premultiplied(const Fragment& f) {
  const Params& P = f.params;
  const Vec4d s = P.extra.x > 0 || P.extra.y > 0 ? blurred(f, {0, 0}, {1, 1}) : sample_linear(f.tex, f.t);
  return s * (f.coverage * P.alpha);
}

Vec4d shade_textured(const Fragment& f) {
  const Vec4d s = sample_linear(f.tex, f.t);
  const Color3 rgb = f.params.grade == 1 ? camera_grade(f, {s.x, s.y, s.z}) : Color3{s.x, s.y, s.z};
  const double a = f.coverage * f.params.alpha;
  return {rgb[0] * a, rgb[1] * a, rgb[2] * a, a};
}

// --- rasterising ---------------------------------------------------------------

TexelImage texels_of_bytes(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bytes) {
  TexelImage image;
  image.width = width;
  image.height = height;
  image.texels.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) image.texels[i] = static_cast<float>(bytes[i]) / 255.0f;
  return image;
}

Result<TexelImage> fetch_lut(const LutTexture& lut) {
  KR_TRY(lut.gpu().make_current());
  TexelImage image;
  image.width = image.height = image.depth = lut.size();
  image.texels.resize(4ull * lut.size() * lut.size() * lut.size());
  glGetTextureImage(lut.gl_name(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(image.texels.size() * sizeof(float)),
                    image.texels.data());
  KR_TRY(detail::take_gl_errors("The look-up table could not be read"));
  return image;
}

TexelImage identity_table() {
  TexelImage image;
  image.width = image.height = image.depth = 2;
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) image.texels.insert(image.texels.end(), {float(r), float(g), float(b), 1.0f});
  return image;
}

// The textures of the quads, fetched once each.
class TexelCache {
 public:
  Result<const TexelImage*> texture(const GpuImage& image) {
    if (!image) return &white_;
    auto [it, added] = textures_.try_emplace(image.gl_name());
    if (added) {
      KR_TRY_ASSIGN(auto bytes, read_rgba_pixels(image));
      it->second = texels_of_bytes(image.width(), image.height(), bytes);
    }
    return &it->second;
  }

  Result<const TexelImage*> lut(const LutTextureRef& lut) {
    if (!lut) return &identity_;
    auto [it, added] = luts_.try_emplace(lut->gl_name());
    if (added) {
      KR_TRY_ASSIGN(it->second, fetch_lut(*lut));
    }
    return &it->second;
  }

 private:
  TexelImage white_ = {1, 1, 1, {1, 1, 1, 1}};
  TexelImage identity_ = identity_table();
  std::map<std::uint32_t, TexelImage> textures_;
  std::map<std::uint32_t, TexelImage> luts_;
};

// Where the vertex stage puts a quad: its unrotated rectangle, and the
// rotation about the pivot that places it (mode 4 only).
struct Placement {
  double x0, y0, x1, y1;
  bool rotated;
  double cos_a, sin_a;
  Vec2d pivot;
};

Placement place(const Params& P) {
  double m = 0;
  if (P.mode == static_cast<std::uint32_t>(ShaderMode::Shadow))
    m = P.blur * 3.0 + std::max(std::abs(P.grad_start.x), std::abs(P.grad_start.y)) + 1.0;
  Placement q{P.dst.x - m, P.dst.y - m, P.dst.x + P.dst.z + m, P.dst.y + P.dst.w + m, false, 1, 0,
              {P.pivot.x, P.pivot.y}};
  if (P.mode == static_cast<std::uint32_t>(ShaderMode::Sprite) && P.rotation != 0) {
    q.rotated = true;
    q.cos_a = std::cos(static_cast<double>(P.rotation));
    q.sin_a = std::sin(static_cast<double>(P.rotation));
  }
  return q;
}

Fragment fragment_at(const Params& P, const TexelImage& tex, const TexelImage& lut, Vec2d px) {
  Fragment f{P, tex, lut, px};
  f.half_size = {P.dst.z * 0.5, P.dst.w * 0.5};
  f.center = {P.dst.x + f.half_size.x, P.dst.y + f.half_size.y};
  f.p = px - f.center;
  f.sd = sd_round_box(f.p, f.half_size, P.radius);
  f.coverage = 1 - smoothstep(-0.5, 0.5, f.sd);
  f.uv = {(px.x - P.dst.x) / P.dst.z, (px.y - P.dst.y) / P.dst.w};
  if (P.mirror == 1) f.uv.x = 1 - f.uv.x;
  f.t = {mix(P.uv.x, P.uv.z, f.uv.x), mix(P.uv.y, P.uv.w, f.uv.y)};
  return f;
}

std::uint8_t to_unorm8(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

void draw_quad(ReferenceFrame& frame, const Params& P, const TexelImage& tex, const TexelImage& lut) {
  const Placement q = place(P);
  // The bounding box of the drawn quad, in pixels.
  double bx0 = q.x0, by0 = q.y0, bx1 = q.x1, by1 = q.y1;
  if (q.rotated) {
    bx0 = by0 = INFINITY;
    bx1 = by1 = -INFINITY;
    for (double cx : {q.x0, q.x1})
      for (double cy : {q.y0, q.y1}) {
        const Vec2d v = Vec2d{cx, cy} - q.pivot;
        const Vec2d w = q.pivot + Vec2d{q.cos_a * v.x - q.sin_a * v.y, q.sin_a * v.x + q.cos_a * v.y};
        bx0 = std::min(bx0, w.x), bx1 = std::max(bx1, w.x), by0 = std::min(by0, w.y), by1 = std::max(by1, w.y);
      }
  }
  const auto first = [](double v) { return static_cast<std::int64_t>(std::max(std::floor(v - 1), 0.0)); };
  const std::int64_t xs = first(bx0), ys = first(by0);
  const std::int64_t xe = std::min<std::int64_t>(frame.width, static_cast<std::int64_t>(std::ceil(bx1 + 1)));
  const std::int64_t ye = std::min<std::int64_t>(frame.height, static_cast<std::int64_t>(std::ceil(by1 + 1)));
  for (std::int64_t y = ys; y < ye; ++y) {
    for (std::int64_t x = xs; x < xe; ++x) {
      Vec2d px = {x + 0.5, y + 0.5};
      if (q.rotated) {  // back to the unrotated quad
        const Vec2d v = px - q.pivot;
        px = q.pivot + Vec2d{q.cos_a * v.x + q.sin_a * v.y, -q.sin_a * v.x + q.cos_a * v.y};
      }
      if (px.x < q.x0 || px.x >= q.x1 || px.y < q.y0 || px.y >= q.y1) {
        const double outside = std::max({q.x0 - px.x, px.x - q.x1, q.y0 - px.y, px.y - q.y1});
        if (outside < kEdgeBand) frame.on_edge[y * frame.width + x] = 1;
        continue;
      }
      const double inside = std::min({px.x - q.x0, q.x1 - px.x, px.y - q.y0, q.y1 - px.y});
      if (inside < kEdgeBand) frame.on_edge[y * frame.width + x] = 1;
      const Vec4d src = shade(fragment_at(P, tex, lut, px));
      std::uint8_t* d = &frame.pixels[4 * (y * frame.width + x)];
      const double keep = 1 - src.w;
      const double s[4] = {src.x, src.y, src.z, src.w};
      for (int c = 0; c < 4; ++c) d[c] = to_unorm8(s[c] + d[c] / 255.0 * keep);
    }
  }
}

}  // namespace

Vec4d TexelImage::texel(std::int64_t x, std::int64_t y, std::int64_t z) const {
  x = std::clamp<std::int64_t>(x, 0, width - 1);
  y = std::clamp<std::int64_t>(y, 0, height - 1);
  z = std::clamp<std::int64_t>(z, 0, depth - 1);
  const float* t = &texels[4 * ((z * height + y) * width + x)];
  return {t[0], t[1], t[2], t[3]};
}

Vec4d sample_linear(const TexelImage& image, Vec2d t) {
  const double u = t.x * image.width - 0.5, v = t.y * image.height - 0.5;
  const double fu = std::floor(u), fv = std::floor(v);
  const auto x = static_cast<std::int64_t>(fu), y = static_cast<std::int64_t>(fv);
  const double a = u - fu, b = v - fv;
  return mix(mix(image.texel(x, y), image.texel(x + 1, y), a), mix(image.texel(x, y + 1), image.texel(x + 1, y + 1), a),
             b);
}

Vec4d sample_linear_3d(const TexelImage& image, double tx, double ty, double tz) {
  const double u = tx * image.width - 0.5, v = ty * image.height - 0.5, w = tz * image.depth - 0.5;
  const double fu = std::floor(u), fv = std::floor(v), fw = std::floor(w);
  const auto x = static_cast<std::int64_t>(fu), y = static_cast<std::int64_t>(fv), z = static_cast<std::int64_t>(fw);
  const double a = u - fu, b = v - fv, c = w - fw;
  const auto plane = [&](std::int64_t k) {
    return mix(mix(image.texel(x, y, k), image.texel(x + 1, y, k), a),
               mix(image.texel(x, y + 1, k), image.texel(x + 1, y + 1, k), a), b);
  };
  return mix(plane(z), plane(z + 1), c);
}

double ign(Vec2d p) {
  // In single precision like the GPU: the noise is a fractional part of
  // large products, which double precision would move.
  const float inner = 0.06711056f * static_cast<float>(p.x) + 0.00583715f * static_cast<float>(p.y);
  const float outer = 52.9829189f * (inner - std::floor(inner));
  return outer - std::floor(outer);
}

double smoothstep(double lo, double hi, double x) {
  const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double sd_round_box(Vec2d p, Vec2d h, double r) {
  const double rr = std::min({r, h.x, h.y});
  const Vec2d q = {std::abs(p.x) - h.x + rr, std::abs(p.y) - h.y + rr};
  return std::hypot(std::max(q.x, 0.0), std::max(q.y, 0.0)) + std::min(std::max(q.x, q.y), 0.0) - rr;
}

Vec4d shade(const Fragment& f) {
  switch (static_cast<ShaderMode>(f.params.mode)) {
    case ShaderMode::Solid: return shade_solid(f);
    case ShaderMode::Gradient: return shade_gradient(f);
    case ShaderMode::Sprite: return shade_sprite(f);
    case ShaderMode::Premultiplied: return shade_premultiplied(f);
    case ShaderMode::Shadow: return shade_shadow(f);
    case ShaderMode::MaskBlur: return shade_mask_blur(f);
    case ShaderMode::Highlight: return shade_highlight(f);
    case ShaderMode::Click: return shade_click(f);
    default: return shade_textured(f);  // mode 1 and every unknown mode
  }
}

Result<ReferenceFrame> render_reference(const std::vector<Quad>& quads, std::uint32_t width, std::uint32_t height) {
  ReferenceFrame frame;
  frame.width = std::max(width, 1u);
  frame.height = std::max(height, 1u);
  frame.pixels.assign(4ull * frame.width * frame.height, 0);
  frame.on_edge.assign(std::size_t{frame.width} * frame.height, 0);
  TexelCache cache;
  for (const Quad& quad : quads) {
    KR_TRY_ASSIGN(const TexelImage* tex, cache.texture(quad.texture));
    KR_TRY_ASSIGN(const TexelImage* lut, cache.lut(quad.lut));
    draw_quad(frame, quad.params, *tex, *lut);
  }
  return frame;
}

}  // namespace kr::render::reference

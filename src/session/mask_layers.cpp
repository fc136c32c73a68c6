#include "session/mask_layers.hpp"

#include <algorithm>
#include <cmath>

namespace kr::session {
namespace {

constexpr int kEdgeSteps = 24;

render::Rect to_render(const project::Rect& r) { return {r.x, r.y, r.width, r.height}; }

double clamp01(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

render::Rgba surrounding_color(const media::Frame* frame, std::uint32_t texture_width, std::uint32_t texture_height,
                               const render::Rect& uv) {
  if (!frame || frame->width == 0 || frame->height == 0 || !frame->data) return {0, 0, 0, 1};
  const std::int64_t w = frame->width;
  const std::int64_t h = frame->height;
  const double x = uv.x * texture_width;
  const double y = uv.y * texture_height;
  const auto clamp_x = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, w - 1); };
  const auto clamp_y = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, h - 1); };
  const std::int64_t x0 = clamp_x(static_cast<std::int64_t>(std::floor(x)) - 2);
  const std::int64_t x1 = clamp_x(static_cast<std::int64_t>(std::ceil(x + uv.w * texture_width)) + 2);
  const std::int64_t y0 = clamp_y(static_cast<std::int64_t>(std::floor(y)) - 2);
  const std::int64_t y1 = clamp_y(static_cast<std::int64_t>(std::ceil(y + uv.h * texture_height)) + 2);
  double sum[3] = {0, 0, 0};
  const auto add = [&](std::int64_t px, std::int64_t py) {
    const auto rgb = media::frame_rgb_at(*frame, std::uint32_t(clamp_x(px)), std::uint32_t(clamp_y(py)));
    for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
  };
  for (int k = 0; k <= kEdgeSteps; ++k) {
    const std::int64_t dx = (k * (x1 - x0)) / kEdgeSteps;
    const std::int64_t dy = (k * (y1 - y0)) / kEdgeSteps;
    add(x0 + dx, y0);
    add(x0 + dx, y1);
    add(x0, y0 + dy);
    add(x1, y0 + dy);
  }
  const double samples = 4.0 * (kEdgeSteps + 1) * 255;
  return {static_cast<float>(sum[0] / samples), static_cast<float>(sum[1] / samples),
          static_cast<float>(sum[2] / samples), 1};
}

std::vector<render::Layer> mask_layers(std::span<const project::Mask> masks, double source_ms,
                                       const MaskScreen& screen) {
  std::vector<render::Layer> layers;
  const double rw = std::max(screen.recording_width, 1.0);
  const double rh = std::max(screen.recording_height, 1.0);
  const double vis_w = std::max(screen.uv.width * rw, 1.0);
  const double vis_h = std::max(screen.uv.height * rh, 1.0);
  const project::Rect& s = screen.rect;
  const std::uint32_t tw = screen.texture ? screen.texture.width() : 1;
  const std::uint32_t th = screen.texture ? screen.texture.height() : 1;
  const auto place = [&](const project::Rect& b) {
    return render::Rect{s.x + b.x / vis_w * s.width, s.y + b.y / vis_h * s.height, b.width / vis_w * s.width,
                        b.height / vis_h * s.height};
  };
  for (const project::Mask& mask : masks) {
    if (mask.isDisabled || !(mask.sourceStartMs <= source_ms && source_ms < mask.sourceEndMs) || mask.bounds.empty())
      continue;
    if (mask.type == "highlight") {
      render::MaskEffect::Highlight highlight;
      highlight.radius = screen.radius;
      highlight.dim = static_cast<float>(clamp01(mask.highlightMaskOpacity));
      highlight.rect = to_render(s);
      for (const project::Rect& b : mask.bounds) highlight.holes.push_back(place(b));
      layers.emplace_back(render::MaskEffect(std::move(highlight)));
      continue;
    }
    for (const project::Rect& b : mask.bounds) {
      const render::Rect rect = place(b);
      if (!(rect.w > 0 && rect.h > 0)) continue;
      render::MaskEffect::Blur blur;
      blur.rect = rect;
      blur.uv = {screen.uv.x + b.x / rw, screen.uv.y + b.y / rh, b.width / rw, b.height / rh};
      blur.clip = to_render(screen.uv);
      blur.radius = static_cast<float>(std::min(std::min(rect.w, rect.h) / 2, s.width * 8 / vis_w));
      blur.blur = static_cast<float>(std::max(mask.blur, 0.0) * tw / rw);
      blur.tint = 0.5f;
      blur.color = surrounding_color(screen.frame, tw, th, blur.uv);
      blur.texture = screen.texture;
      layers.emplace_back(render::MaskEffect(std::move(blur)));
    }
  }
  return layers;
}

std::vector<render::Layer> backdrop_layers(std::span<const VisibleTrackItem> items, const MaskScreen& screen) {
  double blur = 0;
  double dim = 0;
  for (const VisibleTrackItem& item : items) {
    blur = std::max(blur, clamp01(item.clip.backdropBlur) * item.anim.alpha);
    dim = std::max(dim, clamp01(item.clip.backdropDim) * item.anim.alpha);
  }
  std::vector<render::Layer> layers;
  if (blur > 0) {
    render::MaskEffect::Blur effect;
    effect.rect = to_render(screen.rect);
    effect.uv = effect.clip = to_render(screen.uv);
    effect.radius = screen.radius;
    effect.blur = static_cast<float>(blur * 28 * (screen.texture ? screen.texture.height() : 1) / 1000);
    effect.tint = 0;
    effect.color = {0, 0, 0, 1};
    effect.texture = screen.texture;
    layers.emplace_back(render::MaskEffect(std::move(effect)));
  }
  if (dim > 0) {
    render::Layer::Solid veil;
    veil.rect = to_render(screen.rect);
    veil.color = {0, 0, 0, static_cast<float>(0.7 * dim)};
    veil.radius = screen.radius;
    layers.emplace_back(veil);
  }
  return layers;
}

}  // namespace kr::session

#include "render/text/key_caps.hpp"

#include <algorithm>
#include <cmath>

namespace kr::render {

KeyCapSizes measure_key_caps(std::span<const std::string> keys, FontChoice family, float a) {
  KeyCapSizes out;
  out.gap = 0.16f * a;
  const std::optional<TextFont> label = TextFont::of(family, 0.52f * a);
  float sum = 0;
  for (const std::string& key : keys) {
    const float w = label ? shape_text(*label, key).width : 0.0f;
    out.label_widths.push_back(w);
    out.widths.push_back(std::max(w + 0.6f * a, a));
    sum += out.widths.back();
  }
  const float between = keys.empty() ? 0.0f : static_cast<float>(keys.size() - 1) * out.gap;
  out.total = 2 * out.gap + between + sum;
  return out;
}

std::optional<TextImage> render_shortcut_keys(const ShortcutKeys& r) {
  if (r.keys.empty() || !(r.key_height >= 4) || embedded_faces(r.font).empty()) return std::nullopt;
  float a = r.key_height;
  KeyCapSizes caps = measure_key_caps(r.keys, r.font, a);
  if (caps.total > r.max_width) {
    a = a * std::max(r.max_width / caps.total, 0.2f);
    caps = measure_key_caps(r.keys, r.font, a);
  }
  const float g = caps.gap;
  const std::size_t n = r.keys.size();
  float sum = 0;
  for (float w : caps.widths) sum += w;
  TextImage image =
      TextImage::transparent(static_cast<std::uint32_t>(std::ceil(static_cast<float>(n + 1) * g + sum)),
                             static_cast<std::uint32_t>(std::ceil(2 * g + a)));
  const float W = static_cast<float>(image.width), H = static_cast<float>(image.height);
  std::vector<float> left(n);
  for (std::size_t i = 0; i < n; ++i) left[i] = i == 0 ? g : left[i - 1] + caps.widths[i - 1] + g;

  // Panel, then the caps' faint fill, with a fainter band along each cap's
  // bottom.
  const float panel_radius = std::min(g + 0.22f * a, H / 2);
  const float cap_radius = 0.22f * a;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const float fill = py > 0.9f * a + g ? 0.08f : 0.16f;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      std::uint8_t* p = image.pixel(x, y);
      const float panel = rounded_box_coverage(px, py, W / 2, H / 2, W / 2, H / 2, panel_radius) * r.background.a;
      if (panel > 0) blend_over(p, panel, r.background.r, r.background.g, r.background.b);
      for (std::size_t i = 0; i < n; ++i) {
        const float cap = rounded_box_coverage(px, py, left[i] + caps.widths[i] / 2, g + a / 2,
                                               caps.widths[i] / 2, a / 2, cap_radius) *
                          fill;
        if (cap > 0) blend_over(p, cap, r.text_color.r, r.text_color.g, r.text_color.b);
      }
    }
  }

  // Labels, centred on their caps.
  const TextFont label = *TextFont::of(r.font, 0.52f * a);
  const float baseline = g + (a - line_metrics(label).height) * 0.5f + label.ascent() - 0.03f * a;
  std::vector<float> coverage(static_cast<std::size_t>(image.width) * image.height, 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    rasterize_text(label, r.keys[i], left[i] + (caps.widths[i] - caps.label_widths[i]) / 2, baseline,
                   coverage, image.width, image.height);
  for (std::size_t k = 0; k < coverage.size(); ++k)
    if (coverage[k] > 0)
      blend_over(image.pixels.data() + k * 4, coverage[k] * r.text_color.a, r.text_color.r, r.text_color.g,
                 r.text_color.b);
  return image;
}

}  // namespace kr::render

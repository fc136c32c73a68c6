#include "render/text/caption_text.hpp"

#include <algorithm>
#include <cmath>

namespace kr::render {
namespace {

std::vector<std::string> texts_of(const std::vector<CaptionTextWord>& words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const CaptionTextWord& w : words) out.push_back(w.text);
  return out;
}

}  // namespace

std::optional<CaptionLayout> layout_caption_text(const CaptionText& c) {
  if (!(c.font_px >= 2)) return std::nullopt;
  CaptionLayout out;
  for (const CaptionTextWord& w : c.words)
    if (w.shown) out.words.push_back(w);
  if (out.words.empty()) return std::nullopt;
  for (const CaptionTextWord& w : out.words) {
    if (const auto rtl = first_letter_is_right_to_left(w.text)) {
      out.right_to_left = *rtl;
      break;
    }
  }
  if (out.right_to_left) std::reverse(out.words.begin(), out.words.end());
  out.grow = c.grow && !out.right_to_left;

  float o = c.font_px;
  std::optional<TextFont> font = TextFont::of(c.font, o);
  if (!font) return std::nullopt;
  const std::vector<std::string> texts = texts_of(out.words);
  WordWidths measured = measure_words(texts, *font);
  if (measured.total > 0 && c.max_width < 0.9f * o + measured.total) {
    o = o * std::max((c.max_width - 0.9f * o) / measured.total, 0.2f);
    font = TextFont::of(c.font, o);
    measured = measure_words(texts, *font);
  }
  out.size = o;
  out.widths = measured.widths;

  const float h = line_metrics(*font).height;
  const float pad = 0.45f * o;
  out.width = static_cast<std::uint32_t>(std::max(std::ceil(measured.total + 2 * pad), 1.0f));
  out.box_height = 0.28f * o + 0.28f * o + h;
  out.height = static_cast<std::uint32_t>(std::max(std::ceil(0.35f * o + out.box_height), 1.0f));
  out.baseline = 0.28f * o + font->ascent();

  float x = pad;
  float right = pad;
  for (std::size_t i = 0; i < out.words.size(); ++i) {
    if (i > 0) x += out.widths[i - 1] + word_gap(*font, texts[i - 1], texts[i]);
    out.x.push_back(x);
    if (out.words[i].alpha > 0) right = x + out.widths[i];
  }
  out.box_right = out.grow ? right + pad : static_cast<float>(out.width);
  return out;
}

std::optional<TextImage> render_caption_text(const CaptionText& c) {
  const std::optional<CaptionLayout> layout = layout_caption_text(c);
  if (!layout) return std::nullopt;
  const CaptionLayout& L = *layout;
  const float o = L.size;
  const TextFont font = *TextFont::of(c.font, o);
  const float h = line_metrics(font).height;
  TextImage image = TextImage::transparent(L.width, L.height);
  const std::uint32_t W = image.width, H = image.height;
  const std::size_t count = static_cast<std::size_t>(W) * H;

  // Background box, written directly.
  if (c.background.a > 0) {
    const float radius = std::min(0.35f * o, 0.22f * L.box_height);
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < W; ++x) {
        const float cov = rounded_box_coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                               L.box_right * 0.5f, L.box_height * 0.5f, L.box_right * 0.5f,
                                               L.box_height * 0.5f, radius) *
                          c.background.a;
        std::uint8_t* p = image.pixel(x, y);
        p[0] = round_to_byte(c.background.r * cov * 255.0f);
        p[1] = round_to_byte(c.background.g * cov * 255.0f);
        p[2] = round_to_byte(c.background.b * cov * 255.0f);
        p[3] = round_to_byte(cov * 255.0f);
      }
  }

  // Each word is rasterised into a band of full height reaching one text size
  // beyond its advance on either side, which holds all its ink.
  std::vector<float> coverage;
  std::uint32_t band_left = 0, band_width = 0;
  auto rasterize_word = [&](std::size_t i, float baseline) {
    band_left = static_cast<std::uint32_t>(std::max(std::floor(L.x[i] - o), 0.0f));
    const float right = std::min(std::ceil(L.x[i] + L.widths[i] + o), static_cast<float>(W));
    band_width = right > static_cast<float>(band_left) ? static_cast<std::uint32_t>(right) - band_left : 0;
    coverage.assign(static_cast<std::size_t>(band_width) * H, 0.0f);
    rasterize_text(font, L.words[i].text, L.x[i] - static_cast<float>(band_left), baseline, coverage,
                   band_width, H);
  };
  // Calls f(image pixel index, coverage) for the band's pixels with ink.
  auto for_each_ink = [&](auto&& f) {
    for (std::uint32_t y = 0; y < H; ++y)
      for (std::uint32_t x = 0; x < band_width; ++x) {
        const float cov = coverage[static_cast<std::size_t>(y) * band_width + x];
        if (cov > 0) f(static_cast<std::size_t>(y) * W + band_left + x, cov);
      }
  };

  // Soft shadow of the words laid over the box.
  if (c.shadow) {
    std::vector<float> mask(count, 0.0f);
    for (std::size_t i = 0; i < L.words.size(); ++i) {
      const CaptionTextWord& w = L.words[i];
      if (!(w.alpha > 0)) continue;
      rasterize_word(i, L.baseline + w.rise * 0.33f * o + 0.04f * o);
      for_each_ink([&](std::size_t k, float cov) { mask[k] = std::max(mask[k], cov * w.alpha); });
    }
    const int radius = std::max(static_cast<int>(std::round(0.07f * o)), 1);
    box_blur(mask, W, H, radius);
    box_blur(mask, W, H, radius);
    for (std::size_t k = 0; k < count; ++k) {
      const float s = std::min(1.6f * mask[k], 1.0f) * 0.75f;
      if (!(s > 0)) continue;
      std::uint8_t* p = image.pixels.data() + k * 4;
      p[3] = round_to_byte(static_cast<float>(p[3]) * (1 - s) + 255.0f * s);
      for (int ch = 0; ch < 3; ++ch) p[ch] = round_to_byte(static_cast<float>(p[ch]) * (1 - s));
    }
  }

  // Boxes behind the active words.
  if (c.highlight_box) {
    for (std::size_t i = 0; i < L.words.size(); ++i) {
      const CaptionTextWord& w = L.words[i];
      if (!w.active || !(w.alpha > 0)) continue;
      const float top = L.baseline - font.ascent() + w.rise * 0.33f * o;
      const float x0 = L.x[i] - 0.16f * o, x1 = L.x[i] + L.widths[i] + 0.16f * o;
      const float y0 = top - 0.02f * o, y1 = top + h + 0.02f * o;
      const auto row_begin = static_cast<std::uint32_t>(std::max(std::floor(y0), 0.0f));
      const auto row_end = static_cast<std::uint32_t>(std::clamp(std::ceil(y1), 0.0f, static_cast<float>(H)));
      const auto col_begin = static_cast<std::uint32_t>(std::max(std::floor(x0), 0.0f));
      const auto col_end = static_cast<std::uint32_t>(std::clamp(std::ceil(x1), 0.0f, static_cast<float>(W)));
      for (std::uint32_t y = row_begin; y < row_end; ++y)
        for (std::uint32_t x = col_begin; x < col_end; ++x) {
          const float cov = rounded_box_coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                                 (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (x1 - x0) * 0.5f,
                                                 (y1 - y0) * 0.5f, 0.18f * o);
          blend_over(image.pixel(x, y), cov * w.alpha * c.highlight_color.a, c.highlight_color.r,
                     c.highlight_color.g, c.highlight_color.b);
        }
    }
  }

  // The words.
  for (std::size_t i = 0; i < L.words.size(); ++i) {
    const CaptionTextWord& w = L.words[i];
    if (!(w.alpha > 0)) continue;
    const Rgba colour = w.active && !c.highlight_box ? c.highlight_color : c.text_color;
    rasterize_word(i, L.baseline + w.rise * 0.33f * o);
    for_each_ink([&](std::size_t k, float cov) {
      blend_over(image.pixels.data() + k * 4, cov * w.alpha * colour.a, colour.r, colour.g, colour.b);
    });
  }
  return image;
}

}  // namespace kr::render

#include "render/text/text_label.hpp"

#include <algorithm>
#include <cmath>

namespace kr::render {
namespace {

struct TitleFonts {
  TextFont title;
  TextFont subtitle;
};

std::optional<TitleFonts> fonts_for(const TitleRequest& r) {
  if (r.words.empty() && r.subtitle_lines.empty()) return std::nullopt;
  if (!(r.font_px >= 2)) return std::nullopt;
  auto title = TextFont::of(r.font, r.font_px);
  auto subtitle = TextFont::of(r.font, 0.42f * r.font_px);
  if (!title || !subtitle) return std::nullopt;
  return TitleFonts{*title, *subtitle};
}

float align_offset(std::uint8_t align, float content_width, float line_width) {
  if (align == 1) return (content_width - line_width) * 0.5f;
  if (align == 2) return content_width - line_width;
  return 0;
}

bool title_reads_right_to_left(const std::vector<TitleWord>& words) {
  for (const TitleWord& w : words)
    if (const auto rtl = first_letter_is_right_to_left(w.text)) return *rtl;
  return false;
}

}  // namespace

std::optional<TitleLayout> layout_text_label(const TitleRequest& r) {
  const std::optional<TitleFonts> fonts = fonts_for(r);
  if (!fonts) return std::nullopt;
  const float a = r.font_px;
  TitleLayout out;

  // Title words into lines.
  const float wrap = std::max(2 * a, r.max_width);
  const float gap = space_advance(fonts->title);
  for (std::size_t i = 0; i < r.words.size(); ++i) {
    const float w = shape_text(fonts->title, r.words[i].text).width;
    float x = 0;
    const bool new_line = i == 0 || r.words[i].line != r.words[i - 1].line ||
                          gap + out.line_widths.back() + w > wrap;
    if (new_line) {
      out.line_widths.push_back(0);
    } else {
      x = out.line_widths.back() + gap;
    }
    out.line_widths.back() = x + w;
    out.words.push_back({i, out.line_widths.size() - 1, x, 0, w});
  }
  for (const std::string& line : r.subtitle_lines)
    out.subtitles.push_back({0, 0, shape_text(fonts->subtitle, line).width});

  // Sizes.
  float content = 0;
  for (float w : out.line_widths) content = std::max(content, w);
  for (const auto& s : out.subtitles) content = std::max(content, s.width);
  const float p = std::max(r.margin, 0.0f);
  const float title_height = 1.12f * a;
  const float subtitle_height = 0.42f * a * 1.35f;
  const std::size_t lines = out.line_widths.size();
  const float block_gap = lines > 0 && !out.subtitles.empty() ? 0.3f * a : 0.0f;
  out.width = static_cast<std::uint32_t>(std::max(std::ceil(content + 2 * p), 1.0f));
  out.height = static_cast<std::uint32_t>(
      std::max(std::ceil(2 * p + static_cast<float>(out.subtitles.size()) * subtitle_height +
                         static_cast<float>(lines) * title_height + block_gap),
               1.0f));

  // Title words: mirrored within their line when the title reads right to left.
  out.right_to_left = title_reads_right_to_left(r.words);
  const float title_baseline =
      (title_height - line_metrics(fonts->title).height) * 0.5f + fonts->title.ascent();
  for (TitleLayout::Word& w : out.words) {
    const float line_width = out.line_widths[w.line];
    const float x = out.right_to_left ? line_width - w.x - w.width : w.x;
    w.x = x + align_offset(r.align, content, line_width) + p;
    w.baseline = p + static_cast<float>(w.line) * title_height + title_baseline;
  }

  // Subtitle lines below, never mirrored.
  const float subtitle_top = p + static_cast<float>(lines) * title_height + block_gap;
  const float subtitle_baseline =
      (subtitle_height - line_metrics(fonts->subtitle).height) * 0.5f + fonts->subtitle.ascent();
  for (std::size_t k = 0; k < out.subtitles.size(); ++k) {
    TitleLayout::Subtitle& s = out.subtitles[k];
    s.x = p + align_offset(r.align, content, s.width);
    s.baseline = subtitle_top + static_cast<float>(k) * subtitle_height + subtitle_baseline;
  }
  return out;
}

std::optional<TextImage> render_text_label(const TitleRequest& r) {
  const std::optional<TitleLayout> layout = layout_text_label(r);
  if (!layout) return std::nullopt;
  const TitleFonts fonts = *fonts_for(r);
  TextImage image = TextImage::transparent(layout->width, layout->height);
  std::vector<float> mask;
  if (r.shadow) mask.assign(static_cast<std::size_t>(image.width) * image.height, 0.0f);

  for (const TitleLayout::Word& w : layout->words) {
    const TitleWord& word = r.words[w.index];
    draw_text_layer(image, mask, fonts.title, word.text, w.x, w.baseline,
                    word.accent ? r.accent_color : r.color, word.alpha, word.blur);
  }
  for (std::size_t k = 0; k < layout->subtitles.size(); ++k) {
    const TitleLayout::Subtitle& s = layout->subtitles[k];
    draw_text_layer(image, mask, fonts.subtitle, r.subtitle_lines[k], s.x, s.baseline,
                    r.subtitle_color, r.subtitle_alpha, 0);
  }

  if (r.shadow) {
    // A black shadow of opacity s beneath the text: in premultiplied terms only
    // alpha grows, colours stay.
    const int radius = std::max(static_cast<int>(std::round(0.06f * r.font_px)), 1);
    box_blur(mask, image.width, image.height, radius);
    box_blur(mask, image.width, image.height, radius);
    for (std::size_t i = 0; i < mask.size(); ++i) {
      std::uint8_t& alpha = image.pixels[i * 4 + 3];
      const float A = static_cast<float>(alpha) / 255.0f;
      const float s = std::min(1.4f * mask[i], 1.0f) * 0.6f;
      alpha = round_to_byte(((1 - A) * s + A) * 255.0f);
    }
  }
  return image;
}

}  // namespace kr::render

#pragma once
// Text labels and titles: wrapped, aligned title words with per-word colour,
// opacity and blur, optional subtitle lines in a smaller size, optional soft
// shadow.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/color.hpp"
#include "render/text/embedded_fonts.hpp"
#include "render/text/raster.hpp"

namespace kr::render {

struct TitleWord {
  std::string text;         // one word (callers split their text at white space)
  std::int64_t line = 0;    // key of the hard line; words of different keys never share a line
  bool accent = false;      // drawn in the accent colour
  float alpha = 1;          // opacity 0..1
  float blur = 0;           // blur in pixels
};

struct TitleRequest {
  std::vector<TitleWord> words;
  std::vector<std::string> subtitle_lines;
  Rgba color;
  Rgba accent_color;
  Rgba subtitle_color;
  float font_px = 0;         // title size in pixels; at least 2
  float subtitle_alpha = 1;  // 0 draws no subtitle
  float max_width = 0;       // wrap width in pixels
  float margin = 0;          // on every side; negative counts as 0
  bool shadow = false;
  std::uint8_t align = 0;    // 0 left, 1 centre, 2 right
  FontChoice font = FontChoice::SansSerif;
};

// Where everything of a title goes, in image pixels.
struct TitleLayout {
  struct Word {
    std::size_t index = 0;  // into the request's words
    std::size_t line = 0;   // title line, from 0
    float x = 0;            // pen position of the word's origin
    float baseline = 0;
    float width = 0;
  };
  struct Subtitle {
    float x = 0;
    float baseline = 0;
    float width = 0;
  };
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::vector<float> line_widths;  // of the title lines
  std::vector<Word> words;         // in request order
  std::vector<Subtitle> subtitles;
  bool right_to_left = false;
};

// The layout `render_text_label` draws; none when it would give no image.
std::optional<TitleLayout> layout_text_label(const TitleRequest& request);

// Draws a title; none when there are neither words nor subtitle lines, when
// `font_px` is below 2, or when the family has no embedded face. Text that no
// face covers still gives a picture.
std::optional<TextImage> render_text_label(const TitleRequest& request);

}  // namespace kr::render

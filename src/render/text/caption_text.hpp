#pragma once
// Caption text: one caption line with per-word opacity and rise, the spoken
// word marked by colour or by a box behind it, on an optional rounded box
// that may grow with the revealed words, with an optional soft shadow.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/color.hpp"
#include "render/text/embedded_fonts.hpp"
#include "render/text/raster.hpp"

namespace kr::render {

struct CaptionTextWord {
  std::string text;
  float alpha = 1;      // drawn only above 0; keeps its place either way
  float rise = 0;       // drawn rise × 0.33 × size pixels lower than its resting place
  bool shown = true;    // words not shown take no part at all
  bool active = false;  // the word being spoken
};

struct CaptionText {
  std::vector<CaptionTextWord> words;  // reading order
  Rgba text_color;
  Rgba highlight_color;  // of the active word, or of the box behind it
  Rgba background;       // alpha 0 draws no box
  float font_px = 0;     // at least 2
  float max_width = 0;
  bool highlight_box = false;
  bool shadow = false;
  bool grow = false;
  FontChoice font = FontChoice::SansSerif;
};

// Where everything of a caption goes, in image pixels.
struct CaptionLayout {
  float size = 0;                       // the text size drawn at (after shrinking)
  std::vector<CaptionTextWord> words;   // the shown words, in drawing order
  std::vector<float> x;                 // pen position of each word
  std::vector<float> widths;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  float box_height = 0;                 // of the background box
  float box_right = 0;                  // right end of the background box
  float baseline = 0;                   // resting baseline
  bool right_to_left = false;
  bool grow = false;
};

// The layout `render_caption_text` draws; none when it would give no image.
std::optional<CaptionLayout> layout_caption_text(const CaptionText& caption);

// Draws a caption line; none when no word is shown, when `font_px` is below 2,
// or when the family has no embedded face.
std::optional<TextImage> render_caption_text(const CaptionText& caption);

}  // namespace kr::render

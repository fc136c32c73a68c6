#pragma once
// Text sizes, shaping with per-character fallback, and word measuring.
//
// Size convention: a text's size in pixels is the height from the primary
// face's descender to its ascender, not the em size. Every face of a text,
// fallback faces included, is drawn at the primary face's em size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/text/embedded_fonts.hpp"
#include "render/text/font_face.hpp"
#include "render/text/font_library.hpp"

namespace kr::render {

// The faces of one embedded family (the first is the primary face) at a size
// in pixels.
struct TextFont {
  std::span<const FontFace* const> faces;
  float size = 0;

  // The family at `size`; none when the family has no face.
  static std::optional<TextFont> of(FontChoice family, float size);

  const FontFace& primary() const { return *faces.front(); }
  // size × unitsPerEm / max(ascender − descender, 1) of the primary face.
  float em_size() const;
  // Pixels per font unit of `face` at this font's em size.
  float face_scale(const FontFace& face) const;
  // The primary ascender in pixels: ascender × size / (ascender − descender).
  float ascent() const;
};

struct LineMetrics {
  float height = 0;   // equal to the size
  float descent = 0;  // negative
};

LineMetrics line_metrics(const TextFont& font);

// The advance of the primary face's glyph for U+0020 (glyph 0 when it has
// none), in pixels.
float space_advance(const TextFont& font);

// The gap between two neighbouring words: none between a word ending in a CJK
// character and one starting with a CJK character, else `space_advance`.
float word_gap(const TextFont& font, std::string_view previous, std::string_view next);

// A run of text shaped with one face: bytes [begin, end) of the text.
struct TextRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  const FontFace* face = nullptr;
};

// Splits `text` into runs: a character stays in the current run when the run's
// face covers it or when it is a zero-width (non-)joiner; otherwise a new run
// starts with the first face covering it among the font's faces, then the
// fallback face of `fonts`, then the primary face (whose missing-glyph shape
// then draws it).
std::vector<TextRun> split_runs(const TextFont& font, std::string_view text,
                                FontLibrary& fonts = system_fonts());

// One glyph placed relative to the text origin on the baseline, in pixels
// (y grows downwards).
struct PositionedGlyph {
  const FontFace* face = nullptr;
  float x = 0;
  float y = 0;
  std::uint16_t glyph = 0;
};

struct ShapedText {
  std::vector<PositionedGlyph> glyphs;
  float width = 0;  // total advance in pixels
};

// Shapes every run of `text` with its face (direction, script and language
// guessed from the run, no features requested) and places the glyphs one
// after another.
ShapedText shape_text(const TextFont& font, std::string_view text,
                      FontLibrary& fonts = system_fonts());

struct WordWidths {
  std::vector<float> widths;
  float total = 0;  // widths plus the gaps between neighbours
};

WordWidths measure_words(std::span<const std::string> words, const TextFont& font);

// Whether `text` reads right to left, judged by its first letter (an ASCII
// letter, or an alphabetic character from U+00AA on): true when that letter
// lies in U+0590-08FF, U+FB1D-FDFF or U+FE70-FEFF (Hebrew, Arabic and their
// neighbours), false for any other letter, none when `text` has no letter.
std::optional<bool> first_letter_is_right_to_left(std::string_view text);

// True for the characters that stand without a gap next to each other:
// U+3000-30FF, U+3400-4DBF, U+4E00-9FFF, U+F900-FAFF and U+FF00-FF60.
bool is_cjk(char32_t c);

}  // namespace kr::render

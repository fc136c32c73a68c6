#include "render/text/shaping.hpp"

#include <algorithm>

#include <hb.h>
#include <unicode/uchar.h>

#include "core/utf8.hpp"

namespace kr::render {
namespace {

float units_height(const FontFace& face) {
  return static_cast<float>(std::max(face.ascender() - face.descender(), 1));
}

char32_t first_code_point(std::string_view text) {
  std::size_t i = 0;
  return core::next_code_point(text, i);
}

char32_t last_code_point(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t i = start;
  return core::next_code_point(text, i);
}

const FontFace* first_covering(const TextFont& font, char32_t c, FontLibrary& fonts) {
  for (const FontFace* face : font.faces)
    if (face->covers(c)) return face;
  if (const FontFace* face = fonts.fallback_font_for(c)) return face;
  return &font.primary();
}

}  // namespace

std::optional<TextFont> TextFont::of(FontChoice family, float size) {
  std::span<const FontFace* const> faces = embedded_faces(family);
  if (faces.empty()) return std::nullopt;
  return TextFont{faces, size};
}

float TextFont::em_size() const {
  return size * static_cast<float>(primary().units_per_em()) / units_height(primary());
}

float TextFont::face_scale(const FontFace& face) const {
  return em_size() / static_cast<float>(std::max(face.units_per_em(), 1));
}

float TextFont::ascent() const {
  return static_cast<float>(primary().ascender()) * size / units_height(primary());
}

LineMetrics line_metrics(const TextFont& font) {
  const float h = units_height(font.primary());
  const FontFace& p = font.primary();
  return {static_cast<float>(p.ascender() - p.descender()) * font.size / h,
          static_cast<float>(p.descender()) * font.size / h};
}

float space_advance(const TextFont& font) {
  const FontFace& p = font.primary();
  const hb_codepoint_t glyph = p.glyph_for(U' ');
  const auto advance = static_cast<float>(hb_font_get_glyph_h_advance(p.hb_font(), glyph));
  return advance * font.size / units_height(p);
}

std::optional<bool> first_letter_is_right_to_left(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = core::next_code_point(text, i);
    const bool ascii_letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (!ascii_letter && !(c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)))
      continue;
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
  }
  return std::nullopt;
}

bool is_cjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFF60);
}

float word_gap(const TextFont& font, std::string_view previous, std::string_view next) {
  if (!previous.empty() && !next.empty() && is_cjk(last_code_point(previous)) &&
      is_cjk(first_code_point(next)))
    return 0;
  return space_advance(font);
}

std::vector<TextRun> split_runs(const TextFont& font, std::string_view text, FontLibrary& fonts) {
  std::vector<TextRun> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = core::next_code_point(text, i);
    if (!runs.empty() && (c == 0x200C || c == 0x200D || runs.back().face->covers(c))) {
      runs.back().end = i;
      continue;
    }
    runs.push_back({start, i, first_covering(font, c, fonts)});
  }
  return runs;
}

ShapedText shape_text(const TextFont& font, std::string_view text, FontLibrary& fonts) {
  ShapedText shaped;
  if (text.empty()) return shaped;
  hb_buffer_t* buffer = hb_buffer_create();
  float pen = 0;
  for (const TextRun& run : split_runs(font, text, fonts)) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data() + run.begin, static_cast<int>(run.end - run.begin), 0,
                       -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(run.face->hb_font(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const float s = font.face_scale(*run.face);
    for (unsigned g = 0; g < count; ++g) {
      shaped.glyphs.push_back({run.face, pen + static_cast<float>(positions[g].x_offset) * s,
                               -static_cast<float>(positions[g].y_offset) * s,
                               static_cast<std::uint16_t>(infos[g].codepoint)});
      pen += static_cast<float>(positions[g].x_advance) * s;
    }
  }
  hb_buffer_destroy(buffer);
  shaped.width = pen;
  return shaped;
}

WordWidths measure_words(std::span<const std::string> words, const TextFont& font) {
  WordWidths out;
  out.widths.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const float w = shape_text(font, words[i]).width;
    out.widths.push_back(w);
    out.total += w;
    if (i > 0) out.total += word_gap(font, words[i - 1], words[i]);
  }
  return out;
}

}  // namespace kr::render

#pragma once
// One parsed OpenType face: what shaping, measuring and outline drawing need.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct hb_font_t;

namespace kr::render {

// A parsed OpenType face ready for shaping and outline reading, together with
// the bytes of its font file and its face index within that file.
//
// A face is immutable once made and may be used from any thread without
// locking. Faces made by the font caches live until the process ends; users
// hold plain references.
class FontFace {
 public:
  // Parses face `index` of the font file in `bytes` (TrueType, OpenType, a
  // collection, WOFF or WOFF2). `named_instance` > 0 selects that named
  // instance (1-based) of a variable face. Gives null when the data is not a
  // font or has no such face. An uncompressed file is used in place: `bytes`
  // must then outlive the face. A WOFF or WOFF2 file is decoded once into a
  // plain OpenType file that the face owns.
  static std::unique_ptr<FontFace> parse(std::span<const std::uint8_t> bytes, unsigned index,
                                         unsigned named_instance = 0);

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The bytes of the (decoded) font file and the face's index in it: what a
  // GUI toolkit needs to load the same face.
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  unsigned index() const { return index_; }

  int units_per_em() const { return units_per_em_; }
  // Horizontal ascender and descender in font units: the OS/2 typographic
  // values when the face sets USE_TYPO_METRICS, else the horizontal header's;
  // a header holding zeros falls back to the typographic, then the Windows
  // values. The descender is negative below the baseline.
  int ascender() const { return ascender_; }
  int descender() const { return descender_; }

  // True when the face has vector outlines (glyf, CFF or CFF2); colour
  // bitmap faces have none.
  bool has_outlines() const { return has_outlines_; }

  // The glyph the character map gives `c`, 0 when it has none.
  std::uint32_t glyph_for(char32_t c) const;
  // True when the character map maps `c` to a glyph other than glyph 0.
  bool covers(char32_t c) const { return glyph_for(c) != 0; }

  // The face's preferred family name (typographic family, else family), in
  // English where the name table has it.
  std::string family_name() const;

  // HarfBuzz font at a scale of one unit per font unit, immutable.
  hb_font_t* hb_font() const { return font_; }

 private:
  FontFace() = default;

  std::vector<std::uint8_t> decoded_;
  std::span<const std::uint8_t> bytes_;
  unsigned index_ = 0;
  int units_per_em_ = 1000;
  int ascender_ = 0;
  int descender_ = 0;
  bool has_outlines_ = false;
  hb_font_t* font_ = nullptr;
};

}  // namespace kr::render

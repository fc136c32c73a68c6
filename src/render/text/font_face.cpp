#include "render/text/font_face.hpp"

#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

namespace kr::render {
namespace {

// Opens a face with a FreeType library of its own, so that parsing needs no
// lock and may run on any thread.
class FreeTypeFace {
 public:
  FreeTypeFace(std::span<const std::uint8_t> bytes, unsigned index) {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(index), &face_) != 0)
      face_ = nullptr;
  }
  ~FreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  FT_Face get() const { return face_; }

  // The whole font file as FreeType reads it: for WOFF and WOFF2 the decoded
  // OpenType file.
  std::vector<std::uint8_t> decoded_file() const {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face_, 0, 0, nullptr, &length) != 0 || length == 0) return {};
    std::vector<std::uint8_t> out(length);
    if (FT_Load_Sfnt_Table(face_, 0, 0, out.data(), &length) != 0) return {};
    out.resize(length);
    return out;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

bool is_compressed(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && (std::memcmp(bytes.data(), "wOFF", 4) == 0 ||
                               std::memcmp(bytes.data(), "wOF2", 4) == 0);
}

// Big-endian reads from a table blob; out-of-range reads give 0.
struct Table {
  hb_blob_t* blob;
  const std::uint8_t* data = nullptr;
  unsigned length = 0;

  Table(hb_face_t* face, hb_tag_t tag) : blob(hb_face_reference_table(face, tag)) {
    data = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob, &length));
  }
  ~Table() { hb_blob_destroy(blob); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  bool has(unsigned offset, unsigned size) const { return data && offset + size <= length; }
  int s16(unsigned offset) const {
    if (!has(offset, 2)) return 0;
    return static_cast<std::int16_t>((data[offset] << 8) | data[offset + 1]);
  }
  int u16(unsigned offset) const {
    if (!has(offset, 2)) return 0;
    return (data[offset] << 8) | data[offset + 1];
  }
};

struct VerticalMetrics {
  int ascender = 0;
  int descender = 0;
};

VerticalMetrics read_vertical_metrics(hb_face_t* face) {
  Table hhea(face, HB_TAG('h', 'h', 'e', 'a'));
  Table os2(face, HB_TAG('O', 'S', '/', '2'));
  const bool has_typo = os2.has(68, 4);
  const bool use_typo = os2.has(62, 2) && (os2.u16(62) & (1 << 7)) != 0 && has_typo;
  VerticalMetrics m;
  if (use_typo) return {os2.s16(68), os2.s16(70)};
  m = {hhea.s16(4), hhea.s16(6)};
  if (m.ascender == 0 && m.descender == 0 && has_typo) m = {os2.s16(68), os2.s16(70)};
  if (m.ascender == 0 && m.descender == 0 && os2.has(74, 4)) m = {os2.u16(74), -os2.u16(76)};
  return m;
}

bool table_present(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  const bool present = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return present;
}

std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
  const hb_language_t english = hb_language_from_string("en", -1);
  unsigned size = hb_ot_name_get_utf8(face, id, english, nullptr, nullptr);
  if (size == 0) size = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  if (size == 0) return {};
  std::string out(size + 1, '\0');
  unsigned capacity = size + 1;
  if (hb_ot_name_get_utf8(face, id, english, &capacity, out.data()) == 0) {
    capacity = size + 1;
    hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &capacity, out.data());
  }
  out.resize(capacity);
  return out;
}

}  // namespace

std::unique_ptr<FontFace> FontFace::parse(std::span<const std::uint8_t> bytes, unsigned index,
                                          unsigned named_instance) {
  if (bytes.empty()) return nullptr;
  std::unique_ptr<FontFace> face(new FontFace());
  {
    FreeTypeFace checked(bytes, index);
    if (!checked.get()) return nullptr;
    if (is_compressed(bytes)) {
      face->decoded_ = checked.decoded_file();
      if (face->decoded_.empty()) return nullptr;
      face->bytes_ = face->decoded_;
      face->index_ = 0;
    } else {
      face->bytes_ = bytes;
      face->index_ = index;
    }
  }

  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes_.data()),
                                   static_cast<unsigned>(face->bytes_.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hb_face = hb_face_create(blob, face->index_);
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(hb_face) == 0) {
    hb_face_destroy(hb_face);
    return nullptr;
  }
  face->units_per_em_ = static_cast<int>(hb_face_get_upem(hb_face));
  const VerticalMetrics metrics = read_vertical_metrics(hb_face);
  face->ascender_ = metrics.ascender;
  face->descender_ = metrics.descender;
  face->has_outlines_ = table_present(hb_face, HB_TAG('g', 'l', 'y', 'f')) ||
                        table_present(hb_face, HB_TAG('C', 'F', 'F', ' ')) ||
                        table_present(hb_face, HB_TAG('C', 'F', 'F', '2'));
  hb_face_make_immutable(hb_face);

  face->font_ = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  if (named_instance > 0) hb_font_set_var_named_instance(face->font_, named_instance - 1);
  hb_font_make_immutable(face->font_);
  return face;
}

FontFace::~FontFace() {
  if (font_) hb_font_destroy(font_);
}

std::uint32_t FontFace::glyph_for(char32_t c) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font_, c, &glyph)) return 0;
  return glyph;
}

std::string FontFace::family_name() const {
  hb_face_t* face = hb_font_get_face(font_);
  std::string name = name_entry(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
  if (name.empty()) name = name_entry(face, HB_OT_NAME_ID_FONT_FAMILY);
  return name;
}

}  // namespace kr::render

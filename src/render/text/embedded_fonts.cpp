#include "render/text/embedded_fonts.hpp"

#include <array>
#include <mutex>
#include <vector>

// Font files and licence texts assembled into kr_render_fonts (text.cmake).
#define KR_EMBEDDED(name)                                        \
  extern "C" const std::uint8_t kr_embedded_##name##_begin[];   \
  extern "C" const std::uint8_t kr_embedded_##name##_end[];
KR_EMBEDDED(inter_latin)
KR_EMBEDDED(inter_latin_ext)
KR_EMBEDDED(inter_cyrillic)
KR_EMBEDDED(source_serif_4_latin)
KR_EMBEDDED(source_serif_4_latin_ext)
KR_EMBEDDED(source_serif_4_cyrillic)
KR_EMBEDDED(jetbrains_mono_latin)
KR_EMBEDDED(jetbrains_mono_latin_ext)
KR_EMBEDDED(jetbrains_mono_cyrillic)
KR_EMBEDDED(montserrat_latin)
KR_EMBEDDED(montserrat_latin_ext)
KR_EMBEDDED(montserrat_cyrillic)
KR_EMBEDDED(key_symbols)
KR_EMBEDDED(licence_Inter)
KR_EMBEDDED(licence_SourceSerif4)
KR_EMBEDDED(licence_JetBrainsMono)
KR_EMBEDDED(licence_Montserrat)
#undef KR_EMBEDDED

namespace kr::render {
namespace {

#define KR_BYTES(name) \
  std::span<const std::uint8_t>(kr_embedded_##name##_begin, kr_embedded_##name##_end)

struct FamilyFiles {
  std::span<const std::uint8_t> latin, latin_ext, cyrillic;
};

FamilyFiles family_files(FontChoice family) {
  switch (family) {
    case FontChoice::Serif:
      return {KR_BYTES(source_serif_4_latin), KR_BYTES(source_serif_4_latin_ext),
              KR_BYTES(source_serif_4_cyrillic)};
    case FontChoice::Mono:
      return {KR_BYTES(jetbrains_mono_latin), KR_BYTES(jetbrains_mono_latin_ext),
              KR_BYTES(jetbrains_mono_cyrillic)};
    case FontChoice::Heavy:
      return {KR_BYTES(montserrat_latin), KR_BYTES(montserrat_latin_ext),
              KR_BYTES(montserrat_cyrillic)};
    case FontChoice::SansSerif:
    default:
      return {KR_BYTES(inter_latin), KR_BYTES(inter_latin_ext), KR_BYTES(inter_cyrillic)};
  }
}

struct FamilyFaces {
  std::once_flag once;
  std::vector<const FontFace*> faces;
};

// The key-symbol face, parsed once and shared by every family.
const FontFace* key_symbol_face() {
  static const FontFace* face = FontFace::parse(KR_BYTES(key_symbols), 0).release();
  return face;
}

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

FontChoice font_choice_for_name(std::string_view name) {
  if (name == "serif") return FontChoice::Serif;
  if (name == "mono" || name == "monospace") return FontChoice::Mono;
  if (name == "heavy") return FontChoice::Heavy;
  return FontChoice::SansSerif;
}

std::span<const FontFace* const> embedded_faces(FontChoice family) {
  // Never destroyed: faces are handed out as plain references to any thread.
  static auto* families = new std::array<FamilyFaces, 4>();
  const auto slot = static_cast<std::size_t>(family);
  if (slot >= families->size()) return {};
  FamilyFaces& entry = (*families)[slot];
  std::call_once(entry.once, [&] {
    const FamilyFiles files = family_files(family);
    for (auto bytes : {files.latin, files.latin_ext, files.cyrillic}) {
      if (auto face = FontFace::parse(bytes, 0)) entry.faces.push_back(face.release());
    }
    if (const FontFace* keys = key_symbol_face()) entry.faces.push_back(keys);
  });
  return entry.faces;
}

std::span<const FontLicense> embedded_font_licenses() {
  static const std::array<FontLicense, 4> licenses = {{
      {"Inter", text_of(KR_BYTES(licence_Inter))},
      {"Source Serif 4", text_of(KR_BYTES(licence_SourceSerif4))},
      {"JetBrains Mono", text_of(KR_BYTES(licence_JetBrainsMono))},
      {"Montserrat", text_of(KR_BYTES(licence_Montserrat))},
  }};
  return licenses;
}

}  // namespace kr::render

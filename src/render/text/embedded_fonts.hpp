#pragma once
// The four font families the program carries as constant data.

#include <cstdint>
#include <span>
#include <string_view>

#include "render/text/font_face.hpp"

namespace kr::render {

// The family of the embedded fonts.
enum class FontChoice : std::uint8_t {
  SansSerif = 0,  // Inter SemiBold (600)
  Serif = 1,      // Source Serif 4 SemiBold (600)
  Mono = 2,       // JetBrains Mono SemiBold (600)
  Heavy = 3,      // Montserrat ExtraBold (800)
};

// The family a style name asks for: "serif", "mono" or "monospace", "heavy";
// every other name gives the sans-serif family.
FontChoice font_choice_for_name(std::string_view name);

// The faces of a family: its latin, latin-ext and cyrillic subsets and the
// shared key-symbol face, in this order, leaving out any that do not parse.
// The first face is the family's primary face. Built once per process on first
// use (safe from any thread); the faces live until the process ends.
std::span<const FontFace* const> embedded_faces(FontChoice family);

// The licence text of one embedded family.
struct FontLicense {
  std::string_view family;
  std::string_view text;
};

// The licences of the embedded font files (all SIL Open Font License 1.1),
// one per family; the key-symbol face is Inter's.
std::span<const FontLicense> embedded_font_licenses();

}  // namespace kr::render

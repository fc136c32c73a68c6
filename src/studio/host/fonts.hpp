#pragma once
// The GUI's fonts: one proportional, one bold (the section titles) and one
// monospace font, each with the faces merged in that give the glyphs its
// first face lacks.
//
// Dear ImGui has no font families, so fallbacks are merged into each font:
// the monospace face "Hack", a symbol face of the installed fonts, and for
// each of eight scripts (Devanagari, Arabic, Chinese, Japanese kana, Korean,
// Thai, Bengali, Tamil) the fallback face that covers a sample character of
// it. A face file already merged for an earlier script is not merged again
// (unless it is another face of one collection). The CJK faces take the
// toolkit's common-glyph ranges: the full ranges would make a huge atlas.

#include <string>
#include <vector>

#include <imgui.h>

namespace kr::studio {

struct FontOptions {
  // Text size in points (the body and button text); glyphs are rasterised at
  // this size times the pixels per point, so text stays sharp on scaled
  // displays.
  float size_points = 14.0f;
  float pixels_per_point = 1.0f;
  // Merge the script faces (Chinese, Japanese and Korean included). Without
  // them start-up is faster and the atlas small.
  bool script_faces = true;
};

struct InstalledFonts {
  ImFont* proportional = nullptr;  // the atlas's default font
  ImFont* bold = nullptr;          // the proportional family's bold face
  ImFont* monospace = nullptr;
  // The faces each font is made of, by name ("sans", "Hack", "symbols",
  // "script-" followed by the sample character), in merge order.
  std::vector<std::string> faces;
};

// Adds the three fonts to `atlas` (cleared first) and builds it; without a
// bold face installed the proportional font stands in for the bold one. The font data
// stays owned by the process's font library, which outlives the atlas. When
// no installed face can be found the toolkit's built-in font stands in.
// Sets the context's global font scale to 1 / pixels_per_point when a
// context is current.
InstalledFonts install_fonts(ImFontAtlas& atlas, const FontOptions& options);

}  // namespace kr::studio

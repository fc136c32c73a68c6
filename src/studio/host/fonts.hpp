#pragma once
// The GUI's fonts: the proportional face at the sizes of the small, body
// (and button) and heading text styles, the bold face at the body and
// heading sizes (section titles and headings) and the monospace face at its
// style's size, each with the faces merged in that give the glyphs its first
// face lacks. Text at another size is drawn with the nearest of them, scaled.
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

#include "ui/theme_style.hpp"

namespace kr::studio {

struct FontOptions {
  // Text size in points of the body and button text (the other styles keep
  // their ratio to it); glyphs are rasterised at their size times the pixels
  // per point, so text stays sharp on scaled displays.
  float size_points = ui::kTextStyleBody;
  float pixels_per_point = 1.0f;
  // Merge the script faces (Chinese, Japanese and Korean included). Without
  // them start-up is faster and the atlas small.
  bool script_faces = true;
  // Only each text style's own face (the proportional face, its bold, the
  // monospace face), none merged in for other glyphs: the fonts of the
  // first frame, built in a fraction of the time of the full set, which
  // lays out and draws the Latin, Greek and Cyrillic text exactly as the
  // full set does.
  bool own_faces_only = false;
};

struct InstalledFonts {
  ImFont* proportional = nullptr;  // the body and button text, the atlas's default font
  ImFont* small = nullptr;         // the small text style
  ImFont* heading = nullptr;       // the heading text style
  ImFont* bold = nullptr;          // the proportional family's bold face, body size
  ImFont* bold_heading = nullptr;  // the bold face at the heading size
  ImFont* monospace = nullptr;     // the monospace text style
  // The faces each font is made of, by name ("sans", "Hack", "symbols",
  // "script-" followed by the sample character), in merge order.
  std::vector<std::string> faces;
};

// Adds the fonts to `atlas` (cleared first) and builds it; without a bold
// face installed the proportional fonts stand in for the bold ones. The font data
// stays owned by the process's font library, which outlives the atlas. When
// no installed face can be found the toolkit's built-in font stands in.
// Reads and changes no toolkit context but through the toolkit's
// allocations, so it may run on another thread than the GUI's, on an atlas
// that no context uses meanwhile, inside a `ui::OffContextAllocations`
// (ui/imgui_context.hpp), which keeps those allocations off the contexts.
InstalledFonts build_fonts(ImFontAtlas& atlas, const FontOptions& options);

// Makes `fonts` the current context's default font and sets its global
// font scale to 1 / pixels_per_point. GUI thread, between frames.
void use_fonts(const InstalledFonts& fonts, float pixels_per_point);

// `build_fonts`, then `use_fonts` when a context is current.
InstalledFonts install_fonts(ImFontAtlas& atlas, const FontOptions& options);

// Makes `fonts` the widgets' fonts (`ui::register_widget_font`, each with its
// face), forgetting those registered before.
void register_installed_fonts(const InstalledFonts& fonts);

}  // namespace kr::studio

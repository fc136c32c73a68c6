#include "studio/host/fonts.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "core/log.hpp"
#include "render/text/font_library.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

// Latin, Latin extended, Greek, Cyrillic, general punctuation, currency,
// letter-like symbols, arrows and mathematical operators.
constexpr ImWchar kBaseRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x1E00, 0x1EFF,
                                   0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x21FF, 0x2200, 0x22FF, 0};
// What the text styles other than the body rasterise of their own face:
// Latin, Latin extended, general punctuation and currency.
constexpr ImWchar kStyleRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0};
// Technical signs, box drawing, shapes, miscellaneous symbols and dingbats.
constexpr ImWchar kSymbolRanges[] = {0x2300, 0x23FF, 0x2460, 0x24FF, 0x2500, 0x27BF, 0x2B00, 0x2BFF, 0};
constexpr ImWchar kDevanagari[] = {0x0900, 0x097F, 0};
constexpr ImWchar kArabic[] = {0x0600, 0x06FF, 0};
constexpr ImWchar kThai[] = {0x0E00, 0x0E7F, 0};
constexpr ImWchar kBengali[] = {0x0980, 0x09FF, 0};
constexpr ImWchar kTamil[] = {0x0B80, 0x0BFF, 0};

// Signs the timeline and the editor draw in their labels and buttons: the
// scissors, stopwatch, option key, up and down arrows, times, middle dot, em
// dash, ellipsis, the transport's skip to start and end, and the command,
// shift and erase keys of the shortcut texts. Where the faces
// merged before them lack one, the installed face that has it is merged for
// that sign alone, so that no label shows the missing-glyph box.
constexpr ImWchar kDrawnSigns[][3] = {{0x2702, 0x2702, 0}, {0x23F1, 0x23F1, 0}, {0x2325, 0x2325, 0},
                                      {0x2191, 0x2191, 0}, {0x2193, 0x2193, 0}, {0x00D7, 0x00D7, 0},
                                      {0x00B7, 0x00B7, 0}, {0x2014, 0x2014, 0}, {0x2026, 0x2026, 0},
                                      {0x23EE, 0x23EE, 0}, {0x23ED, 0x23ED, 0}, {0x2318, 0x2318, 0},
                                      {0x21E7, 0x21E7, 0}, {0x232B, 0x232B, 0}};

struct ScriptSample {
  char32_t character;
  const ImWchar* (*ranges)(ImFontAtlas&);
};

const ImWchar* chinese_ranges(ImFontAtlas& atlas) { return atlas.GetGlyphRangesChineseSimplifiedCommon(); }
const ImWchar* japanese_ranges(ImFontAtlas& atlas) { return atlas.GetGlyphRangesJapanese(); }
const ImWchar* korean_ranges(ImFontAtlas& atlas) { return atlas.GetGlyphRangesKorean(); }

const std::array<ScriptSample, 8> kScriptSamples = {{
    {U'\u0928', [](ImFontAtlas&) { return kDevanagari; }},
    {U'\u0645', [](ImFontAtlas&) { return kArabic; }},
    {U'\u4F60', chinese_ranges},
    {U'\u3053', japanese_ranges},
    {U'\uC548', korean_ranges},
    {U'\u0E44', [](ImFontAtlas&) { return kThai; }},
    {U'\u0995', [](ImFontAtlas&) { return kBengali; }},
    {U'\u0BA4', [](ImFontAtlas&) { return kTamil; }},
}};

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A face of the installed fonts of `family` at `weight` (the nearest the
// family has) that covers `c`.
const render::FontFace* family_face(std::string_view family, char32_t c, int weight = 400) {
  render::FontLibrary& fonts = render::system_fonts();
  const std::optional<render::FontId> id = fonts.database().best_face(family, weight);
  if (!id) return nullptr;
  return fonts.database_face_for(*id, c);
}

// The symbol face: the first installed of a few families known for their
// symbols, else any face with the gear sign.
const render::FontFace* symbol_face() {
  for (std::string_view family : {"Noto Sans Symbols 2", "Noto Sans Symbols", "Symbola", "DejaVu Sans"}) {
    if (const render::FontFace* face = family_face(family, U'\u2699')) return face;
  }
  return render::fallback_font_for(U'\u2699');
}

const render::FontFace* sans_face(int weight = 400) {
  for (std::string_view family : {"Noto Sans", "DejaVu Sans", "Liberation Sans"}) {
    if (const render::FontFace* face = family_face(family, U'A', weight)) return face;
  }
  return render::fallback_font_for(U'A');
}

// One font of the atlas: its first face, then the merged ones.
class FontBuilder {
 public:
  FontBuilder(ImFontAtlas& atlas, float pixels, std::vector<std::string>& names)
      : atlas_(atlas), pixels_(pixels), names_(names) {}

  ImFont* add(const render::FontFace* face, std::string_view name, const ImWchar* ranges) {
    if (!face) return nullptr;
    ImFontConfig config;
    // The atlas would copy data it does not own (tens of megabytes for a
    // CJK collection, for every font it is merged into): it is handed over
    // as the atlas's own and taken back once the atlas is built
    // (`build_fonts`), before the atlas could free it.
    config.FontDataOwnedByAtlas = true;
    config.FontNo = static_cast<int>(face->index());
    config.MergeMode = font_ != nullptr;
    // The first face is sampled twice across for crisp Latin text; the
    // merged faces (thousands of CJK glyphs) once, which halves the time the
    // atlas takes to build.
    config.OversampleH = font_ ? 1 : 2;
    config.OversampleV = 1;
    config.PixelSnapH = font_ == nullptr;
    std::snprintf(config.Name, sizeof config.Name, "%.*s", static_cast<int>(name.size()), name.data());
    std::span<const std::uint8_t> bytes = face->bytes();
    ImFont* font = atlas_.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()),
                                               static_cast<int>(bytes.size()), pixels_, &config, ranges);
    if (!font) return nullptr;
    if (!font_) font_ = font;
    names_.emplace_back(name);
    added_.emplace_back(face, ranges);
    return font;
  }

  ImFont* font() const { return font_; }

  // Whether a face added so far holds `c` within the ranges it was added for.
  bool holds(char32_t c) const {
    return std::any_of(added_.begin(), added_.end(), [c](const auto& added) {
      for (const ImWchar* range = added.second; range[0] != 0; range += 2) {
        if (c >= range[0] && c <= range[1]) return added.first->covers(c);
      }
      return false;
    });
  }

  // Merges, for each drawn sign that no face added so far holds, the
  // installed face that has it (`render::fallback_font_for`).
  void add_sign_faces() {
    for (const auto& sign : kDrawnSigns) {
      const char32_t c = sign[0];
      if (holds(c)) continue;
      add(render::fallback_font_for(c), "sign-" + utf8_of(c), sign);
    }
  }

 private:
  ImFontAtlas& atlas_;
  float pixels_;
  std::vector<std::string>& names_;
  ImFont* font_ = nullptr;
  std::vector<std::pair<const render::FontFace*, const ImWchar*>> added_;
};

struct MergedFace {
  const render::FontFace* face;
  std::string name;
  const ImWchar* ranges;
};

// The symbol face and the script faces, in merge order.
std::vector<MergedFace> fallback_faces(ImFontAtlas& atlas, bool script_faces) {
  std::vector<MergedFace> faces;
  if (const render::FontFace* symbols = symbol_face()) faces.push_back({symbols, "symbols", kSymbolRanges});
  if (!script_faces) return faces;
  std::set<const std::uint8_t*> files;
  for (const ScriptSample& sample : kScriptSamples) {
    const render::FontFace* face = render::fallback_font_for(sample.character);
    if (!face) continue;
    const std::uint8_t* file = face->bytes().data();
    if (files.contains(file) && face->index() == 0) continue;
    files.insert(file);
    faces.push_back({face, "script-" + utf8_of(sample.character), sample.ranges(atlas)});
  }
  return faces;
}

// Gives `font` every glyph of `from` that it lacks, drawn from the same place
// of the atlas scaled to its size, so that a text style rasterised without
// the script faces still shows every glyph the body text shows. Call after
// the atlas is built.
void borrow_missing_glyphs(ImFont& font, const ImFont& from) {
  const float scale = font.FontSize / from.FontSize;
  const std::size_t had = static_cast<std::size_t>(font.Glyphs.Size);
  for (const ImFontGlyph& glyph : from.Glyphs) {
    const auto c = static_cast<ImWchar>(glyph.Codepoint);
    if (font.FindGlyphNoFallback(c) != nullptr) continue;
    font.AddGlyph(nullptr, c, glyph.X0 * scale, glyph.Y0 * scale, glyph.X1 * scale, glyph.Y1 * scale, glyph.U0,
                  glyph.V0, glyph.U1, glyph.V1, glyph.AdvanceX * scale);
  }
  if (static_cast<std::size_t>(font.Glyphs.Size) != had) font.BuildLookupTable();
}

}  // namespace

InstalledFonts build_fonts(ImFontAtlas& atlas, const FontOptions& options) {
  atlas.Clear();
  InstalledFonts installed;
  // Every text style keeps its ratio to the body size.
  const float pixels_per_body_point = options.size_points / ui::kTextStyleBody * options.pixels_per_point;
  const std::vector<MergedFace> merged =
      options.own_faces_only ? std::vector<MergedFace>{} : fallback_faces(atlas, options.script_faces);
  const render::FontFace* hack = family_face("Hack", U'A');
  const render::FontFace* regular = sans_face();
  const render::FontFace* bold_face = sans_face(700);
  const bool has_bold = bold_face != nullptr && bold_face != regular;

  // The body font: the regular face with the faces merged that give the
  // glyphs it lacks. The other proportional styles rasterise only the Latin
  // letters and punctuation of their own face, at their size, and borrow
  // every other glyph from the body font once the atlas is built: the
  // symbol and script faces (thousands of CJK glyphs) are rasterised once.
  std::vector<std::string> other_names;
  const auto proportional_font = [&](float points, bool bold, std::vector<std::string>& names) {
    FontBuilder font(atlas, points * pixels_per_body_point, names);
    if (bold) {
      font.add(bold_face, "sans-bold", kStyleRanges);
    } else if (points != ui::kTextStyleBody) {
      font.add(regular, "sans", kStyleRanges);
    } else {
      font.add(regular, "sans", kBaseRanges);
      if (options.own_faces_only) return font.font();
      font.add(hack, "Hack", kBaseRanges);
      for (const MergedFace& face : merged) font.add(face.face, face.name, face.ranges);
      font.add_sign_faces();
    }
    return font.font();
  };
  installed.proportional = proportional_font(ui::kTextStyleBody, false, installed.faces);
  installed.small = proportional_font(ui::kTextStyleSmall, false, other_names);
  installed.heading = proportional_font(ui::kTextStyleHeading, false, other_names);
  if (has_bold) {
    installed.bold = proportional_font(ui::kTextStyleBody, true, other_names);
    installed.bold_heading = proportional_font(ui::kTextStyleHeading, true, other_names);
  }

  FontBuilder monospace(atlas, ui::kTextStyleMonospace * pixels_per_body_point, installed.faces);
  monospace.add(hack, "Hack", kBaseRanges);
  for (const MergedFace& face : merged) monospace.add(face.face, face.name, face.ranges);
  if (!options.own_faces_only) monospace.add_sign_faces();
  installed.monospace = monospace.font();
  if (installed.bold != nullptr) installed.faces.emplace_back("sans-bold");

  // Every face added so far lent its data to the atlas (see
  // `FontBuilder::add`); the built-in font's is the atlas's own.
  const int lent_faces = atlas.ConfigData.Size;
  if (!installed.proportional) {
    core::logger("kestrova::fonts")->warn("No installed font face was found; the built-in font stands in.");
    ImFontConfig config;
    config.SizePixels = ui::kTextStyleBody * pixels_per_body_point;
    installed.proportional = atlas.AddFontDefault(&config);
  }
  for (ImFont** font : {&installed.small, &installed.heading, &installed.monospace, &installed.bold}) {
    if (*font == nullptr) *font = installed.proportional;
  }
  if (!installed.bold_heading) installed.bold_heading = has_bold ? installed.bold : installed.heading;
  atlas.Build();
  for (int i = 0; i < lent_faces; ++i) atlas.ConfigData[i].FontDataOwnedByAtlas = false;
  if (installed.proportional != nullptr) {
    for (ImFont* font : {installed.small, installed.heading, installed.bold, installed.bold_heading}) {
      if (font != installed.proportional) borrow_missing_glyphs(*font, *installed.proportional);
    }
  }
  return installed;
}

void use_fonts(const InstalledFonts& fonts, float pixels_per_point) {
  ImGui::GetIO().FontDefault = fonts.proportional;
  ImGui::GetIO().FontGlobalScale = 1.0f / pixels_per_point;
}

InstalledFonts install_fonts(ImFontAtlas& atlas, const FontOptions& options) {
  InstalledFonts installed = build_fonts(atlas, options);
  if (ImGui::GetCurrentContext()) use_fonts(installed, options.pixels_per_point);
  return installed;
}

void register_installed_fonts(const InstalledFonts& fonts) {
  ui::clear_widget_fonts();
  for (ImFont* font : {fonts.proportional, fonts.small, fonts.heading}) ui::register_widget_font(font);
  for (ImFont* font : {fonts.bold, fonts.bold_heading}) ui::register_widget_font(font, ui::TextFace::Bold);
  ui::register_widget_font(fonts.monospace, ui::TextFace::Monospace);
}

}  // namespace kr::studio

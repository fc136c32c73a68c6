#include "render/text/font_database.hpp"

#include <fontconfig/fontconfig.h>

#include <tuple>

#include "core/unicode_case.hpp"

namespace kr::render {

struct FontDatabase::Face {
  FontSource source;
  std::vector<std::string> families;
  double weight = 400;  // OpenType scale
  int width = FC_WIDTH_NORMAL;
  int slant = FC_SLANT_ROMAN;
  bool outline = true;
  FcCharSet* charset = nullptr;  // a reference of our own, or null
};

namespace {

FcConfig* as_config(void* p) { return static_cast<FcConfig*>(p); }

double number_of(FcPattern* pattern, const char* object, double fallback) {
  FcValue value;
  if (FcPatternGet(pattern, object, 0, &value) != FcResultMatch) return fallback;
  if (value.type == FcTypeInteger) return value.u.i;
  if (value.type == FcTypeDouble) return value.u.d;
  return fallback;
}

// Distance orders of CSS font matching for an upright, normal-width request.
int width_rank(int width) {
  return width <= FC_WIDTH_NORMAL ? FC_WIDTH_NORMAL - width : 1000 + width - FC_WIDTH_NORMAL;
}
int slant_rank(int slant) {
  if (slant == FC_SLANT_ROMAN) return 0;
  return slant == FC_SLANT_OBLIQUE ? 1 : 2;
}
double weight_rank(double weight, int wanted) {
  if (wanted > 500) return weight >= wanted ? weight - wanted : 1000 + wanted - weight;
  if (wanted < 400) return weight <= wanted ? wanted - weight : 1000 + weight - wanted;
  // 400 and 500: up to 500 first, then lighter, then heavier.
  if (weight >= wanted && weight <= 500) return weight - wanted;
  if (weight < wanted) return 1000 + wanted - weight;
  return 2000 + weight - wanted;
}

}  // namespace

Result<std::unique_ptr<FontDatabase>> FontDatabase::load(const std::filesystem::path& config_file) {
  FcConfig* config = FcConfigCreate();
  if (!config) return fail_with("The font configuration could not be created.");
  const std::string path = config_file.string();
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return fail_with("The font configuration " + path + " could not be read.");
  }
  return from_config(config);
}

std::unique_ptr<FontDatabase> FontDatabase::load_default() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::unique_ptr<FontDatabase>(new FontDatabase());
  return from_config(config);
}

std::unique_ptr<FontDatabase> FontDatabase::from_config(void* config_ptr) {
  FcConfig* config = as_config(config_ptr);
  std::unique_ptr<FontDatabase> db(new FontDatabase());
  db->config_ = config;
  FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  if (!set) return db;
  db->faces_.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* pattern = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcBool variable = FcFalse;
    if (FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
    Face face;
    face.source.path = reinterpret_cast<const char*>(file);
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    face.source.index = static_cast<unsigned>(index) & 0xFFFF;
    face.source.named_instance = static_cast<unsigned>(index) >> 16;
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(pattern, FC_FAMILY, k, &family) == FcResultMatch; ++k)
      face.families.emplace_back(reinterpret_cast<const char*>(family));
    face.weight = FcWeightToOpenTypeDouble(number_of(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR));
    face.width = static_cast<int>(number_of(pattern, FC_WIDTH, FC_WIDTH_NORMAL));
    face.slant = static_cast<int>(number_of(pattern, FC_SLANT, FC_SLANT_ROMAN));
    FcBool outline = FcTrue;
    if (FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline) == FcResultMatch) face.outline = outline;
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) == FcResultMatch)
      face.charset = FcCharSetCopy(charset);
    db->faces_.push_back(std::move(face));
  }
  return db;
}

FontDatabase::~FontDatabase() {
  for (Face& face : faces_)
    if (face.charset) FcCharSetDestroy(face.charset);
  if (config_) FcConfigDestroy(as_config(config_));
}

std::size_t FontDatabase::size() const { return faces_.size(); }

std::optional<FontSource> FontDatabase::source(FontId id) const {
  if (id >= faces_.size()) return std::nullopt;
  return faces_[id].source;
}

std::vector<std::string> FontDatabase::families(FontId id) const {
  if (id >= faces_.size()) return {};
  return faces_[id].families;
}

std::optional<FontId> FontDatabase::best_face(std::string_view family, int weight) const {
  std::optional<FontId> best;
  std::tuple<int, int, double> best_rank{};
  for (FontId id = 0; id < faces_.size(); ++id) {
    const Face& face = faces_[id];
    if (!face.outline) continue;
    bool named = false;
    for (const std::string& name : face.families) named = named || core::ascii_iequals(name, family);
    if (!named) continue;
    const std::tuple<int, int, double> rank{width_rank(face.width), slant_rank(face.slant),
                                            weight_rank(face.weight, weight)};
    if (!best || rank < best_rank) {
      best = id;
      best_rank = rank;
    }
  }
  return best;
}

std::vector<FontId> FontDatabase::faces_covering(char32_t c) const {
  std::vector<FontId> out;
  for (FontId id = 0; id < faces_.size(); ++id) {
    const Face& face = faces_[id];
    if (face.outline && face.charset && FcCharSetHasChar(face.charset, c)) out.push_back(id);
  }
  return out;
}

}  // namespace kr::render

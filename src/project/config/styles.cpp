#include "project/config/styles.hpp"

namespace kr::project {

template <>
struct RecordSchema<ScreenInset> {
  using R = ScreenInset;
  static constexpr std::string_view name = "ScreenInset";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("size", &R::size),
      field("origin01", &R::origin01),
      field("alpha", &R::alpha),
      field("color", &R::color),
  };
};

template <>
struct RecordSchema<Shadow> {
  using R = Shadow;
  static constexpr std::string_view name = "Shadow";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("intensity", &R::intensity),
      field("distance", &R::distance),
      field("angle", &R::angle),
      field("blur", &R::blur),
      field("isDirectional", &R::isDirectional),
  };
};

template <>
struct RecordSchema<Background> {
  using R = Background;
  static constexpr std::string_view name = "Background";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("type", &R::type),
      field("color", &R::color),
      field("gradient", &R::gradient),
      field("systemName", &R::systemName, Absent::WriteNull),
      field("image", &R::image, Absent::WriteNull),
      field("unsplash", &R::unsplash, Absent::WriteNull),
      field("blur", &R::blur),
  };
};

template <>
struct RecordSchema<StylesConfig> {
  using R = StylesConfig;
  static constexpr std::string_view name = "StylesConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("screenBorderRadius", &R::screenBorderRadius),
      field("cameraBorderRadiusRatio01", &R::cameraBorderRadiusRatio01),
      field("screenInset", &R::screenInset),
      field("shadow", &R::shadow),
      field("background", &R::background),
  };
};

Gradient default_gradient() {
  return Gradient{{0, 0}, {1, 1}, {{"#4776e6", 0}, {"#8e54e9", 1}}};
}

Background default_wallpaper() {
  Background b;
  b.type = "system";
  b.color = "#4776e6";
  b.gradient = default_gradient();
  b.systemName = "macOS/san-francisco-dark.jpg";
  b.blur = 0;
  return b;
}

StylesConfig default_styles_config() {
  StylesConfig s;
  s.screenBorderRadius = 16;
  s.cameraBorderRadiusRatio01 = 0.15;
  s.screenInset.size = 0;
  s.screenInset.origin01 = {0, 0};
  s.screenInset.alpha = 0.5;
  s.screenInset.color = "#000000";
  s.shadow.intensity = 0.3;
  s.shadow.distance = 25;
  s.shadow.angle = 45;
  s.shadow.blur = 20;
  s.shadow.isDirectional = true;
  s.background = default_wallpaper();
  return s;
}

ReadResult<StylesConfig> deserialize_styles_config(Json value) {
  return read_record<StylesConfig>(std::move(value));
}

Json serialize_styles_config(const StylesConfig& styles) { return write_record(styles); }

Json serialize_background(const Background& background) { return write_record(background); }

std::optional<Gradient> gradient_preset_stops(std::string_view name) {
  const Point start{0, 0};
  const Point end{1, 1};
  if (name == "Indigo") return Gradient{start, end, {{"#4776e6", 0}, {"#8e54e9", 1}}};
  if (name == "Mint Peach") {
    return Gradient{start, end, {{"#86d3bf", 0}, {"#f3d0a6", 0.55}, {"#ee8e85", 1}}};
  }
  return std::nullopt;
}

}  // namespace kr::project

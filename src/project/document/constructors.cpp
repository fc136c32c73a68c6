#include "project/document/constructors.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "core/id.hpp"
#include "core/utf8.hpp"

namespace kr::project {

Layout new_layout(double startMs, double endMs, std::string type) {
  const Json one = Json::number_unsigned_t{1};
  Layout layout;
  layout.id = core::new_id();
  layout.sourceStartMs = startMs;
  layout.sourceEndMs = endMs;
  layout.version = 2;
  layout.type = std::move(type);
  layout.isDisabled = false;
  Json position = Json::object();
  position["x"] = one;
  position["y"] = one;
  layout.cameraOverlay.emplace_back("overlayCameraPosition01", std::move(position));
  layout.cutoutCamera.emplace_back("cutoutCameraPositionX01", one);
  return layout;
}

Mask new_mask(double startMs, double endMs, std::string type, std::vector<Rect> bounds) {
  Mask mask;
  mask.id = core::new_id();
  mask.sourceStartMs = startMs;
  mask.sourceEndMs = endMs;
  mask.isDisabled = false;
  mask.type = std::move(type);
  mask.bounds = std::move(bounds);
  mask.blur = 32;
  mask.highlightMaskOpacity = 0.5;
  return mask;
}

std::optional<Gradient> gradient_preset_stops(std::string_view name) {
  const Point start{0, 0};
  const Point end{1, 1};
  if (name == "Indigo") return Gradient{start, end, {{"#4776e6", 0}, {"#8e54e9", 1}}};
  if (name == "Mint Peach") {
    return Gradient{start, end, {{"#86d3bf", 0}, {"#f3d0a6", 0.55}, {"#ee8e85", 1}}};
  }
  return std::nullopt;
}

std::optional<std::string> narration_language_code(const AudioConfig& audio) {
  if (!audio.krNarrationLanguage) return std::nullopt;
  const std::string_view code = core::trim_unicode_white_space(*audio.krNarrationLanguage);
  if (code.size() < 2 || code.size() > 3) return std::nullopt;
  for (char c : code) {
    if (c < 'a' || c > 'z') return std::nullopt;
  }
  if (code == "en") return std::nullopt;
  return std::string(code);
}

ColorGrade neutral_color_grade() {
  ColorGrade grade;
  grade.lift = {0, 0, 0, 0};
  grade.gamma = {0, 0, 0, 0};
  grade.gain = {0, 0, 0, 1};
  grade.offset = {0, 0, 0, 25};
  grade.temperature = 0;
  grade.tint = 0;
  grade.contrast = 1;
  grade.pivot = 0.435;
  grade.colorBoost = 0;
  grade.shadows = 0;
  grade.highlights = 0;
  grade.saturation = 50;
  grade.hue = 50;
  return grade;
}

ColorGrade color_grade_or_default(const CameraConfig& camera) {
  if (camera.krColorGrade) return *camera.krColorGrade;
  return neutral_color_grade();
}

bool color_grade_is_default(const ColorGrade& grade) {
  const ColorGrade neutral = neutral_color_grade();
  // == on doubles: NaN is never equal, -0 equals 0.
  return grade.lift == neutral.lift && grade.gamma == neutral.gamma &&
         grade.gain == neutral.gain && grade.offset == neutral.offset &&
         grade.temperature == neutral.temperature && grade.tint == neutral.tint &&
         grade.contrast == neutral.contrast && grade.pivot == neutral.pivot &&
         grade.colorBoost == neutral.colorBoost && grade.shadows == neutral.shadows &&
         grade.highlights == neutral.highlights && grade.saturation == neutral.saturation &&
         grade.hue == neutral.hue && grade.extra.empty();
}

std::string aspect_ratio_label(const AspectRatio& ratio) {
  if (ratio.is_auto() || !std::isfinite(ratio.ratio) || ratio.ratio <= 0) return "Auto";
  struct Named {
    double ratio;
    const char* label;
  };
  static constexpr std::array<Named, 6> kNamed{{
      {16.0 / 9.0, "Wide 16:9"},
      {1.0, "Square 1:1"},
      {4.0 / 3.0, "Classic 4:3"},
      {0.5625, "Vertical 9:16"},
      {0.75, "Tall 3:4"},
      {0.8, "Portrait 4:5"},
  }};
  for (const Named& named : kNamed) {
    if (std::abs(ratio.ratio - named.ratio) < 0.000001) return named.label;
  }
  std::array<char, 320> text{};  // the largest double has 309 integer digits
  auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), ratio.ratio, std::chars_format::fixed, 3);
  if (error != std::errc()) return "Auto";
  return std::string(text.data(), end);
}

}  // namespace kr::project

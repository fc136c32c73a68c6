#include "project/config/color_grade.hpp"

namespace kr::project {

template <>
struct RecordSchema<ColorGrade> {
  using R = ColorGrade;
  static constexpr std::string_view name = "ColorGrade";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("lift", &R::lift),
      field("gamma", &R::gamma),
      field("gain", &R::gain),
      field("offset", &R::offset),
      field("temperature", &R::temperature),
      field("tint", &R::tint),
      field("contrast", &R::contrast),
      field("pivot", &R::pivot),
      field("colorBoost", &R::colorBoost),
      field("shadows", &R::shadows),
      field("highlights", &R::highlights),
      field("saturation", &R::saturation),
      field("hue", &R::hue),
  };
};

ReadResult<ColorGrade> deserialize_color_grade(Json value) {
  return read_record<ColorGrade>(std::move(value));
}

Json serialize_color_grade(const ColorGrade& grade) { return write_record(grade); }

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

}  // namespace kr::project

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

}  // namespace kr::project

#include "project/config/values.hpp"

namespace kr::project {

template <>
struct RecordSchema<Point> {
  static constexpr std::string_view name = "Point";
  static inline const auto fields = std::tuple{
      field("x", &Point::x),
      field("y", &Point::y),
  };
};

template <>
struct RecordSchema<Rect> {
  static constexpr std::string_view name = "Rect";
  static inline const auto fields = std::tuple{
      field("x", &Rect::x),
      field("y", &Rect::y),
      field("width", &Rect::width),
      field("height", &Rect::height),
  };
};

template <>
struct RecordSchema<GradientStop> {
  static constexpr std::string_view name = "GradientStop";
  static inline const auto fields = std::tuple{
      field("color", &GradientStop::color),
      field("at", &GradientStop::at),
  };
};

template <>
struct RecordSchema<Gradient> {
  static constexpr std::string_view name = "Gradient";
  static inline const auto fields = std::tuple{
      field("start", &Gradient::start),
      field("end", &Gradient::end),
      field("stops", &Gradient::stops),
  };
};

template <>
struct RecordSchema<Spring> {
  static constexpr std::string_view name = "Spring";
  static inline const auto fields = std::tuple{
      field("stiffness", &Spring::stiffness),
      field("damping", &Spring::damping),
      field("mass", &Spring::mass),
      field("clamp", &Spring::clamp, Absent::Omit),
      field("precision", &Spring::precision, Absent::Omit),
  };
};

template <>
struct RecordSchema<CursorSet> {
  static constexpr std::string_view name = "CursorSet";
  static inline const auto fields = std::tuple{
      field("id", &CursorSet::id),
      defaulted("variants", &CursorSet::variants, JsonMap{}),
  };
};

ReadResult<Point> deserialize_point(Json value) { return read_record<Point>(std::move(value)); }
ReadResult<Rect> deserialize_rect(Json value) { return read_record<Rect>(std::move(value)); }

ReadResult<std::vector<GradientStop>> deserialize_gradient_stops(Json value) {
  return JsonCodec<std::vector<GradientStop>>::read(std::move(value));
}

ReadResult<Gradient> deserialize_gradient(Json value) {
  return read_record<Gradient>(std::move(value));
}
ReadResult<Spring> deserialize_spring(Json value) { return read_record<Spring>(std::move(value)); }
ReadResult<CursorSet> deserialize_cursor_set(Json value) {
  return read_record<CursorSet>(std::move(value));
}

Json point_to_json(const Point& point) { return write_record(point); }
Json rect_to_json(const Rect& rect) { return write_record(rect); }
Json spring_to_json(const Spring& spring) { return write_record(spring); }
Json serialize_gradient(const Gradient& gradient) { return write_record(gradient); }
Json serialize_cursor_set(const CursorSet& set) { return write_record(set); }

}  // namespace kr::project

#pragma once
// Stand-in for the configuration's value records until they land: Point, Rect
// and the rectangle reader. Removed when the configuration model provides them.

#include "core/json/json.hpp"
#include "core/json/read_errors.hpp"
#include "core/result.hpp"

namespace kr::project {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Result<Rect, core::JsonError> deserialize_rect(core::Json value) {
  using core::Json;
  auto number = [](const Json& v) -> Result<double, core::JsonError> {
    if (!v.is_number()) return fail(core::invalid_type(v, "f64"));
    return v.get<double>();
  };
  double out[4];
  if (value.is_array()) {
    if (value.size() < 4) return fail(core::invalid_length(value.size(), core::struct_with_elements("Rect", 4)));
    if (value.size() > 4) return fail(core::invalid_length(value.size(), core::kFewerElements));
    for (int i = 0; i < 4; ++i) {
      KR_TRY_ASSIGN(out[i], number(value[i]));
    }
  } else if (value.is_object()) {
    const char* keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
      auto it = value.find(keys[i]);
      if (it == value.end()) return fail(core::missing_field(keys[i]));
      KR_TRY_ASSIGN(out[i], number(*it));
    }
  } else {
    return fail(core::invalid_type(value, core::struct_expected("Rect")));
  }
  return Rect{out[0], out[1], out[2], out[3]};
}

}  // namespace kr::project

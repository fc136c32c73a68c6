#include "project/config/color_grade.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "project/config/camera.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;

TEST(ColorGrade, DefaultAndNeutralTest) {
  CameraConfig camera;
  const ColorGrade neutral = color_grade_or_default(camera);
  EXPECT_EQ(compact(serialize_color_grade(neutral)),
            canonical(R"({"lift": [0.0, 0.0, 0.0, 0.0], "gamma": [0.0, 0.0, 0.0, 0.0],
              "gain": [0.0, 0.0, 0.0, 1.0], "offset": [0.0, 0.0, 0.0, 25.0],
              "temperature": 0.0, "tint": 0.0, "contrast": 1.0, "pivot": 0.435,
              "colorBoost": 0.0, "shadows": 0.0, "highlights": 0.0, "saturation": 50.0,
              "hue": 50.0})"));
  EXPECT_TRUE(color_grade_is_default(neutral));

  ColorGrade stored = neutral;
  stored.hue = 40;
  stored.extra["krNote"] = "mine";
  camera.krColorGrade = stored;
  const ColorGrade copy = color_grade_or_default(camera);
  EXPECT_EQ(compact(serialize_color_grade(copy)), compact(serialize_color_grade(stored)));

  // One changed number, a NaN or an extra key each make a grade non-neutral.
  const std::function<void(ColorGrade&)> changes[] = {
      [](ColorGrade& g) { g.pivot = 0.4350001; },
      [](ColorGrade& g) { g.offset[3] = 24; },
      [](ColorGrade& g) { g.lift[0] = std::nan(""); },
      [](ColorGrade& g) { g.saturation = 50.5; },
      [](ColorGrade& g) { g.extra["x"] = 1; },
  };
  for (const auto& change : changes) {
    ColorGrade grade = neutral;
    change(grade);
    EXPECT_FALSE(color_grade_is_default(grade)) << compact(serialize_color_grade(grade));
  }
}

}  // namespace
}  // namespace kr::project

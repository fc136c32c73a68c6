#include "render/color_grade.hpp"

#include <gtest/gtest.h>

namespace kr::render {
namespace {

project::ColorGrade neutral() {
  project::ColorGrade grade;
  grade.gain = {0, 0, 0, 1};
  grade.offset = {0, 0, 0, 25};
  grade.contrast = 1;
  grade.pivot = 0.435;
  grade.saturation = 50;
  grade.hue = 50;
  return grade;
}

TEST(ColorGradeUniforms, NeutralControlsGiveTheNeutralGrade) {
  const CameraGrade grade = color_grade_uniforms(neutral(), 0, 0, 0, 7.5f);
  CameraGrade expected;
  expected.grain_seed = 7.5f;
  EXPECT_EQ(grade, expected);
  EXPECT_TRUE(grade.is_neutral());  // the seed is not compared
  CameraGrade graded = grade;
  graded.sharpen = 0.1f;
  EXPECT_FALSE(graded.is_neutral());
}

TEST(ColorGradeUniforms, ControlsAreScaledAndClamped) {
  project::ColorGrade input = neutral();
  input.lift = {0.5, -3, 0, 0.25};
  input.gamma = {6, 0, -6, 4};  // sums 10, 4, -2 (master 4)
  input.gain = {5, -2, 0, 1};
  input.offset = {0.1, -0.5, 0.9, 75};  // master 75 adds 1 to each channel
  input.temperature = 250;
  input.tint = -30;
  input.contrast = 9;
  input.pivot = -1;
  input.shadows = 40;
  input.highlights = -140;
  input.colorBoost = 100;
  input.saturation = 200;
  input.hue = 0;
  const CameraGrade grade = color_grade_uniforms(input, 1.5, -1, 0.25, 3);
  EXPECT_EQ(grade.lift, (std::array<float, 3>{0.75f, -1, 0.25f}));
  EXPECT_EQ(grade.gamma, (std::array<float, 3>{0.2f, 0.2f, 1 - (-2.0f)}));
  EXPECT_EQ(grade.gain, (std::array<float, 3>{4, 0, 1}));
  EXPECT_EQ(grade.offset, (std::array<float, 3>{1, 0.5f, 1}));
  EXPECT_EQ(grade.temperature, 1);
  EXPECT_EQ(grade.tint, -0.3f);
  EXPECT_EQ(grade.contrast, 4);
  EXPECT_EQ(grade.pivot, 0);
  EXPECT_EQ(grade.shadows, 0.4f);
  EXPECT_EQ(grade.highlights, -1);
  EXPECT_EQ(grade.color_boost, 1);
  EXPECT_EQ(grade.saturation, 4);
  EXPECT_EQ(grade.hue_turns, -0.5f);
  EXPECT_EQ(grade.lut_mix, 1);
  EXPECT_EQ(grade.grain, 0);
  EXPECT_EQ(grade.sharpen, 0.25f);
  EXPECT_EQ(grade.grain_seed, 3);
}

TEST(ColorGradeUniforms, GammaWheelsAndHueAtTheirLimits) {
  const struct {
    double gamma_sum;
    float exponent;
  } gammas[] = {{10, 0.2f}, {4, 0.2f}, {1, 0.5f}, {0, 1}, {-1, 2}, {-10, 5}};
  for (const auto& test : gammas) {
    project::ColorGrade input = neutral();
    input.gamma[3] = test.gamma_sum;
    EXPECT_EQ(color_grade_uniforms(input, 0, 0, 0, 0).gamma[1], test.exponent) << test.gamma_sum;
  }
  const struct {
    double hue, saturation;
    float turns, scale;
  } sliders[] = {{0, -10, -0.5f, 0}, {100, 200, 0.5f, 4}, {75, 25, 0.25f, 0.5f}, {50, 50, 0, 1}};
  for (const auto& test : sliders) {
    project::ColorGrade input = neutral();
    input.hue = test.hue;
    input.saturation = test.saturation;
    const CameraGrade grade = color_grade_uniforms(input, 0, 0, 0, 0);
    EXPECT_EQ(grade.hue_turns, test.turns);
    EXPECT_EQ(grade.saturation, test.scale);
  }
}

}  // namespace
}  // namespace kr::render

#include "project/document/constructors.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;

TEST(ItemConstructors, NewLayoutHoldsIntegerPositionsAndKeepsItsRange) {
  core::ScopedIdSource ids(core::sequential_id_source());
  const Layout first = new_layout(1500.7, 900, "screen-only");
  EXPECT_EQ(compact(layout_to_json(first)),
            canonical(R"({"id": "0123456789", "sourceStartMs": 1500.7, "sourceEndMs": 900.0,
              "version": 2, "type": "screen-only", "isDisabled": false,
              "cameraOverlay": {"overlayCameraPosition01": {"x": 1, "y": 1}},
              "splitScreen": {}, "fullscreenCamera": {}, "screenOnly": {},
              "cutoutCamera": {"cutoutCameraPositionX01": 1}})"));
  Layout second = new_layout(1500.7, 900, "screen-only");
  EXPECT_NE(second.id, first.id);
  second.id = first.id;
  EXPECT_EQ(compact(layout_to_json(second)), compact(layout_to_json(first)));
}

TEST(ItemConstructors, NewMask) {
  core::ScopedIdSource ids(core::sequential_id_source());
  EXPECT_EQ(compact(mask_to_json(new_mask(10, 5, "highlight", {}))),
            canonical(R"({"id": "0123456789", "sourceStartMs": 10.0, "sourceEndMs": 5.0,
              "isDisabled": false, "type": "highlight", "bounds": [], "blur": 32.0,
              "highlightMaskOpacity": 0.5})"));
  const Mask blur = new_mask(0, 1, "sensitive-data", {Rect{1, 2, 3, 4}});
  ASSERT_EQ(blur.bounds.size(), 1u);
  EXPECT_EQ(blur.bounds[0], (Rect{1, 2, 3, 4}));
  EXPECT_EQ(blur.blur, 32);
  EXPECT_EQ(blur.highlightMaskOpacity, 0.5);
}

TEST(ItemConstructors, GradientPresets) {
  auto written = [](std::string_view name) {
    auto gradient = gradient_preset_stops(name);
    return gradient ? compact(gradient_to_json(*gradient)) : std::string("none");
  };
  EXPECT_EQ(written("Indigo"), canonical(R"({"start": {"x": 0.0, "y": 0.0},
    "end": {"x": 1.0, "y": 1.0}, "stops": [{"color": "#4776e6", "at": 0.0},
    {"color": "#8e54e9", "at": 1.0}]})"));
  EXPECT_EQ(written("Mint Peach"), canonical(R"({"start": {"x": 0.0, "y": 0.0},
    "end": {"x": 1.0, "y": 1.0}, "stops": [{"color": "#86d3bf", "at": 0.0},
    {"color": "#f3d0a6", "at": 0.55}, {"color": "#ee8e85", "at": 1.0}]})"));
  for (const char* other : {"indigo", "Indigo ", "", "Mint peach"}) {
    EXPECT_EQ(written(other), "none") << other;
  }
}

TEST(ItemConstructors, NarrationLanguageCode) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {" de ", "de"},
      {"\u00a0ja\u3000", "ja"},  // Unicode blanks are trimmed too
      {"en", std::nullopt},
      {"  en\t", std::nullopt},
      {"eng", "eng"},
      {"e", std::nullopt},
      {"engl", std::nullopt},
      {"De", std::nullopt},
      {"DE", std::nullopt},
      {"d1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    AudioConfig audio;
    audio.krNarrationLanguage = c.stored;
    EXPECT_EQ(narration_language_code(audio), c.code) << c.stored.value_or("(absent)");
  }
}

TEST(ItemConstructors, ColorGradeDefaultAndNeutralTest) {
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

TEST(ItemConstructors, AspectRatioLabels) {
  struct Case {
    AspectRatio ratio;
    const char* label;
  };
  const Case cases[] = {
      {AspectRatio::automatic(), "Auto"},
      {AspectRatio::of(16.0 / 9.0), "Wide 16:9"},
      {AspectRatio::of(1.7777780), "Wide 16:9"},
      {AspectRatio::of(1.7778), "1.778"},
      {AspectRatio::of(1), "Square 1:1"},
      {AspectRatio::of(4.0 / 3.0), "Classic 4:3"},
      {AspectRatio::of(0.5625), "Vertical 9:16"},
      {AspectRatio::of(0.75), "Tall 3:4"},
      {AspectRatio::of(0.8), "Portrait 4:5"},
      {AspectRatio::of(2.35), "2.350"},
      {AspectRatio::of(2.4), "2.400"},
      {AspectRatio::of(0), "Auto"},
      {AspectRatio::of(-1), "Auto"},
      {AspectRatio::of(std::nan("")), "Auto"},
      {AspectRatio::of(INFINITY), "Auto"},
  };
  for (const Case& c : cases) EXPECT_EQ(aspect_ratio_label(c.ratio), c.label) << c.ratio.ratio;
  EXPECT_EQ(aspect_ratio_label(AspectRatio::of(1e300)).size(), 301u + 4u);
}

}  // namespace
}  // namespace kr::project

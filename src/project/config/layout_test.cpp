#include "project/config/layout.hpp"

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::error_of;
using testing::parse;

constexpr const char* kOverlay = R"({"overlayCameraPosition01": [1, 1],
  "overlayCameraSizeRatio01": 0.5, "overlayCameraPaddingRatio01": 0.5,
  "overlayCameraAspectRatio": 1, "overlayZoomedCameraScale": 0.8})";
constexpr const char* kSplit = R"({"splitDirection": "auto", "splitFlip": false,
  "enablePadding": false})";
constexpr const char* kCutout = R"({"cutoutCameraPositionX01": 1,
  "cutoutCameraSizeRatio01": 0.5, "cutoutCameraZoomedScale": 0.8})";

// The layout with one nested record, or a top-level key, replaced or removed.
Json layout_with(const char* key, const char* text) {
  Json value = parse(R"({"type": "camera-overlay"})");
  value["cameraOverlay"] = parse(kOverlay);
  value["splitScreen"] = parse(kSplit);
  value["cutoutCamera"] = parse(kCutout);
  if (key == nullptr) return value;
  return testing::edited(std::move(value), {{key, text}});
}

TEST(LayoutConfig, WritesEveryKeyThenExtras) {
  Json value = parse(R"({"zz": [1, 0.5], "cutoutCamera": {"cutoutCameraAspectRatio": null,
      "cutoutCameraZoomedScale": 0.8, "cutoutCameraSizeRatio01": 0.5,
      "cutoutCameraPositionX01": 1},
    "splitScreen": {"splitDirection": "diagonal", "splitFlip": true, "enablePadding": false,
      "splitScreenRatio01": 0.3},
    "cameraOverlay": {"first": {"k": 1}, "overlayCameraPosition01": {"x": 0.25, "y": 1},
      "overlayCameraSizeRatio01": 1, "overlayCameraPaddingRatio01": 0.5,
      "overlayCameraAspectRatio": 1, "overlayZoomedCameraScale": 0.8},
    "type": "no-such-kind"})");
  auto layout = deserialize_layout_config(std::move(value));
  ASSERT_TRUE(layout) << layout.error().message;
  EXPECT_EQ(compact(serialize_layout_config(*layout)),
            canonical(R"({"type": "no-such-kind",
              "cameraOverlay": {"overlayCameraPosition01": {"x": 0.25, "y": 1.0},
                "overlayCameraSizeRatio01": 1.0, "overlayCameraPaddingRatio01": 0.5,
                "overlayCameraAspectRatio": 1.0, "overlayZoomedCameraScale": 0.8,
                "first": {"k": 1}},
              "splitScreen": {"splitDirection": "diagonal", "splitFlip": true,
                "splitScreenRatio01": 0.3, "enablePadding": false},
              "cutoutCamera": {"cutoutCameraPositionX01": 1.0, "cutoutCameraSizeRatio01": 0.5,
                "cutoutCameraZoomedScale": 0.8, "cutoutCameraAspectRatio": null},
              "zz": [1, 0.5]})"));
}

TEST(LayoutConfig, MissingOptionalsAreWrittenAsNull) {
  auto layout = deserialize_layout_config(layout_with(nullptr, nullptr));
  ASSERT_TRUE(layout) << layout.error().message;
  Json written = serialize_layout_config(*layout);
  EXPECT_EQ(compact(written["splitScreen"]),
            R"({"splitDirection":"auto","splitFlip":false,"splitScreenRatio01":null,"enablePadding":false})");
  EXPECT_TRUE(written["cutoutCamera"]["cutoutCameraAspectRatio"].is_null());
  // What was written reads back into the same record.
  auto again = deserialize_layout_config(written);
  ASSERT_TRUE(again);
  EXPECT_EQ(compact(serialize_layout_config(*again)), compact(written));
}

TEST(LayoutConfig, Errors) {
  struct Case {
    Json input;
    const char* error;
  };
  const Case cases[] = {
      {parse("{}"), "missing field `type`"},
      {parse(R"({"type": "camera-overlay"})"), "missing field `cameraOverlay`"},
      {layout_with("splitScreen", R"({"splitDirection": "auto"})"), "missing field `splitFlip`"},
      {layout_with("cutoutCamera", "[]"),
       "invalid type: sequence, expected struct CutoutCameraLayout"},
      {layout_with("cameraOverlay", "null"),
       "invalid type: null, expected struct CameraOverlayLayout"},
      {layout_with("splitScreen", "true"),
       "invalid type: boolean `true`, expected struct SplitScreenLayout"},
      {layout_with("type", "null"), "invalid type: null, expected a string"},
      {layout_with("cameraOverlay", R"({"overlayCameraPosition01": [1, 1],
          "overlayCameraSizeRatio01": "0.5"})"),
       "invalid type: string \"0.5\", expected f64"},
      {layout_with("cameraOverlay", R"({"overlayCameraSizeRatio01": null})"),
       "invalid type: null, expected f64"},
      {layout_with("splitScreen", R"({"splitDirection": "auto", "splitFlip": false,
          "enablePadding": 0})"),
       "invalid type: integer `0`, expected a boolean"},
      {layout_with("cameraOverlay", R"({"overlayCameraPosition01": "top"})"),
       "invalid type: string \"top\", expected struct Point"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(deserialize_layout_config(c.input)), c.error) << compact(c.input);
  }
}

// Each section reads and writes by itself as it does inside the layout.
TEST(LayoutConfig, SectionsOnTheirOwn) {
  auto overlay = deserialize_camera_overlay_layout(parse(kOverlay));
  ASSERT_TRUE(overlay) << overlay.error().message;
  EXPECT_EQ(compact(serialize_camera_overlay_layout(*overlay)),
            canonical(R"({"overlayCameraPosition01": {"x": 1.0, "y": 1.0},
              "overlayCameraSizeRatio01": 0.5, "overlayCameraPaddingRatio01": 0.5,
              "overlayCameraAspectRatio": 1.0, "overlayZoomedCameraScale": 0.8})"));
  auto split = deserialize_split_screen_layout(
      testing::edited(kSplit, {{"krGap", "3"}, {"splitScreenRatio01", "0.25"}}));
  ASSERT_TRUE(split) << split.error().message;
  EXPECT_EQ(compact(serialize_split_screen_layout(*split)),
            canonical(R"({"splitDirection": "auto", "splitFlip": false,
              "splitScreenRatio01": 0.25, "enablePadding": false, "krGap": 3})"));
  auto cutout = deserialize_cutout_camera_layout(parse(kCutout));
  ASSERT_TRUE(cutout) << cutout.error().message;
  EXPECT_EQ(compact(serialize_cutout_camera_layout(*cutout)),
            canonical(R"({"cutoutCameraPositionX01": 1.0, "cutoutCameraSizeRatio01": 0.5,
              "cutoutCameraZoomedScale": 0.8, "cutoutCameraAspectRatio": null})"));
  EXPECT_EQ(error_of(deserialize_cutout_camera_layout(parse("[1, 0.5, 0.8]"))),
            "invalid type: sequence, expected struct CutoutCameraLayout");
}

}  // namespace
}  // namespace kr::project

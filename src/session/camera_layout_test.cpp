#include "session/camera_layout.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::session {
namespace {

using project::LayoutConfig;
using project::Rect;
using project::testing::compact;
using project::testing::parse;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A layout item from the JSON text of its keys after the required ones.
project::Layout item(const char* type, double start, double end, const char* rest = "") {
  std::string text = R"({"id": "L", "type": ")" + std::string(type) +
                     R"(", "sourceStartMs": )" + std::to_string(start) +
                     R"(, "sourceEndMs": )" + std::to_string(end);
  if (*rest != '\0') text += std::string(", ") + rest;
  text += "}";
  auto layout = project::deserialize_layout(parse(text));
  EXPECT_TRUE(layout) << layout.error().message;
  return layout ? *layout : project::Layout{};
}

std::string written(const LayoutConfig& layout) {
  return compact(project::serialize_layout_config(layout));
}

struct ParamsCase {
  const char* name;
  std::function<void(LayoutConfig&)> default_edit;
  std::vector<project::Layout> layouts;
  double t;
  std::function<void(LayoutConfig&)> expected_edit;  // applied to the default
};

TEST(CameraLayoutParams, OverridesLayOverTheDefault) {
  const auto none = [](LayoutConfig&) {};
  const std::vector<ParamsCase> cases = {
      {"no items", none, {}, 500, none},
      {"no item holds the time", none, {item("split-screen", 0, 100)}, 500, none},
      {"a type alone changes only the type", none, {item("fullscreen-camera", 0, 1000)}, 500,
       [](LayoutConfig& l) { l.type = "fullscreen-camera"; }},
      {"a size-only override", none,
       {item("camera-overlay", 0, 1000, R"("cameraOverlay": {"overlayCameraSizeRatio01": 0.3})")},
       500, [](LayoutConfig& l) { l.cameraOverlay.overlayCameraSizeRatio01 = 0.3; }},
      {"a null ratio clears it; a null flip keeps the default's",
       [](LayoutConfig& l) {
         l.splitScreen.splitScreenRatio01 = 0.4;
         l.splitScreen.splitFlip = true;
       },
       {item("split-screen", 0, 1000,
             R"("splitScreen": {"splitScreenRatio01": null, "splitFlip": null})")},
       500,
       [](LayoutConfig& l) {
         l.type = "split-screen";
         l.splitScreen.splitScreenRatio01.reset();
         l.splitScreen.splitFlip = true;
       }},
      {"a null cut-out aspect clears it",
       [](LayoutConfig& l) { l.cutoutCamera.cutoutCameraAspectRatio = 1.5; },
       {item("cutout-camera", 0, 1000,
             R"("cutoutCamera": {"cutoutCameraAspectRatio": null, "cutoutCameraSizeRatio01": 0.25})")},
       500,
       [](LayoutConfig& l) {
         l.type = "cutout-camera";
         l.cutoutCamera.cutoutCameraAspectRatio.reset();
         l.cutoutCamera.cutoutCameraSizeRatio01 = 0.25;
       }},
      {"a string flip gives the default split section", none,
       {item("split-screen", 0, 1000,
             R"("splitScreen": {"splitDirection": "vertical", "splitFlip": "yes"},
                "cameraOverlay": {"overlayZoomedCameraScale": 1})")},
       500,
       [](LayoutConfig& l) {
         l.type = "split-screen";
         l.cameraOverlay.overlayZoomedCameraScale = 1;
       }},
      {"a point with only x gives the default overlay section", none,
       {item("camera-overlay", 0, 1000,
             R"("cameraOverlay": {"overlayCameraSizeRatio01": 0.3,
                                  "overlayCameraPosition01": {"x": 0}})")},
       500, none},
      {"a point as an array, whole numbers and unknown keys", none,
       {item("camera-overlay", 0, 1000,
             R"("cameraOverlay": {"overlayCameraPosition01": [0, 1], "krShape": "circle"})")},
       500,
       [](LayoutConfig& l) {
         l.cameraOverlay.overlayCameraPosition01 = {0, 1};
         l.cameraOverlay.extra["krShape"] = "circle";
       }},
      {"the later item wins; a disabled one is passed over", none,
       {item("split-screen", 0, 1000), item("fullscreen-camera", 400, 600),
        item("screen-only", 0, 1000, R"("isDisabled": true)")},
       500, [](LayoutConfig& l) { l.type = "fullscreen-camera"; }},
      {"the start is inside", none, {item("screen-only", 500, 600)}, 500,
       [](LayoutConfig& l) { l.type = "screen-only"; }},
      {"the end is outside", none, {item("screen-only", 400, 500)}, 500, none},
      {"a NaN time matches nothing", none, {item("screen-only", -1e9, 1e9)}, kNaN, none},
      {"an empty split section with a split type", none,
       {item("split-screen", 0, 1000, R"("splitScreen": {}, "fullscreenCamera": {"x": 1})")}, 500,
       [](LayoutConfig& l) { l.type = "split-screen"; }},
      {"values are not clamped", none,
       {item("split-screen", 0, 1000, R"("splitScreen": {"splitScreenRatio01": 7})")}, 500,
       [](LayoutConfig& l) {
         l.type = "split-screen";
         l.splitScreen.splitScreenRatio01 = 7;
       }},
  };
  for (const ParamsCase& c : cases) {
    LayoutConfig base = project::default_layout_config();
    c.default_edit(base);
    LayoutConfig expected = base;
    c.expected_edit(expected);
    EXPECT_EQ(written(camera_layout_params(base, c.layouts, c.t)), written(expected)) << c.name;
  }
}

TEST(CameraLayoutParams, KeepsOnlyTheSectionsOfTheDefault) {
  LayoutConfig base = project::default_layout_config();
  base.extra["krNote"] = "kept in the file, not in the frame";
  EXPECT_TRUE(camera_layout_params(base, {}, 0).extra.empty());
  EXPECT_TRUE(camera_layout_params(base, {item("split-screen", 0, 10)}, 0).extra.empty());
}

// A number the stored file cannot hold (NaN in the default) stays as it is
// and does not cost an override of another key.
TEST(CameraLayoutParams, AnOverrideSurvivesANaNInTheDefault) {
  LayoutConfig base = project::default_layout_config();
  base.cameraOverlay.overlayZoomedCameraScale = kNaN;
  const LayoutConfig got = camera_layout_params(
      base, {item("camera-overlay", 0, 10, R"("cameraOverlay": {"overlayCameraSizeRatio01": 0.3})")},
      5);
  EXPECT_EQ(got.cameraOverlay.overlayCameraSizeRatio01, 0.3);
  EXPECT_TRUE(std::isnan(got.cameraOverlay.overlayZoomedCameraScale));
}

// ---------------------------------------------------------------------------
// Placement

void expect_rect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.width, want.width, 1e-6) << what;
  EXPECT_NEAR(got.height, want.height, 1e-6) << what;
}

// A 1920 x 1080 frame with the screen in (40, 40, 1840, 1000) at 16:9.
ScreenLayout full_hd() {
  return {{0, 0, 1920, 1080}, {40, 40, 1840, 1000}, {40, 40, 1777.7778, 1000}, 16.0 / 9};
}

LayoutConfig split(const char* direction = "auto", bool flip = false,
                   std::optional<double> ratio = std::nullopt) {
  LayoutConfig layout = project::default_layout_config();
  layout.type = "split-screen";
  layout.splitScreen.splitDirection = direction;
  layout.splitScreen.splitFlip = flip;
  layout.splitScreen.splitScreenRatio01 = ratio;
  return layout;
}

TEST(CameraLayoutPlacement, SplitScreenWorkedExample) {
  const ScreenLayout screen = full_hd();
  const CameraPlacement got = camera_layout_placement(split(), screen, 16.0 / 9);
  EXPECT_EQ(got.kind, CameraPlacementKind::Panel);
  EXPECT_TRUE(got.screen_visible);
  expect_rect(got.screen_placement.area, {40, 40, 1064, 1000}, "screen cell");
  expect_rect(got.camera_rect, {1144, 40, 736, 1000}, "camera");
  expect_rect(got.screen_placement.screen, {40, 240.75, 1064, 598.5}, "content");
  EXPECT_EQ(got.screen_placement.canvas, screen.canvas);
  EXPECT_EQ(got.screen_placement.screen_aspect, screen.screen_aspect);
}

// The scene builder lays frames out 1000 units high: the same layout comes
// back in those units.
TEST(CameraLayoutPlacement, WorksInLayoutUnits) {
  const double k = 1000.0 / 1080;
  const auto scaled = [k](Rect r) { return Rect{r.x * k, r.y * k, r.width * k, r.height * k}; };
  const ScreenLayout px = full_hd();
  const ScreenLayout units{scaled(px.canvas), scaled(px.area), scaled(px.screen),
                              px.screen_aspect};
  for (const LayoutConfig& layout : {split(), split("vertical", true), split("auto", false, 0.3)}) {
    const CameraPlacement a = camera_layout_placement(layout, px, 16.0 / 9);
    const CameraPlacement b = camera_layout_placement(layout, units, 16.0 / 9);
    expect_rect(b.camera_rect, scaled(a.camera_rect), "camera");
    expect_rect(b.screen_placement.area, scaled(a.screen_placement.area), "cell");
    expect_rect(b.screen_placement.screen, scaled(a.screen_placement.screen), "content");
  }
}

TEST(CameraLayoutPlacement, SplitScreenCells) {
  struct Case {
    const char* name;
    LayoutConfig layout;
    ScreenLayout screen;
    double camera_aspect;
    Rect screen_cell;
    Rect camera;
  };
  // Stacked on the full-HD area: g 40, share 1 - 400 / 960, screen 560 high,
  // camera cell 400 high (wider than 2.5:1, so 1000 x 400).
  const double stacked_share = 1 - 400.0 / 960;
  const ScreenLayout wide_margin{{0, 0, 1800, 1800}, {400, 400, 1000, 1000}, {}, 1};
  const ScreenLayout tall{{0, 0, 1000, 1000}, {0, 0, 500, 1000}, {}, 1};
  const ScreenLayout narrow_cell{{0, 0, 1525, 1000}, {0, 0, 1525, 1000}, {}, 1};
  const ScreenLayout very_wide{{0, 0, 3000, 1000}, {0, 0, 3000, 1000}, {}, 1};
  const std::vector<Case> cases = {
      {"flipped side by side", split("auto", true), full_hd(), 16.0 / 9, {816, 40, 1064, 1000},
       {40, 40, 736, 1000}},
      {"stacked", split("vertical"), full_hd(), 16.0 / 9,
       {40, 40, 1840, 960 * stacked_share}, {460, 640, 1000, 400}},
      {"stacked and flipped", split("vertical", true), full_hd(), 16.0 / 9,
       {40, 480, 1840, 960 * stacked_share}, {460, 40, 1000, 400}},
      {"auto stacks a tall area", split(), tall, 1, {0, 0, 500, 575}, {0, 600, 500, 400}},
      {"horizontal forces side by side", split("horizontal"), tall, 1, {0, 0, 275, 1000},
       {300, 300, 200, 400}},
      {"a ratio of 0.95 gives 0.8", split("auto", false, 0.95), full_hd(), 1,
       {40, 40, 0.8 * 1800, 1000}, {40 + 1440 + 40, 40 + (1000 - 720) / 2, 360, 720}},
      {"a ratio of 0.1 gives 0.2", split("auto", false, 0.1), full_hd(), 1,
       {40, 40, 0.2 * 1800, 1000}, {440, 40, 1440, 1000}},
      {"without a ratio never below 0.5", split(), wide_margin, 1, {400, 400, 300, 1000},
       {1100, 400 + (1000 - 600) / 2, 300, 600}},
      {"a 300 x 1000 cell gives 300 x 600, centred", split("auto", false, 0.8), narrow_cell, 1,
       {0, 0, 1200, 1000}, {1225, 200, 300, 600}},
      // The camera's natural width (aspect times height) shapes the share
      // when it is below 0.4 of the length.
      {"a camera aspect of 1", split(), very_wide, 1, {0, 0, 1975, 1000}, {2000, 0, 1000, 1000}},
      {"a NaN camera aspect counts as 1", split(), very_wide, kNaN, {0, 0, 1975, 1000},
       {2000, 0, 1000, 1000}},
      {"a camera aspect of 0 counts as 1", split(), very_wide, 0, {0, 0, 1975, 1000},
       {2000, 0, 1000, 1000}},
      {"a negative camera aspect counts as 1", split(), very_wide, -1, {0, 0, 1975, 1000},
       {2000, 0, 1000, 1000}},
      {"an infinite camera aspect counts as 1", split(), very_wide,
       std::numeric_limits<double>::infinity(), {0, 0, 1975, 1000}, {2000, 0, 1000, 1000}},
  };
  for (const Case& c : cases) {
    const CameraPlacement got = camera_layout_placement(c.layout, c.screen, c.camera_aspect);
    EXPECT_EQ(got.kind, CameraPlacementKind::Panel) << c.name;
    expect_rect(got.screen_placement.area, c.screen_cell, std::string(c.name) + ": screen cell");
    expect_rect(got.camera_rect, c.camera, std::string(c.name) + ": camera");
  }
}

TEST(CameraLayoutPlacement, ContentFitsItsCell) {
  // A stacked screen cell (1840 x 560) is wider than 16:9: full height.
  const CameraPlacement got = camera_layout_placement(split("vertical"), full_hd(), 16.0 / 9);
  const Rect& cell = got.screen_placement.area;
  const double w = cell.height * 16 / 9;
  expect_rect(got.screen_placement.screen, {cell.x + (cell.width - w) / 2, cell.y, w, cell.height},
              "content");
}

TEST(CameraLayoutPlacement, OtherTypes) {
  const ScreenLayout screen = full_hd();
  LayoutConfig layout = project::default_layout_config();

  layout.type = "screen-only";
  CameraPlacement got = camera_layout_placement(layout, screen, 1);
  EXPECT_EQ(got.kind, CameraPlacementKind::ScreenOnly);
  EXPECT_EQ(got.screen_placement, screen);
  EXPECT_TRUE(got.screen_visible);

  layout.type = "fullscreen-camera";
  got = camera_layout_placement(layout, screen, 1);
  EXPECT_EQ(got.kind, CameraPlacementKind::Panel);
  EXPECT_EQ(got.camera_rect, screen.canvas);
  EXPECT_EQ(got.screen_placement, screen);
  EXPECT_FALSE(got.screen_visible);

  for (const char* type : {"camera-overlay", "picture-in-picture", "Split-Screen", ""}) {
    layout.type = type;
    layout.cameraOverlay.overlayCameraPosition01 = {1.5, -0.25};
    got = camera_layout_placement(layout, screen, 1);
    EXPECT_EQ(got.kind, CameraPlacementKind::Floating) << type;
    EXPECT_EQ(got.size_ratio, 0.5) << type;
    EXPECT_EQ(got.padding_ratio, 0.5) << type;
    EXPECT_EQ(got.zoomed_scale, 0.8) << type;
    EXPECT_EQ(got.position01, (project::Point{1, 0})) << type;
    EXPECT_EQ(got.screen_placement, screen) << type;
    EXPECT_TRUE(got.screen_visible) << type;
  }
}

TEST(CameraLayoutPlacement, FloatingAspects) {
  struct Case {
    const char* type;
    double overlay;
    std::optional<double> cutout;
    double expected;
  };
  const std::vector<Case> cases = {
      {"camera-overlay", 1.5, std::nullopt, 1.5}, {"camera-overlay", 0, std::nullopt, 1},
      {"camera-overlay", -1, std::nullopt, 1},    {"camera-overlay", kNaN, std::nullopt, 1},
      {"cutout-camera", 1.5, 0.75, 0.75},         {"cutout-camera", 1.5, std::nullopt, 1.5},
      {"cutout-camera", 1.5, 0, 1.5},             {"cutout-camera", 1.5, -1, 1.5},
      {"cutout-camera", 0, 0, 1},                 {"cutout-camera", -1, -1, 1},
      {"cutout-camera", -1, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    LayoutConfig layout = project::default_layout_config();
    layout.type = c.type;
    layout.cameraOverlay.overlayCameraAspectRatio = c.overlay;
    layout.cutoutCamera.cutoutCameraAspectRatio = c.cutout;
    EXPECT_EQ(camera_layout_placement(layout, full_hd(), 1).aspect_ratio, c.expected)
        << c.type << " overlay " << c.overlay << " cut-out " << c.cutout.value_or(-99);
  }
}

TEST(CameraLayoutPlacement, CutoutTakesTheOverlayPaddingAndSitsOnTheBottom) {
  LayoutConfig layout = project::default_layout_config();
  layout.type = "cutout-camera";
  layout.cameraOverlay.overlayCameraPaddingRatio01 = 0.2;
  layout.cutoutCamera.cutoutCameraSizeRatio01 = 0.4;
  layout.cutoutCamera.cutoutCameraZoomedScale = 0.6;
  for (const auto& [x, expected] : {std::pair{-0.5, 0.0}, {0.25, 0.25}, {3.0, 1.0}}) {
    layout.cutoutCamera.cutoutCameraPositionX01 = x;
    const CameraPlacement got = camera_layout_placement(layout, full_hd(), 1);
    EXPECT_EQ(got.kind, CameraPlacementKind::Floating);
    EXPECT_EQ(got.size_ratio, 0.4);
    EXPECT_EQ(got.padding_ratio, 0.2);
    EXPECT_EQ(got.zoomed_scale, 0.6);
    EXPECT_EQ(got.position01, (project::Point{expected, 1.0})) << x;
    EXPECT_TRUE(got.screen_visible);
  }
}

}  // namespace
}  // namespace kr::session

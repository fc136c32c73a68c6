#include "project/flat/migrate_config.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/files.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

// The structured configuration migrated from the flat object `text`, as JSON.
Json migrated(std::string_view text) {
  auto flat = deserialize_flat_config(parse(text));
  EXPECT_TRUE(flat) << flat.error().message;
  return serialize_config(migrate_flat_config(flat ? std::move(*flat) : FlatConfig{}));
}

// The value at `pointer` in `value`, as compact text ("missing" when absent).
std::string at(const Json& value, const char* pointer) {
  Json::json_pointer p(pointer);
  return value.contains(p) ? compact(value.at(p)) : "missing";
}

TEST(MigrateFlatConfig, EmptyGivesTheFlatDefaults) {
  auto golden = core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/default-config.json");
  ASSERT_TRUE(golden);
  // The default configuration, with the values in which the flat form's own
  // defaults differ from it.
  Json expected = parse(*golden);
  const std::pair<const char*, const char*> changes[] = {
      {"/defaultLayout/cameraOverlay/overlayCameraSizeRatio01", "0.35"},
      {"/defaultLayout/cameraOverlay/overlayZoomedCameraScale", "0.7"},
      {"/styles/cameraBorderRadiusRatio01", "0.25"},
      {"/styles/shadow/angle", "90.0"},
      {"/styles/shadow/isDirectional", "false"},
      {"/styles/background/type", R"("color")"},
      {"/styles/background/color", R"("#3F37C9")"},
      {"/styles/background/gradient/stops",
       R"([{"color": "#3F37C9", "at": 0.0}, {"color": "#8C87DF", "at": 1.0}])"},
      {"/styles/background/systemName", "null"},
  };
  for (const auto& [pointer, text] : changes) expected[Json::json_pointer(pointer)] = parse(text);
  EXPECT_EQ(compact(migrated("{}")), compact(expected));
}

TEST(MigrateFlatConfig, SettingsAndTheirRules) {
  struct Case {
    const char* flat;
    const char* pointer;
    const char* expected;
  };
  const Case cases[] = {
      // Carried straight over, or with their flat defaults.
      {R"({"recordingCrop": [0, 0, 1920, 1080]})", "/crop/rect01",
       R"({"x": 0.0, "y": 0.0, "width": 1920.0, "height": 1080.0})"},
      {R"({"cursorSize": 3, "hideCursor": true})", "/cursor/size", "3.0"},
      {R"({"removeCurshorShakeTreshold": 20})", "/cursor/removeShakeTreshold", "20.0"},
      {R"({"hideNotMovingCursorAfterMs": 1500})", "/cursor/hideNotMovingAfterMs", "1500.0"},
      {R"({"cursorType": "cursorTouch"})", "/cursor/set", R"({"id": "touch", "variants": {}})"},
      {R"({"cursorType": "CursorTouch"})", "/cursor/set/id", R"("macos-tahoe")"},
      {R"({"cursorType": "cursorTouch", "cursorSet": {"id": "x", "variants": {"a": 1}}})",
       "/cursor/set", R"({"id": "x", "variants": {"a": 1}})"},
      {R"({"clickEffect": "ripple"})", "/cursor/clickEffect", R"({"type": "ripple"})"},
      {R"({"clickEffect": "circle"})", "/cursor/clickEffect", R"({"type": "circle"})"},
      {R"({"clickEffect": "Ripple"})", "/cursor/clickEffect", "null"},
      {R"({"showTranscript": false})", "/captions/enableTranscript", "false"},
      {R"({"hiddenShortcuts": {"cmd+c": true, "x": null}})", "/captions/hiddenShortcuts",
       R"({"cmd+c": true, "x": null})"},
      {R"({"shortcutsSizeRatio": 0.4})", "/captions/shortcutsSizeRatio", "0.1"},
      {R"({"backgroundAudio": "b.mp3"})", "/audio/backgroundAudioFileName", R"("b.mp3")"},
      {R"({"backgroundAudio": "b.mp3", "backgroundAudioFileName": "a.mp3"})",
       "/audio/backgroundAudioFileName", R"("a.mp3")"},
      {R"({"clickSoundEffect": "logitech-mx-master"})", "/audio/clickSoundEffect",
       R"("logitech-mx-master")"},
      {R"({"audioVolume": 2})", "/audio/volume", "2.0"},
      // Camera shape: two names, everything else square.
      {R"({"cameraAspectRatio": "vertical"})", "/camera/aspectRatio", "0.5625"},
      {R"({"cameraAspectRatio": "horizontal"})",
       "/defaultLayout/cameraOverlay/overlayCameraAspectRatio", "1.7777777777777777"},
      {R"({"cameraAspectRatio": 1.5})", "/camera/aspectRatio", "1.0"},
      {R"({"cameraAspectRatio": "Vertical"})", "/camera/aspectRatio", "1.0"},
      // Springs.
      {R"({"screenMovementSpring": [200, 20, 1]})", "/animations/screenMovementSpring",
       R"({"stiffness": 200.0, "damping": 20.0, "mass": 1.0, "clamp": true, "precision": 0.002})"},
      {R"({"mouseMovementSpring": [200, 20, 1, false, 0.01]})", "/animations/mouseMovementSpring",
       R"({"stiffness": 200.0, "damping": 20.0, "mass": 1.0, "clamp": false, "precision": 0.01})"},
      {R"({"disableMouseMovementSpring": true, "mouseMovementSpring": [1, 2, 3]})",
       "/animations/mouseMovementSpring", "null"},
      {R"({"disableMouseMovementSpring": false})", "/animations/mouseMovementSpring/stiffness",
       "125.0"},
      // Output shape and margin.
      {R"({"defaultOutputAspectRatio": 1.5})", "/output/aspectRatio", "1.5"},
      {R"({"defaultOutputAspectRatio": {"x": 16, "y": 9}})", "/output/aspectRatio",
       "1.7777777777777777"},
      {R"({"defaultOutputAspectRatio": {"x": 16, "y": 0}})", "/output/aspectRatio", R"("auto")"},
      {R"({"defaultOutputAspectRatio": {"x": 1e308, "y": 1e-308}})", "/output/aspectRatio",
       R"("auto")"},
      {R"({"defaultOutputAspectRatio": {"x": "16", "y": 9}})", "/output/aspectRatio", R"("auto")"},
      {R"({"defaultOutputAspectRatio": "16:9"})", "/output/aspectRatio", R"("auto")"},
      {R"({"backgroundPaddingRatio": 5})", "/output/paddingRatio01", "0.05"},
      // Inset band.
      {R"({"insetPadding": {"left": 40, "right": 20}, "insetAlpha": 0.8, "insetColor": "#fff"})",
       "/styles/screenInset",
       R"({"size": 30.0, "origin01": {"x": 0.6666666666666666, "y": 0.5}, "alpha": 0.8,
           "color": "#fff"})"},
      {R"({"insetPadding": {"top": 10, "bottom": 10, "left": 0, "right": 0}})",
       "/styles/screenInset",
       R"({"size": 10.0, "origin01": {"x": 0.5, "y": 0.5}, "alpha": 0.5, "color": "#000000"})"},
      {R"({"insetPadding": {"top": 5, "bottom": -5}, "insetAlpha": 1, "insetColor": "#fff"})",
       "/styles/screenInset",
       R"({"size": 0.0, "origin01": {"x": 0.0, "y": 0.0}, "alpha": 0.5, "color": "#000000"})"},
      {R"({"insetPadding": "12", "insetAlpha": 1})", "/styles/screenInset/alpha", "0.5"},
      {R"({"insetPadding": {"top": 30, "left": "40", "bottom": 10}})", "/styles/screenInset",
       R"({"size": 20.0, "origin01": {"x": 0.5, "y": 0.75}, "alpha": 0.5, "color": "#000000"})"},
      // Shadow numbers are clamped to their ranges.
      {R"({"shadowIntensity": 0.9})", "/styles/shadow/intensity", "0.6"},
      {R"({"shadowIntensity": -1})", "/styles/shadow/intensity", "0.0"},
      {R"({"shadowAngle": 200, "shadowDistance": 150, "shadowBlur": -3})", "/styles/shadow",
       R"({"intensity": 0.3, "distance": 100.0, "angle": 180.0, "blur": 0.0,
           "isDirectional": false})"},
      {R"({"shadowIsDirectional": true, "shadowBlur": 12})", "/styles/shadow",
       R"({"intensity": 0.3, "distance": 25.0, "angle": 90.0, "blur": 12.0,
           "isDirectional": true})"},
      // Background.
      {R"({"backgroundType": "image", "backgroundImage": {"path": "a.png"}, "backgroundBlur": 4,
           "backgroundSystemName": "macOS/x.jpg", "backgroundColor": "#111"})",
       "/styles/background",
       R"({"type": "image", "color": "#111",
           "gradient": {"start": {"x": 0.0, "y": 0.0}, "end": {"x": 1.0, "y": 1.0},
                        "stops": [{"color": "#3F37C9", "at": 0.0}, {"color": "#8C87DF", "at": 1.0}]},
           "systemName": "macOS/x.jpg", "image": {"path": "a.png"}, "unsplash": null,
           "blur": 4.0})"},
      {R"({"windowBorderRadius": 8, "cameraRoundness": 0.5})", "/styles/screenBorderRadius", "8.0"},
      // Device frame.
      {R"({"enableDeviceMockup": false, "deviceFrameKey": "punch-hole-silver"})", "/device",
       R"({"enableMockup": false, "frameKey": "punch-hole-silver"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(migrated(c.flat), c.pointer), canonical(c.expected)) << c.flat;
  }
}

TEST(MigrateFlatConfig, SettingsNotCarriedOver) {
  EXPECT_EQ(compact(migrated(R"({
    "alwaysKeepZoomedIn": true, "transcriptSizeRatio": 0.2, "shortcutsSizeRatio": 0.3,
    "improveMicrophoneAudio": true, "microphoneInStereoMode": true,
    "adjustDeviceFrameToRecordingSize": true, "recordingRange": [1000, 5000],
    "mouseClickSpring": [1, 2, 3], "zoomRanges": [], "crop": {"x": 1}, "audio": {}})")),
            compact(migrated("{}")));
}

TEST(MigrateFlatConfig, DefaultLayoutCamera) {
  struct Case {
    const char* flat;
    const char* position;
    double size;
  };
  const Case cases[] = {
      {"{}", R"({"x": 1.0, "y": 1.0})", 0.35},
      {R"({"cameraPosition": "bottom-left"})", R"({"x": 0.0, "y": 1.0})", 0.35},
      {R"({"cameraPosition": "top-left"})", R"({"x": 1.0, "y": 1.0})", 0.35},
      {R"({"cameraPositionPoint": [0.1, 0.9], "cameraSize": 0.2})", R"({"x": 0.0, "y": 1.0})", 0.2},
      {R"({"cameraPositionPoint": {"x": 0.5, "y": 0.5}})", R"({"x": 1.0, "y": 1.0})", 0.35},
      {R"({"cameraPositionPoint": [0.4, 0.2], "cameraPosition": "bottom-left"})",
       R"({"x": 0.5, "y": 0.0})", 0.35},
      // The default layout's own point and size come first, then the default
      // camera mode's, then the flat settings; an unreadable point is skipped.
      {R"({"defaultLayout": {"cameraPositionPoint": [0, 0], "cameraSize": 0.3},
           "defaultCameraMode": {"cameraPositionPoint": [1, 0], "cameraSize": 0.4},
           "cameraPositionPoint": [0, 1], "cameraSize": 0.5})",
       R"({"x": 0.0, "y": 0.0})", 0.3},
      {R"({"defaultLayout": {"cameraPositionPoint": "left", "cameraSize": "big"},
           "defaultCameraMode": {"cameraPositionPoint": [1, 0], "cameraSize": 0.4},
           "cameraPositionPoint": [0, 1], "cameraSize": 0.5})",
       R"({"x": 1.0, "y": 0.0})", 0.4},
      {R"({"defaultLayout": "camera-overlay", "defaultCameraMode": [1, 0],
           "cameraPositionPoint": [0, 1], "cameraSize": 0.5})",
       R"({"x": 0.0, "y": 1.0})", 0.5},
  };
  for (const Case& c : cases) {
    Json layout = migrated(c.flat)["defaultLayout"];
    EXPECT_EQ(compact(layout["cameraOverlay"]["overlayCameraPosition01"]), canonical(c.position))
        << c.flat;
    EXPECT_EQ(layout["cameraOverlay"]["overlayCameraSizeRatio01"].get<double>(), c.size) << c.flat;
    EXPECT_EQ(compact(layout["type"]), R"("camera-overlay")");
  }
  EXPECT_EQ(at(migrated(R"({"cameraScaleDuringZoom": 0.5})"),
               "/defaultLayout/cameraOverlay/overlayZoomedCameraScale"),
            "0.5");
}

TEST(MigrateFlatConfig, SnappingACameraPosition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Point in;
    Point out;
  };
  const Case cases[] = {
      {{0.5, 0.5}, {1, 1}},
      {{0.5 + 1e-10, 0.5 - 1e-10}, {1, 1}},
      {{0.5, 0.5 + 1e-8}, {0.5, 0.5}},
      {{0.1, 0.9}, {0, 1}},
      {{0.4, 0.2}, {0.5, 0}},
      {{1.0 / 3.0, 2.0 / 3.0}, {0.5, 0.5}},
      {{-5, 7}, {0, 1}},
      {{nan, 0.9}, {0.5, 1}},
      {{nan, nan}, {0.5, 0.5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap_camera_position(c.in), c.out) << c.in.x << ", " << c.in.y;
  }
}

}  // namespace
}  // namespace kr::project

// The read-back of a patched view, record by record: each case edits the
// view of a small project the way the patch tool does and reads it back. The
// outcome is the reader's message, or, when the read succeeds, the value at
// the case's pointer as the view of the read-back project shows it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/bridge/bridge_test_support.hpp"
#include "agent/bridge/project_value.hpp"

namespace kr::agent {
namespace {

using testing::at;
using testing::Edit;
using testing::kRemove;

struct Case {
  const char* what;
  std::vector<Edit> edits;
  const char* outcome;
  const char* look = nullptr;  // default: the first edit's pointer
};

std::string outcome_of(const Case& c) {
  auto back = project_from_value(testing::edited_view(testing::base_project(), c.edits));
  if (!back) return back.error();
  return at(project_to_value(*back), c.look ? c.look : c.edits.front().pointer);
}

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(outcome_of(c), c.outcome) << c.what;
}

constexpr const char* kSlice = "/scenes/0/slices/0";

TEST(ReadBack, Slices) {
  run({
      {"the minimal slice", {{kSlice, testing::kMinimalSlice}},
       R"({"id":"s1","timeScale":1.0,"sourceStartMs":0.0,"sourceEndMs":1000.0,"volume":1.0,)"
       R"("systemAudioVolume":1.0,"externalDeviceAudioVolume":1.0,"hideCursor":false,)"
       R"("disableSmoothMouseMovement":false})"},
      {"no volume", {{"/scenes/0/slices/0/volume", kRemove}}, "missing field `volume`"},
      {"no id and no volume",
       {{"/scenes/0/slices/0/volume", kRemove}, {"/scenes/0/slices/0/id", kRemove}},
       "missing field `id`"},
      {"a key in other letter case is an extra key",
       {{"/scenes/0/slices/0/timeScale", kRemove}, {"/scenes/0/slices/0/timescale", "2"}},
       "missing field `timeScale`"},
      {"an integer number", {{"/scenes/0/slices/0/timeScale", "2"}}, "2.0"},
      {"null number", {{"/scenes/0/slices/0/timeScale", "null"}},
       "invalid type: null, expected f64"},
      {"boolean number", {{"/scenes/0/slices/0/timeScale", "true"}},
       "invalid type: boolean `true`, expected f64"},
      {"text number", {{"/scenes/0/slices/0/timeScale", R"("2")"}},
       R"(invalid type: string "2", expected f64)"},
      {"integer boolean", {{"/scenes/0/slices/0/hideCursor", "1"}},
       "invalid type: integer `1`, expected a boolean"},
      {"float boolean", {{"/scenes/0/slices/0/hideCursor", "1.5"}},
       "invalid type: floating point `1.5`, expected a boolean"},
      {"null transition", {{"/scenes/0/slices/0/krTransition", "null"}}, "absent"},
      {"transition without duration", {{"/scenes/0/slices/0/krTransition", R"({"kind": "blur"})"}},
       "missing field `durationMs`"},
      {"empty transition", {{"/scenes/0/slices/0/krTransition", "{}"}}, "missing field `kind`"},
      {"transition array", {{"/scenes/0/slices/0/krTransition", R"(["blur", 300])"}},
       R"({"kind":"blur","durationMs":300.0})"},
      {"short transition array", {{"/scenes/0/slices/0/krTransition", R"(["blur"])"}},
       "invalid length 1, expected struct Transition with 2 elements"},
      {"long transition array", {{"/scenes/0/slices/0/krTransition", R"(["blur", 300, 1])"}},
       "invalid length 3, expected fewer elements in array"},
      {"text transition", {{"/scenes/0/slices/0/krTransition", R"("blur")"}},
       R"(invalid type: string "blur", expected struct Transition)"},
      {"number transition", {{"/scenes/0/slices/0/krTransition", "300"}},
       "invalid type: integer `300`, expected struct Transition"},
      {"any kind, any duration; other keys dropped",
       {{"/scenes/0/slices/0/krTransition",
         R"({"kind": "anything", "durationMs": -5, "extra": true})"}},
       R"({"kind":"anything","durationMs":-5.0})"},
      {"card of one element", {{"/scenes/0/slices/0/krCard", "[2500]"}}, R"({"durationMs":2500.0})"},
      {"card with null background", {{"/scenes/0/slices/0/krCard", R"([800, null])"}},
       R"({"durationMs":800.0})"},
      {"empty card", {{"/scenes/0/slices/0/krCard", "[]"}},
       "invalid length 0, expected struct Card with 2 elements"},
      {"number background",
       {{"/scenes/0/slices/0/krCard", R"({"durationMs": 800, "background": 7})"}},
       "invalid type: integer `7`, expected a string"},
      {"card keys at the slice's level are extra keys",
       {{"/scenes/0/slices/0/durationMs", "800"}, {"/scenes/0/slices/0/kind", R"("blur")"}},
       "id,timeScale,sourceStartMs,sourceEndMs,volume,systemAudioVolume,"
       "externalDeviceAudioVolume,hideCursor,disableSmoothMouseMovement,durationMs,kind",
       "keys:/scenes/0/slices/0"},
      {"extra keys keep their order and number kinds",
       {{"/scenes/0/slices/0/note", R"("x")"}, {"/scenes/0/slices/0/tags", "[1, 2.5]"}},
       R"({"id":"s1","timeScale":1.0,"sourceStartMs":0.0,"sourceEndMs":1000.0,"volume":1.0,)"
       R"("systemAudioVolume":1.0,"externalDeviceAudioVolume":1.0,"hideCursor":false,)"
       R"("disableSmoothMouseMovement":false,"note":"x","tags":[1,2.5]})",
       kSlice},
      {"a slice given as an array", {{kSlice, "[]"}},
       "invalid type: sequence, expected struct Slice"},
      {"a slice given as null", {{kSlice, "null"}}, "invalid type: null, expected struct Slice"},
      {"the second of three slices lacks its id",
       {{"/scenes/0/slices/-", testing::kMinimalSlice},
        {"/scenes/0/slices/-", testing::kMinimalSlice},
        {"/scenes/0/slices/1/id", kRemove}},
       "missing field `id`"},
  });
}

TEST(ReadBack, SmallValues) {
  run({
      {"rect array", {{"/config/crop/rect01", "[0, 0.5, 1, 0.5]"}},
       R"({"x":0.0,"y":0.5,"width":1.0,"height":0.5})"},
      {"short rect", {{"/config/crop/rect01", "[0, 0, 1]"}},
       "invalid length 3, expected struct Rect with 4 elements"},
      {"a bad element before the length", {{"/config/crop/rect01", "[null, 0, 1]"}},
       "invalid type: null, expected f64"},
      {"long rect", {{"/config/crop/rect01", "[0, 0, 1, 1, 1]"}},
       "invalid length 5, expected fewer elements in array"},
      {"null rect", {{"/config/crop/rect01", "null"}}, "invalid type: null, expected struct Rect"},
      {"rect object without height", {{"/config/crop/rect01/height", kRemove}},
       "missing field `height`"},
      {"point with another key", {{"/config/captions/position01", R"({"x": 0.5, "y": 0.5, "z": 1})"}},
       R"({"x":0.5,"y":0.5})"},
      {"point without x", {{"/config/captions/position01", R"({"y": 1})"}}, "missing field `x`"},
      {"point array", {{"/config/captions/position01", "[0.25, 1]"}}, R"({"x":0.25,"y":1.0})"},
      {"short point", {{"/config/captions/position01", "[1]"}},
       "invalid length 1, expected struct Point with 2 elements"},
      {"spring of three elements", {{"/config/animations/screenMovementSpring", "[170, 26, 1]"}},
       R"({"stiffness":170.0,"damping":26.0,"mass":1.0})"},
      {"spring of five elements",
       {{"/config/animations/screenMovementSpring", "[170, 26, 1, null, 0.01]"}},
       R"({"stiffness":170.0,"damping":26.0,"mass":1.0,"precision":0.01})"},
      {"spring of two elements", {{"/config/animations/screenMovementSpring", "[170, 26]"}},
       "invalid length 2, expected struct Spring with 5 elements"},
      {"spring of six elements",
       {{"/config/animations/screenMovementSpring", "[170, 26, 1, true, 0.01, 0]"}},
       "invalid length 6, expected fewer elements in array"},
      {"integer clamp", {{"/config/animations/screenMovementSpring/clamp", "1"}},
       "invalid type: integer `1`, expected a boolean"},
      {"spring without mass", {{"/config/animations/screenMovementSpring/mass", kRemove}},
       "missing field `mass`"},
  });
}

TEST(ReadBack, Configuration) {
  run({
      {"no output", {{"/config/output", kRemove}}, "missing field `output`"},
      {"no crop and no styles", {{"/config/styles", kRemove}, {"/config/crop", kRemove}},
       "missing field `crop`"},
      {"empty configuration", {{"/config", "{}"}}, "missing field `crop`"},
      {"the flat form is not converted",
       {{"/config", R"({"recordingCrop": {"x": 0, "y": 0, "width": 1, "height": 1},
                       "backgroundType": "gradient"})"}},
       "missing field `crop`"},
      {"null configuration", {{"/config", "null"}}, "invalid type: null, expected struct Config"},
      {"array configuration", {{"/config", "[]"}}, "invalid type: sequence, expected struct Config"},
      {"null section", {{"/config/captions", "null"}},
       "invalid type: null, expected struct CaptionsConfig"},
      {"array section", {{"/config/audio", "[]"}},
       "invalid type: sequence, expected struct AudioConfig"},
      {"audio without volume", {{"/config/audio/volume", kRemove}}, "missing field `volume`"},
      {"audio without a background file", {{"/config/audio/backgroundAudioFileName", kRemove}},
       "null"},
      {"null background file", {{"/config/audio/backgroundAudioFileName", "null"}}, "null"},
      {"integer volume", {{"/config/audio/volume", "1"}}, "1.0"},
      {"text volume", {{"/config/audio/volume", R"("1")"}},
       R"(invalid type: string "1", expected f64)"},
      {"integer boolean", {{"/config/device/enableMockup", "1"}},
       "invalid type: integer `1`, expected a boolean"},
      {"empty hidden shortcuts", {{"/config/captions/hiddenShortcuts", "{}"}}, "{}"},
      {"hidden shortcuts keep their order",
       {{"/config/captions/hiddenShortcuts", R"({"b": 1, "a": [2.5], "c": null})"}},
       R"({"b":1,"a":[2.5],"c":null})"},
      {"array hidden shortcuts", {{"/config/captions/hiddenShortcuts", "[]"}},
       "invalid type: sequence, expected a map"},
      {"no mouse spring", {{"/config/animations/mouseMovementSpring", "null"}}, "null"},
      {"null screen spring", {{"/config/animations/screenMovementSpring", "null"}},
       "invalid type: null, expected struct Spring"},
      {"an unknown key of the configuration", {{"/config/theme", R"({"dark": true})"}},
       R"({"dark":true})"},
      {"extra keys follow the sections", {{"/config/theme", "1"}, {"/config/a", "2"}},
       "crop,cursor,captions,audio,camera,animations,processing,zooms,defaultLayout,device,"
       "output,styles,theme,a",
       "keys:/config"},
      {"Volume is not volume",
       {{"/config/audio/volume", kRemove}, {"/config/audio/Volume", "1"}},
       "missing field `volume`"},
      {"the earlier section's fault wins",
       {{"/config/audio/volume", kRemove}, {"/config/captions/font", "3"}},
       "invalid type: integer `3`, expected a string"},
      {"a wrong value wins over a missing section",
       {{"/config/crop", kRemove}, {"/config/styles/shadow/blur", "null"}},
       "invalid type: null, expected f64"},
      {"optional caption keys", {{"/config/captions/krHighlightBox", "true"}}, "true"},
      {"null optional caption key", {{"/config/captions/krStyle", "null"}}, "absent"},
      {"narration speed", {{"/config/audio/krNarrationSpeed", "2"}}, "2.0"},
      {"typing zooms", {{"/config/zooms/krZoomOnTyping", "false"}}, "false"},
      {"text typing zooms", {{"/config/zooms/krZoomOnTyping", R"("no")"}},
       R"(invalid type: string "no", expected a boolean)"},
      {"processing without its key", {{"/config/processing", "{}"}},
       "missing field `improveRecordingQuality01`"},
  });
}

// The aspect-ratio rule itself is the file reader's (project/config); these
// are the texts of the rule's edge cases that its own tests leave out.
TEST(ReadBack, AspectRatio) {
  const std::string kFault = R"(aspect ratio must be "auto" or width / height as a number, not )";
  struct Row {
    const char* value;
    std::string outcome;
  };
  const Row rows[] = {
      {R"("16 x 9")", "1.7777777777777777"},
      {R"("1920X1080")", "1.7777777777777777"},
      {R"(" 4 : 3 ")", "1.3333333333333333"},
      {R"("16")", "16.0"},
      {"-2", "-2.0"},
      {"1", "1.0"},
      {R"("abc")", kFault + R"("abc")"},
      {R"("16-9")", kFault + R"("16-9")"},
      {R"(" 16-9 ")", kFault + R"(" 16-9 ")"},
      {R"("x9")", kFault + R"("x9")"},
      {R"("16\u200b:9\u0301")", kFault + R"("16\u{200b}:9\u{301}")"},
      {"[16, 9]", "data did not match any variant of untagged enum Raw"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(outcome_of({row.value, {{"/config/output/aspectRatio", row.value}}, ""}), row.outcome)
        << row.value;
  }
}

TEST(ReadBack, Cursor) {
  run({
      {"empty cursor", {{"/config/cursor", "{}"}}, "missing field `hide`"},
      {"the last required key", {{"/config/cursor/optimizeOriginalTypes", kRemove}},
       "missing field `optimizeOriginalTypes`"},
      {"a wrong value wins over a missing key",
       {{"/config/cursor/hide", kRemove}, {"/config/cursor/size", R"("48")"}},
       R"(invalid type: string "48", expected f64)"},
      {"integer size", {{"/config/cursor/size", "48"}}, "48.0"},
      {"negative size", {{"/config/cursor/size", "-1"}}, "-1.0"},
      {"a size of 10 stays 10", {{"/config/cursor/size", "10"}}, "10.0"},
      {"null size", {{"/config/cursor/size", "null"}}, "invalid type: null, expected f64"},
      {"absent delay", {{"/config/cursor/hideNotMovingAfterMs", kRemove}}, "null"},
      {"null loop", {{"/config/cursor/loopPositionBeforeEndMs", "null"}}, "null"},
      {"a delay", {{"/config/cursor/hideNotMovingAfterMs", "1500"}}, "1500.0"},
      {"absent click effect", {{"/config/cursor/clickEffect", kRemove}}, "null"},
      {"text rotation mode", {{"/config/cursor/rotationMode", "0"}},
       "invalid type: integer `0`, expected a string"},
      {"empty rotation mode", {{"/config/cursor/rotationMode", R"("")"}}, R"("")"},
      {"array cursor", {{"/config/cursor", "[]"}},
       "invalid type: sequence, expected struct CursorConfig"},
      {"null cursor", {{"/config/cursor", "null"}}, "invalid type: null, expected struct CursorConfig"},
      {"bare set name", {{"/config/cursor/set", R"("macos-tahoe")"}},
       R"(invalid type: string "macos-tahoe", expected struct CursorSet)"},
      {"set object without variants", {{"/config/cursor/set", R"({"id": "macos-tahoe"})"}},
       R"({"id":"macos-tahoe","variants":{}})"},
      {"set array of its id", {{"/config/cursor/set", R"(["macos-tahoe"])"}},
       R"({"id":"macos-tahoe","variants":{}})"},
      {"set array of both", {{"/config/cursor/set", R"(["a", {"b": 1}])"}},
       R"({"id":"a","variants":{"b":1}})"},
      {"empty set array", {{"/config/cursor/set", "[]"}},
       "invalid length 0, expected struct CursorSet with 2 elements"},
      {"long set array", {{"/config/cursor/set", R"(["a", {}, 1])"}},
       "invalid length 3, expected fewer elements in array"},
      {"null variants in the array", {{"/config/cursor/set", R"(["a", null])"}},
       "invalid type: null, expected a map"},
      {"set without id", {{"/config/cursor/set", R"({"variants": {}})"}}, "missing field `id`"},
      {"array variants", {{"/config/cursor/set", R"({"id": "a", "variants": []})"}},
       "invalid type: sequence, expected a map"},
      {"number id", {{"/config/cursor/set", R"({"id": 1})"}},
       "invalid type: integer `1`, expected a string"},
      {"other set keys dropped, variants in order",
       {{"/config/cursor/set", R"({"id": "a", "size": 2, "variants": {"b": 1, "a": 2}})"}},
       R"({"id":"a","variants":{"b":1,"a":2}})"},
      {"ripple", {{"/config/cursor/clickEffect", R"({"type": "ripple"})"}}, R"({"type":"ripple"})"},
      {"ripple with the tag after its field",
       {{"/config/cursor/clickEffect", R"({"pull_size01": 0.4, "type": "ripple"})"}},
       R"({"type":"ripple","pull_size01":0.4})"},
      {"circle drops the pull size",
       {{"/config/cursor/clickEffect", R"({"type": "circle", "pull_size01": 0.4, "x": 1})"}},
       R"({"type":"circle"})"},
      {"empty click effect", {{"/config/cursor/clickEffect", "{}"}}, "missing field `type`"},
      {"empty click effect array", {{"/config/cursor/clickEffect", "[]"}}, "missing field `type`"},
      {"tag in other case", {{"/config/cursor/clickEffect", R"({"type": "Ripple"})"}},
       "unknown variant `Ripple`, expected `ripple` or `circle`"},
      {"unknown tag", {{"/config/cursor/clickEffect", R"({"type": "wave"})"}},
       "unknown variant `wave`, expected `ripple` or `circle`"},
      {"number tag", {{"/config/cursor/clickEffect", R"({"type": 1})"}},
       "invalid type: integer `1`, expected variant identifier"},
      {"bare tag", {{"/config/cursor/clickEffect", R"("ripple")"}},
       R"(invalid type: string "ripple", expected internally tagged enum ClickEffect)"},
      {"boolean click effect", {{"/config/cursor/clickEffect", "true"}},
       "invalid type: boolean `true`, expected internally tagged enum ClickEffect"},
      {"ripple array with a pull size", {{"/config/cursor/clickEffect", R"(["ripple", 0.4])"}},
       R"({"type":"ripple","pull_size01":0.4})"},
      {"ripple array", {{"/config/cursor/clickEffect", R"(["ripple"])"}}, R"({"type":"ripple"})"},
      {"long ripple array", {{"/config/cursor/clickEffect", R"(["ripple", 0.4, 1])"}},
       "invalid length 2, expected 1 element in sequence"},
      {"circle array", {{"/config/cursor/clickEffect", R"(["circle"])"}}, R"({"type":"circle"})"},
      {"long circle array", {{"/config/cursor/clickEffect", R"(["circle", 1])"}},
       "invalid length 1, expected 0 elements in sequence"},
      {"text pull size", {{"/config/cursor/clickEffect", R"({"type": "ripple", "pull_size01": "x"})"}},
       R"(invalid type: string "x", expected f64)"},
      {"null pull size", {{"/config/cursor/clickEffect", R"({"type": "ripple", "pull_size01": null})"}},
       R"({"type":"ripple"})"},
      {"extra keys, a type among them, in order",
       {{"/config/cursor/type", "null"}, {"/config/cursor/zz", "[1]"}, {"/config/cursor/aa", "{}"}},
       "hide,size,stopMovementInLastPartMs,set,rotationMode,rotateOnXMovementRatio,baseRotation,"
       "useDefaultIfAppHasLowResolution,alwaysUseDefault,hideNotMovingAfterMs,"
       "loopPositionBeforeEndMs,removeShakeTreshold,optimizeOriginalTypes,clickEffect,type,zz,aa",
       "keys:/config/cursor"},
      {"an extra key keeps null", {{"/config/cursor/type", "null"}}, "null"},
  });
}

TEST(ReadBack, Styles) {
  constexpr const char* kStops = "/config/styles/background/gradient/stops";
  run({
      {"empty styles", {{"/config/styles", "{}"}}, "missing field `screenBorderRadius`"},
      {"inset without alpha", {{"/config/styles/screenInset/alpha", kRemove}},
       "missing field `alpha`"},
      {"inset without size and color",
       {{"/config/styles/screenInset/color", kRemove}, {"/config/styles/screenInset/size", kRemove}},
       "missing field `size`"},
      {"array inset", {{"/config/styles/screenInset", "[]"}},
       "invalid type: sequence, expected struct ScreenInset"},
      {"bad inset point", {{"/config/styles/screenInset/origin01", "[1]"}},
       "invalid length 1, expected struct Point with 2 elements"},
      {"integer radius", {{"/config/styles/screenBorderRadius", "16"}}, "16.0"},
      {"negative radius", {{"/config/styles/screenBorderRadius", "-3"}}, "-3.0"},
      {"null radius", {{"/config/styles/screenBorderRadius", "null"}},
       "invalid type: null, expected f64"},
      {"integer directional flag", {{"/config/styles/shadow/isDirectional", "1"}},
       "invalid type: integer `1`, expected a boolean"},
      {"null wallpaper name", {{"/config/styles/background/systemName", "null"}}, "null"},
      {"no wallpaper name", {{"/config/styles/background/systemName", kRemove}}, "null"},
      {"number wallpaper name", {{"/config/styles/background/systemName", "5"}},
       "invalid type: integer `5`, expected a string"},
      {"text image", {{"/config/styles/background/image", R"("a.png")"}}, R"("a.png")"},
      {"number image", {{"/config/styles/background/image", "5"}}, "5"},
      {"array image", {{"/config/styles/background/image", "[1, 2.5]"}}, "[1,2.5]"},
      {"object photo", {{"/config/styles/background/unsplash", R"({"id": "x", "w": 2.0})"}},
       R"({"id":"x","w":2.0})"},
      {"null photo", {{"/config/styles/background/unsplash", "null"}}, "null"},
      {"any kind of background", {{"/config/styles/background/type", R"("anything")"}},
       R"("anything")"},
      {"a key in other case is an extra key",
       {{"/config/styles/screenBorderRadius", kRemove}, {"/config/styles/ScreenBorderRadius", "16"}},
       "missing field `screenBorderRadius`"},
      {"extra keys in order",
       {{"/config/styles/zz", "1"}, {"/config/styles/aa", "2"}},
       "screenBorderRadius,cameraBorderRadiusRatio01,screenInset,shadow,background,zz,aa",
       "keys:/config/styles"},
      {"extra keys of the inset, shadow and background",
       {{"/config/styles/screenInset/i", "1"}, {"/config/styles/shadow/s", "2"},
        {"/config/styles/background/b", "3"}},
       "3", "/config/styles/background/b"},
      {"empty gradient array", {{"/config/styles/background/gradient", "[]"}},
       "invalid length 0, expected struct Gradient with 3 elements"},
      {"gradient array of one", {{"/config/styles/background/gradient", "[[0, 0]]"}},
       "invalid length 1, expected struct Gradient with 3 elements"},
      {"gradient array of three",
       {{"/config/styles/background/gradient", R"([[0, 0], {"x": 1, "y": 1}, [["#fff", 1]]])"}},
       R"({"start":{"x":0.0,"y":0.0},"end":{"x":1.0,"y":1.0},"stops":[{"color":"#fff","at":1.0}]})"},
      {"gradient array of four",
       {{"/config/styles/background/gradient", "[[0, 0], [1, 1], [], 5]"}},
       "invalid length 4, expected fewer elements in array"},
      {"gradient array with a bad point",
       {{"/config/styles/background/gradient", "[5, [1, 1], []]"}},
       "invalid type: integer `5`, expected struct Point"},
      {"text gradient", {{"/config/styles/background/gradient", R"("red")"}},
       R"(invalid type: string "red", expected struct Gradient)"},
      {"other gradient keys are dropped", {{"/config/styles/background/gradient/angle", "90"}},
       "absent"},
      {"no stops", {{kStops, "[]"}}, "[]"},
      {"object stops", {{kStops, "{}"}}, "invalid type: map, expected a sequence"},
      {"stop without color", {{kStops, R"([{"at": 1}])"}}, "missing field `color`"},
      {"empty stop", {{kStops, "[{}]"}}, "missing field `color`"},
      {"stop array of one", {{kStops, R"([["#fff"]])"}},
       "invalid length 1, expected struct GradientStop with 2 elements"},
      {"stop array of three", {{kStops, R"([["#fff", 1, 2]])"}},
       "invalid length 3, expected fewer elements in array"},
      {"text position", {{kStops, R"([{"color": "#fff", "at": "1"}])"}},
       R"(invalid type: string "1", expected f64)"},
      {"number color", {{kStops, R"([{"color": 7, "at": 1}])"}},
       "invalid type: integer `7`, expected a string"},
      {"null stop", {{kStops, "[null]"}}, "invalid type: null, expected struct GradientStop"},
      {"stop array", {{kStops, R"([["#fff", 0.5], {"color": "#000", "at": 1, "x": 0}])"}},
       R"([{"color":"#fff","at":0.5},{"color":"#000","at":1.0}])"},
  });
  // The largest unsigned integer reads as the nearest float, 2^64.
  auto back = project_from_value(testing::edited_view(
      testing::base_project(), {{"/config/styles/screenBorderRadius", "18446744073709551615"}}));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->config.styles.screenBorderRadius, 18446744073709551616.0);
}

TEST(ReadBack, Camera) {
  constexpr const char* kGrade =
      R"({"lift": [0, 0, 0, 0], "gamma": [0, 0, 0, 0], "gain": [0, 0, 0, 1],
          "offset": [0, 0, 0, 25], "temperature": 0, "tint": 0, "contrast": 1, "pivot": 0.435,
          "colorBoost": 0, "shadows": 0, "highlights": 0, "saturation": 50, "hue": 50})";
  run({
      {"text aspect ratio", {{"/config/camera/aspectRatio", R"("auto")"}},
       R"(invalid type: string "auto", expected f64)"},
      {"integer aspect ratio", {{"/config/camera/aspectRatio", "1"}}, "1.0"},
      {"null hide", {{"/config/camera/hide", "null"}}, "invalid type: null, expected a boolean"},
      {"null silence delay", {{"/config/camera/hideDuringSilenceMs", "null"}}, "null"},
      {"null face zoom", {{"/config/camera/krFaceTrackingZoom", "null"}}, "absent"},
      {"a face zoom", {{"/config/camera/krFaceTrackingZoom", "2"}}, "2.0"},
      {"empty look name", {{"/config/camera/lut", R"("")"}}, R"("")"},
      {"number look name", {{"/config/camera/lut", "1"}},
       "invalid type: integer `1`, expected a string"},
      {"null grade", {{"/config/camera/krColorGrade", "null"}}, "absent"},
      {"empty grade", {{"/config/camera/krColorGrade", "{}"}}, "missing field `lift`"},
      {"wheels only",
       {{"/config/camera/krColorGrade",
         R"({"lift": [0, 0, 0, 0], "gamma": [0, 0, 0, 0], "gain": [0, 0, 0, 1], "offset": [0, 0, 0, 25]})"}},
       "missing field `temperature`"},
      {"a whole grade", {{"/config/camera/krColorGrade", kGrade}},
       R"({"lift":[0.0,0.0,0.0,0.0],"gamma":[0.0,0.0,0.0,0.0],"gain":[0.0,0.0,0.0,1.0],)"
       R"("offset":[0.0,0.0,0.0,25.0],"temperature":0.0,"tint":0.0,"contrast":1.0,"pivot":0.435,)"
       R"("colorBoost":0.0,"shadows":0.0,"highlights":0.0,"saturation":50.0,"hue":50.0})"},
      {"array grade", {{"/config/camera/krColorGrade", "[]"}},
       "invalid type: sequence, expected struct ColorGrade"},
      {"short wheel", {{"/config/camera/krColorGrade", R"({"lift": [0, 0, 0]})"}},
       "invalid length 3, expected an array of length 4"},
      {"empty wheel", {{"/config/camera/krColorGrade", R"({"lift": []})"}},
       "invalid length 0, expected an array of length 4"},
      {"long wheel", {{"/config/camera/krColorGrade", R"({"lift": [1, 1, 1, 1, 1]})"}},
       "invalid length 5, expected fewer elements in array"},
      {"text in a wheel", {{"/config/camera/krColorGrade", R"({"lift": [1, 1, "1", 1]})"}},
       R"(invalid type: string "1", expected f64)"},
      {"object wheel", {{"/config/camera/krColorGrade", R"({"lift": {}})"}},
       "invalid type: map, expected an array of length 4"},
      {"array background", {{"/config/camera/background", "[0.5, 0.2]"}},
       "invalid type: sequence, expected struct CameraBackground"},
      {"background without falloff", {{"/config/camera/background", R"({"blurAmount01": 0.5})"}},
       "missing field `edgeFalloff01`"},
      {"no hide and no background",
       {{"/config/camera/background", kRemove}, {"/config/camera/hide", kRemove}},
       "missing field `hide`"},
      {"a wrong value wins over a missing background",
       {{"/config/camera/background", kRemove}, {"/config/camera/grain", R"("x")"}},
       R"(invalid type: string "x", expected f64)"},
      {"the first fault in the object's order",
       {{"/config/camera/grain", R"("y")"}, {"/config/camera/hide", R"("x")"}},
       R"(invalid type: string "x", expected a boolean)"},
      {"empty camera", {{"/config/camera", "{}"}}, "missing field `hide`"},
      {"keys at the wrong level are extra keys",
       {{"/config/camera/Hide", "true"}, {"/config/camera/lift", "[0, 0, 0, 0]"}},
       "hide,mirror,aspectRatio,enableFaceTracking,hideDuringSilenceMs,lut,lutIntensity,grain,"
       "sharpen01,background,Hide,lift",
       "keys:/config/camera"},
      {"crop array", {{"/config/camera/crop01", "[0, 0, 1, 1]"}},
       R"({"x":0.0,"y":0.0,"width":1.0,"height":1.0})"},
      {"null crop", {{"/config/camera/crop01", "null"}}, "absent"},
      {"bad crop", {{"/config/camera/crop01", "[0, 0]"}},
       "invalid length 2, expected struct Rect with 4 elements"},
      {"extra keys of the background", {{"/config/camera/background/glow", "1"}}, "1"},
  });
}

TEST(ReadBack, DefaultLayout) {
  constexpr const char* kOverlay = "/config/defaultLayout/cameraOverlay";
  constexpr const char* kSplit = "/config/defaultLayout/splitScreen";
  constexpr const char* kCutout = "/config/defaultLayout/cutoutCamera";
  run({
      {"only a kind", {{"/config/defaultLayout", R"({"type": "screen-only"})"}},
       "missing field `cameraOverlay`"},
      {"empty overlay", {{kOverlay, "{}"}}, "missing field `overlayCameraPosition01`"},
      {"overlay without its last key",
       {{"/config/defaultLayout/cameraOverlay/overlayZoomedCameraScale", kRemove}},
       "missing field `overlayZoomedCameraScale`"},
      {"overlay position array",
       {{"/config/defaultLayout/cameraOverlay/overlayCameraPosition01", "[0.1, 0.2]"}},
       R"({"x":0.1,"y":0.2})"},
      {"text overlay aspect", {{"/config/defaultLayout/cameraOverlay/overlayCameraAspectRatio", R"("auto")"}},
       R"(invalid type: string "auto", expected f64)"},
      {"integer overlay aspect", {{"/config/defaultLayout/cameraOverlay/overlayCameraAspectRatio", "1"}},
       "1.0"},
      {"no split ratio", {{"/config/defaultLayout/splitScreen/splitScreenRatio01", kRemove}}, "null"},
      {"a split ratio", {{"/config/defaultLayout/splitScreen/splitScreenRatio01", "0.5"}}, "0.5"},
      {"text split ratio", {{"/config/defaultLayout/splitScreen/splitScreenRatio01", R"("x")"}},
       R"(invalid type: string "x", expected f64)"},
      {"null cutout aspect", {{"/config/defaultLayout/cutoutCamera/cutoutCameraAspectRatio", "null"}},
       "null"},
      {"a cutout aspect", {{"/config/defaultLayout/cutoutCamera/cutoutCameraAspectRatio", "1"}},
       "1.0"},
      {"text cutout aspect", {{"/config/defaultLayout/cutoutCamera/cutoutCameraAspectRatio", "[]"}},
       "invalid type: sequence, expected f64"},
      {"integer flip", {{"/config/defaultLayout/splitScreen/splitFlip", "1"}},
       "invalid type: integer `1`, expected a boolean"},
      {"null split screen", {{kSplit, "null"}}, "invalid type: null, expected struct SplitScreenLayout"},
      {"array split screen", {{kSplit, "[]"}},
       "invalid type: sequence, expected struct SplitScreenLayout"},
      {"array overlay", {{kOverlay, "[]"}},
       "invalid type: sequence, expected struct CameraOverlayLayout"},
      {"number cutout", {{kCutout, "1"}},
       "invalid type: integer `1`, expected struct CutoutCameraLayout"},
      {"cutout without its position", {{"/config/defaultLayout/cutoutCamera/cutoutCameraPositionX01", kRemove}},
       "missing field `cutoutCameraPositionX01`"},
      {"split screen without its flip", {{"/config/defaultLayout/splitScreen/splitFlip", kRemove}},
       "missing field `splitFlip`"},
      {"any kind", {{"/config/defaultLayout/type", R"("anything")"}}, R"("anything")"},
      {"any direction", {{"/config/defaultLayout/splitScreen/splitDirection", R"("diagonal")"}},
       R"("diagonal")"},
      {"fractions outside 0 to 1", {{"/config/defaultLayout/cutoutCamera/cutoutCameraPositionX01", "7"}},
       "7.0"},
      {"kinds without settings are extra keys",
       {{"/config/defaultLayout/fullscreenCamera", R"({"a": 1})"},
        {"/config/defaultLayout/screenOnly", "{}"}},
       "type,cameraOverlay,splitScreen,cutoutCamera,fullscreenCamera,screenOnly",
       "keys:/config/defaultLayout"},
      {"an extra key of the cutout", {{"/config/defaultLayout/cutoutCamera/label", R"("x")"}},
       "cutoutCameraPositionX01,cutoutCameraSizeRatio01,cutoutCameraZoomedScale,"
       "cutoutCameraAspectRatio,label",
       "keys:/config/defaultLayout/cutoutCamera"},
      {"a fault inside wins over a missing kind",
       {{"/config/defaultLayout/type", kRemove}, {"/config/defaultLayout/splitScreen/splitFlip", "1"}},
       "invalid type: integer `1`, expected a boolean"},
      {"the earlier record's fault wins",
       {{"/config/defaultLayout/splitScreen/splitFlip", "1"},
        {"/config/defaultLayout/cameraOverlay/overlayCameraSizeRatio01", "null"}},
       "invalid type: null, expected f64"},
  });
}

TEST(ReadBack, Scenes) {
  constexpr const char* kScene = "/scenes/0";
  constexpr const char* kEmptyScene =
      R"({"type":"recording","id":"s","name":"n","index":0,"zooms":[],"slices":[],)"
      R"("layouts":[],"masks":[],"voiceOvers":[]})";
  run({
      {"the three texts alone", {{kScene, R"({"type": "recording", "id": "s", "name": "n"})"}},
       kEmptyScene},
      {"empty texts", {{kScene, R"({"type": "", "id": "", "name": ""})"}},
       R"({"type":"","id":"","name":"","index":0,"zooms":[],"slices":[],"layouts":[],)"
       R"("masks":[],"voiceOvers":[]})"},
      {"the largest index", {{"/scenes/0/index", "4294967295"}}, "4294967295"},
      {"an index too large", {{"/scenes/0/index", "4294967296"}},
       "invalid value: integer `4294967296`, expected u32"},
      {"a negative index", {{"/scenes/0/index", "-1"}}, "invalid value: integer `-1`, expected u32"},
      {"a float index", {{"/scenes/0/index", "2.0"}},
       "invalid type: floating point `2.0`, expected u32"},
      {"a null index", {{"/scenes/0/index", "null"}}, "invalid type: null, expected u32"},
      {"null zooms", {{"/scenes/0/zooms", "null"}}, "invalid type: null, expected a sequence"},
      {"no zooms", {{"/scenes/0/zooms", "[]"}}, "[]"},
      {"zooms left out", {{"/scenes/0/zooms", kRemove}}, "[]"},
      {"object slices", {{"/scenes/0/slices", "{}"}}, "invalid type: map, expected a sequence"},
      {"a slice that is an array", {{"/scenes/0/slices", "[[]]"}},
       "invalid type: sequence, expected struct Slice"},
      {"null id", {{"/scenes/0/id", "null"}}, "invalid type: null, expected a string"},
      {"no type, id and name", {{kScene, "{}"}}, "missing field `type`"},
      {"no id and name", {{"/scenes/0/name", kRemove}, {"/scenes/0/id", kRemove}},
       "missing field `id`"},
      {"a bad mask wins over a missing type",
       {{"/scenes/0/type", kRemove}, {"/scenes/0/masks/0/blur", R"("x")"}},
       R"(invalid type: string "x", expected f64)"},
      {"Name is not name", {{"/scenes/0/name", kRemove}, {"/scenes/0/Name", R"("n")"}},
       "missing field `name`"},
      {"extra keys in their order, wherever the known keys stand",
       {{kScene, R"({"krChapters": [{"id": "c", "title": "t", "sourceMs": 5}], "type": "recording",
                    "id": "s", "zz": {"b": 1, "a": 2.5}, "name": "n"})"}},
       "type,id,name,index,zooms,slices,layouts,masks,voiceOvers,krChapters,zz", "keys:/scenes/0"},
      {"an extra key's value is unchanged",
       {{kScene, R"({"type": "recording", "id": "s", "name": "n", "zz": {"b": 1, "a": [2.5, null]}})"}},
       R"({"b":1,"a":[2.5,null]})", "/scenes/0/zz"},
      {"an array scene", {{kScene, "[]"}}, "invalid type: sequence, expected struct Scene"},
      {"a number scene", {{kScene, "5"}}, "invalid type: integer `5`, expected struct Scene"},
  });
}

TEST(ReadBack, Zooms) {
  constexpr const char* kZoom = "/scenes/0/zooms/0";
  run({
      {"the minimal zoom", {{kZoom, testing::kMinimalZoom}},
       R"({"id":"z1","zoom":2.0,"type":"manual","isDisabled":false,"sourceStartMs":0.0,)"
       R"("sourceEndMs":1000.0,"hasInstantAnimation":false})"},
      {"text level", {{"/scenes/0/zooms/0/zoom", R"("2")"}}, R"(invalid type: string "2", expected f64)"},
      {"null disabled flag", {{"/scenes/0/zooms/0/isDisabled", "null"}},
       "invalid type: null, expected a boolean"},
      {"null target", {{"/scenes/0/zooms/0/manualTargetPoint", "null"}}, "absent"},
      {"target object", {{"/scenes/0/zooms/0/manualTargetPoint", R"({"x": 0.5, "y": 0.25})"}},
       R"({"x":0.5,"y":0.25})"},
      {"target array", {{"/scenes/0/zooms/0/manualTargetPoint", "[0.5, 0.25]"}},
       R"({"x":0.5,"y":0.25})"},
      {"text target", {{"/scenes/0/zooms/0/manualTargetPoint", R"("centre")"}},
       R"(invalid type: string "centre", expected struct Point)"},
      {"null presentation", {{"/scenes/0/zooms/0/presentation", "null"}}, "absent"},
      {"number presentation", {{"/scenes/0/zooms/0/presentation", "1"}},
       "invalid type: integer `1`, expected a string"},
      {"loupe options unchanged", {{"/scenes/0/zooms/0/loupeOptions", R"({"b": 1, "a": {"d": 2.0, "c": 3}})"}},
       R"({"b":1,"a":{"d":2.0,"c":3}})"},
      {"false loupe options", {{"/scenes/0/zooms/0/loupeOptions", "false"}}, "false"},
      {"null loupe options", {{"/scenes/0/zooms/0/loupeOptions", "null"}}, "absent"},
      {"any kind", {{"/scenes/0/zooms/0/type", R"("spin")"}}, R"("spin")"},
      {"an array zoom", {{kZoom, "[]"}}, "invalid type: sequence, expected struct Zoom"},
      {"no level and no start",
       {{"/scenes/0/zooms/0/sourceStartMs", kRemove}, {"/scenes/0/zooms/0/zoom", kRemove}},
       "missing field `zoom`"},
      {"no start and no end",
       {{"/scenes/0/zooms/0/sourceEndMs", kRemove}, {"/scenes/0/zooms/0/sourceStartMs", kRemove}},
       "missing field `sourceStartMs`"},
      {"Zoom is not zoom", {{"/scenes/0/zooms/0/zoom", kRemove}, {"/scenes/0/zooms/0/Zoom", "2"}},
       "missing field `zoom`"},
      {"an extra key comes back", {{"/scenes/0/zooms/0/Zoom", "2"}}, "2"},
      {"the second zoom lacks its kind",
       {{"/scenes/0/zooms/-", testing::kMinimalZoom}, {"/scenes/0/zooms/1/type", kRemove}},
       "missing field `type`"},
      {"a wrong flag wins over a missing id",
       {{"/scenes/0/zooms/0/id", kRemove}, {"/scenes/0/zooms/0/isDisabled", R"("true")"}},
       R"(invalid type: string "true", expected a boolean)"},
  });
}

TEST(ReadBack, Layouts) {
  constexpr const char* kLayout = "/scenes/0/layouts/0";
  run({
      {"the minimal layout", {{kLayout, testing::kMinimalLayout}},
       R"({"id":"l1","sourceStartMs":0.0,"sourceEndMs":1000.0,"version":2,"type":"split-screen",)"
       R"("isDisabled":false,"cameraOverlay":{},"splitScreen":{},"fullscreenCamera":{},)"
       R"("screenOnly":{},"cutoutCamera":{}})"},
      {"any kind, an empty id, an end before the start",
       {{kLayout, R"({"id": "", "sourceStartMs": 9, "sourceEndMs": 1, "type": "spin"})"}},
       R"({"id":"","sourceStartMs":9.0,"sourceEndMs":1.0,"version":2,"type":"spin",)"
       R"("isDisabled":false,"cameraOverlay":{},"splitScreen":{},"fullscreenCamera":{},)"
       R"("screenOnly":{},"cutoutCamera":{}})"},
      {"integer start", {{"/scenes/0/layouts/0/sourceStartMs", "1500"}}, "1500.0"},
      {"text start", {{"/scenes/0/layouts/0/sourceStartMs", R"("1500")"}},
       R"(invalid type: string "1500", expected f64)"},
      {"version 3", {{"/scenes/0/layouts/0/version", "3"}}, "3"},
      {"float version", {{"/scenes/0/layouts/0/version", "2.0"}},
       "invalid type: floating point `2.0`, expected u32"},
      {"negative version", {{"/scenes/0/layouts/0/version", "-1"}},
       "invalid value: integer `-1`, expected u32"},
      {"version too large", {{"/scenes/0/layouts/0/version", "4294967296"}},
       "invalid value: integer `4294967296`, expected u32"},
      {"null disabled flag", {{"/scenes/0/layouts/0/isDisabled", "null"}},
       "invalid type: null, expected a boolean"},
      {"null settings of a kind", {{"/scenes/0/layouts/0/cameraOverlay", "null"}},
       "invalid type: null, expected a map"},
      {"settings of a kind taken over",
       {{"/scenes/0/layouts/0/cutoutCamera", R"({"cutoutCameraPositionX01": 1, "n": {"b": [1], "a": 2.0}})"}},
       R"({"cutoutCameraPositionX01":1,"n":{"b":[1],"a":2.0}})"},
      {"an array layout", {{kLayout, "[]"}}, "invalid type: sequence, expected struct Layout"},
      {"null layouts", {{"/scenes/0/layouts", "null"}}, "invalid type: null, expected a sequence"},
      {"one layout, not a list", {{"/scenes/0/layouts", testing::kMinimalLayout}},
       "invalid type: map, expected a sequence"},
      {"the second lacks its id, the third is no object",
       {{"/scenes/0/layouts/-", testing::kMinimalLayout}, {"/scenes/0/layouts/-", "5"},
        {"/scenes/0/layouts/1/id", kRemove}},
       "missing field `id`"},
      {"no id and no kind",
       {{"/scenes/0/layouts/0/type", kRemove}, {"/scenes/0/layouts/0/id", kRemove}},
       "missing field `id`"},
      {"a wrong flag wins over a missing id",
       {{"/scenes/0/layouts/0/id", kRemove}, {"/scenes/0/layouts/0/isDisabled", R"("no")"}},
       R"(invalid type: string "no", expected a boolean)"},
      {"Type is not type", {{"/scenes/0/layouts/0/type", kRemove}, {"/scenes/0/layouts/0/Type", R"("x")"}},
       "missing field `type`"},
      {"extra keys in the object's order",
       {{"/scenes/0/layouts/0/zz", "1"}, {"/scenes/0/layouts/0/aa", "2"}},
       "id,sourceStartMs,sourceEndMs,version,type,isDisabled,cameraOverlay,splitScreen,"
       "fullscreenCamera,screenOnly,cutoutCamera,zz,aa",
       "keys:/scenes/0/layouts/0"},
  });
}

TEST(ReadBack, Masks) {
  constexpr const char* kMask = "/scenes/0/masks/0";
  run({
      {"no masks", {{"/scenes/0/masks", "[]"}}, "[]"},
      {"the minimal mask", {{kMask, testing::kMinimalMask}},
       R"({"id":"m1","sourceStartMs":0.0,"sourceEndMs":1000.0,"isDisabled":false,)"
       R"("type":"sensitive-data","bounds":[],"blur":32.0,"highlightMaskOpacity":0.5})"},
      {"integer start", {{"/scenes/0/masks/0/sourceStartMs", "1500"}}, "1500.0"},
      {"text start", {{"/scenes/0/masks/0/sourceStartMs", R"("1500")"}},
       R"(invalid type: string "1500", expected f64)"},
      {"null blur", {{"/scenes/0/masks/0/blur", "null"}}, "invalid type: null, expected f64"},
      {"any kind", {{"/scenes/0/masks/0/type", R"("pixelate")"}}, R"("pixelate")"},
      {"an array mask", {{kMask, "[]"}}, "invalid type: sequence, expected struct Mask"},
      {"one rectangle, not a list", {{"/scenes/0/masks/0/bounds", R"({"x": 0, "y": 0, "width": 1, "height": 1})"}},
       "invalid type: map, expected a sequence"},
      {"rectangles", {{"/scenes/0/masks/0/bounds", R"([[10, 20, 300, 200], {"x": 1, "y": 2, "width": 3, "height": 4}])"}},
       R"([{"x":10.0,"y":20.0,"width":300.0,"height":200.0},{"x":1.0,"y":2.0,"width":3.0,"height":4.0}])"},
      {"a short rectangle", {{"/scenes/0/masks/0/bounds", "[[0, 0, 1]]"}},
       "invalid length 3, expected struct Rect with 4 elements"},
      {"no id and no start",
       {{"/scenes/0/masks/0/sourceStartMs", kRemove}, {"/scenes/0/masks/0/id", kRemove}},
       "missing field `id`"},
      {"an extra key with a nested object", {{"/scenes/0/masks/0/note", R"({"b": 1, "a": 2})"}},
       R"({"b":1,"a":2})"},
      {"Blur is not blur", {{"/scenes/0/masks/0/blur", kRemove}, {"/scenes/0/masks/0/Blur", "5"}},
       "32.0", "/scenes/0/masks/0/blur"},
      {"the second mask lacks its kind",
       {{"/scenes/0/masks/-", testing::kMinimalMask}, {"/scenes/0/masks/1/type", kRemove}},
       "missing field `type`"},
      {"a wrong blur wins over a missing id",
       {{"/scenes/0/masks/0/id", kRemove}, {"/scenes/0/masks/0/blur", R"("x")"}},
       R"(invalid type: string "x", expected f64)"},
  });
}

TEST(ReadBack, VoiceOvers) {
  constexpr const char* kVoiceOver = "/scenes/0/voiceOvers/0";
  run({
      {"the minimal voice-over", {{kVoiceOver, testing::kMinimalVoiceOver}},
       R"({"id":"v1","sourceStartMs":0.0,"voiceoverDurationMs":2500.0,"isDisabled":false,)"
       R"("fileName":"take.wav","timeScale":1.0,"volume":1.0,"source":null,)"
       R"("attachMode":"first-frame","hideRecording":true})"},
      {"hidden recording stays false", {{"/scenes/0/voiceOvers/0/hideRecording", "false"}}, "false"},
      {"null source", {{"/scenes/0/voiceOvers/0/source", "null"}}, "null"},
      {"text source", {{"/scenes/0/voiceOvers/0/source", R"("microphone")"}}, R"("microphone")"},
      {"object source",
       {{"/scenes/0/voiceOvers/0/source", R"({"type": "kokoro", "voiceId": "af_heart", "krEnhanced": 1})"}},
       R"({"type":"kokoro","voiceId":"af_heart","krEnhanced":1})"},
      {"a lane", {{"/scenes/0/voiceOvers/0/krLayer", "3"}}, "3"},
      {"a float lane", {{"/scenes/0/voiceOvers/0/krLayer", "3.0"}},
       "invalid type: floating point `3.0`, expected u32"},
      {"a negative lane", {{"/scenes/0/voiceOvers/0/krLayer", "-1"}},
       "invalid value: integer `-1`, expected u32"},
      {"a lane too large", {{"/scenes/0/voiceOvers/0/krLayer", "4294967296"}},
       "invalid value: integer `4294967296`, expected u32"},
      {"integer volume", {{"/scenes/0/voiceOvers/0/volume", "2"}}, "2.0"},
      {"text volume", {{"/scenes/0/voiceOvers/0/volume", R"("2")"}},
       R"(invalid type: string "2", expected f64)"},
      {"null attach mode", {{"/scenes/0/voiceOvers/0/attachMode", "null"}},
       "invalid type: null, expected a string"},
      {"an array voice-over", {{kVoiceOver, "[]"}}, "invalid type: sequence, expected struct VoiceOver"},
      {"no id, length and file",
       {{"/scenes/0/voiceOvers/0/fileName", kRemove},
        {"/scenes/0/voiceOvers/0/voiceoverDurationMs", kRemove},
        {"/scenes/0/voiceOvers/0/id", kRemove}},
       "missing field `id`"},
      {"no length and file",
       {{"/scenes/0/voiceOvers/0/fileName", kRemove},
        {"/scenes/0/voiceOvers/0/voiceoverDurationMs", kRemove}},
       "missing field `voiceoverDurationMs`"},
      {"Volume is not volume",
       {{"/scenes/0/voiceOvers/0/volume", kRemove}, {"/scenes/0/voiceOvers/0/Volume", "2"}},
       "1.0", "/scenes/0/voiceOvers/0/volume"},
  });
}

TEST(ReadBack, ProjectMembers) {
  run({
      {"an array view", {{"", "[]"}}, "invalid type: sequence, expected struct Project"},
      {"a null view", {{"", "null"}}, "invalid type: null, expected struct Project"},
      {"no configuration", {{"/config", kRemove}}, "missing field `config`"},
      {"no version", {{"/version", kRemove}}, "missing field `version`"},
      {"no scenes", {{"/scenes", kRemove}}, "missing field `scenes`"},
      {"object scenes", {{"/scenes", "{}"}}, "invalid type: map, expected a sequence"},
      {"a number date", {{"/createdAt", "1700000000"}},
       "invalid type: integer `1700000000`, expected an RFC 3339 formatted date and time string"},
      {"an offset", {{"/createdAt", R"("2025-03-01T10:00:00+01:00")"}}, R"("2025-03-01T09:00:00Z")"},
      {"a space and lower-case letters", {{"/updatedAt", R"("2025-03-01t10:00:00.5utc")"}},
       R"("2025-03-01T10:00:00.500Z")"},
      {"no offset", {{"/updatedAt", R"("2025-03-01T10:00:00")"}}, "premature end of input"},
      {"trailing input", {{"/updatedAt", R"("2025-03-01T10:00:00Zx")"}}, "trailing input"},
      {"a save time", {{"/lastSavedAt", R"("2025-03-01 10:00:00Z")"}}, R"("2025-03-01T10:00:00Z")"},
      {"no save time", {{"/lastSavedAt", kRemove}}, "null"},
      {"a text save time that does not read", {{"/lastSavedAt", R"("yesterday")"}},
       "input contains invalid characters"},
      {"array data", {{"/data", "[]"}}, "invalid type: sequence, expected a map"},
      {"no data", {{"/data", kRemove}}, "{}"},
      {"data in its order", {{"/data", R"({"b": 1, "a": 2.0})"}}, R"({"b":1,"a":2.0})"},
      {"null name", {{"/name", "null"}}, "invalid type: null, expected a string"},
      {"extra keys come after data", {{"/zz", "1"}, {"/aa", R"([{"b": 1}])"}},
       "version,id,name,createdAt,updatedAt,lastSavedAt,config,scenes,data,zz,aa", "keys:"},
  });
}

}  // namespace
}  // namespace kr::agent

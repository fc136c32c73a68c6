// The project's JSON view as the writers build it: each case changes the
// small project of the test support and looks at one place of its view.

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/bridge/bridge_test_support.hpp"
#include "agent/bridge/project_value.hpp"

namespace kr::agent {
namespace {

using core::Json;
using project::Project;
using testing::at;
using testing::parse;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Case {
  const char* what;
  std::function<void(Project&)> change;
  const char* look;
  const char* written;
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Project p = testing::base_project();
    c.change(p);
    EXPECT_EQ(at(project_to_value(p), c.look), c.written) << c.what;
  }
}

core::Instant instant(const char* text) { return core::parse_rfc3339(text).value(); }

project::Scene& scene(Project& p) { return p.scenes.front(); }

TEST(View, ProjectMembers) {
  run({
      {"the top-level keys of a project never saved", [](Project&) {},
       "keys:", "version,id,name,createdAt,updatedAt,lastSavedAt,config,scenes,data"},
      {"never saved", [](Project&) {}, "/lastSavedAt", "null"},
      {"saved", [](Project& p) { p.lastSavedAt = instant("2025-03-01T09:00:00.5Z"); },
       "/lastSavedAt", R"("2025-03-01T09:00:00.500Z")"},
      {"whole seconds", [](Project& p) { p.createdAt = instant("2024-03-05T09:07:01Z"); },
       "/createdAt", R"("2024-03-05T09:07:01Z")"},
      {"250 ms", [](Project& p) { p.createdAt = instant("2024-03-05T09:07:01.25Z"); },
       "/createdAt", R"("2024-03-05T09:07:01.250Z")"},
      {"123456 µs", [](Project& p) { p.createdAt = instant("2024-03-05T09:07:01.123456Z"); },
       "/createdAt", R"("2024-03-05T09:07:01.123456Z")"},
      {"1500 ns", [](Project& p) { p.createdAt = instant("2024-03-05T09:07:01.0000015Z"); },
       "/createdAt", R"("2024-03-05T09:07:01.000001500Z")"},
      {"250 µs", [](Project& p) { p.updatedAt = instant("2025-03-01T09:00:00.00025Z"); },
       "/updatedAt", R"("2025-03-01T09:00:00.000250Z")"},
      {"1 ns", [](Project& p) { p.updatedAt = instant("2025-03-01T09:00:00.000000001Z"); },
       "/updatedAt", R"("2025-03-01T09:00:00.000000001Z")"},
      {"a date written with an offset is shown in UTC",
       [](Project& p) { p.updatedAt = instant("2025-03-01T10:00:00+01:00"); }, "/updatedAt",
       R"("2025-03-01T09:00:00Z")"},
      {"empty data", [](Project&) {}, "/data", "{}"},
      {"no scenes", [](Project& p) { p.scenes.clear(); }, "/scenes", "[]"},
      {"extra keys after data, in stored order",
       [](Project& p) {
         p.extra["zz"] = 1;
         p.extra["aa"] = Json::array({2.5});
       },
       "keys:", "version,id,name,createdAt,updatedAt,lastSavedAt,config,scenes,data,zz,aa"},
      {"copied values keep their number kinds",
       [](Project& p) {
         p.data["n"] = Json::array({Json::number_integer_t{-3}, Json::number_unsigned_t{7}, 2.0});
       },
       "/data/n", "[-3,7,2.0]"},
  });
}

TEST(View, Numbers) {
  run({
      {"a whole float stays a float", [](Project& p) { p.config.cursor.size = 12; },
       "/config/cursor/size", "12.0"},
      {"a fraction", [](Project& p) { p.config.cursor.size = 0.5; }, "/config/cursor/size", "0.5"},
      {"NaN", [](Project& p) { p.config.cursor.size = kNaN; }, "/config/cursor/size", "null"},
      {"an infinity", [](Project& p) { p.config.output.paddingRatio01 = -kInfinity; },
       "/config/output/paddingRatio01", "null"},
      {"a 32-bit count is an integer", [](Project& p) { scene(p).index = 5; }, "/scenes/0/index",
       "5"},
      {"a point with a NaN coordinate",
       [](Project& p) { p.config.captions.position01 = {kNaN, 0.25}; }, "/config/captions/position01",
       R"({"x":null,"y":0.25})"},
      {"a NaN in a required mask field",
       [](Project& p) { scene(p).masks[0].sourceStartMs = kNaN; }, "/scenes/0/masks/0/sourceStartMs",
       "null"},
  });
}

TEST(View, Scenes) {
  run({
      {"empty lists in their order, before the extra keys",
       [](Project& p) {
         project::Scene& s = scene(p);
         s.zooms.clear();
         s.slices.clear();
         s.layouts.clear();
         s.masks.clear();
         s.voiceOvers.clear();
         s.extra["krChapters"] = Json::array();
       },
       "/scenes/0",
       R"({"type":"recording","id":"sc1","name":"Default","index":0,"zooms":[],"slices":[],)"
       R"("layouts":[],"masks":[],"voiceOvers":[],"krChapters":[]})"},
      {"a zoom without target, presentation and loupe options has seven keys", [](Project&) {},
       "keys:/scenes/0/zooms/0",
       "id,zoom,type,isDisabled,sourceStartMs,sourceEndMs,hasInstantAnimation"},
      {"a zoom with all its keys",
       [](Project& p) {
         project::Zoom& z = scene(p).zooms[0];
         z.manualTargetPoint = project::Point{0.5, 0.25};
         z.presentation = "loupe";
         z.loupeOptions = parse(R"({"b": 1, "a": [true]})");
       },
       "/scenes/0/zooms/0",
       R"({"id":"z1","zoom":2.0,"type":"manual","manualTargetPoint":{"x":0.5,"y":0.25},)"
       R"("isDisabled":false,"sourceStartMs":0.0,"sourceEndMs":1000.0,"hasInstantAnimation":false,)"
       R"("presentation":"loupe","loupeOptions":{"b":1,"a":[true]}})"},
      {"a NaN level", [](Project& p) { scene(p).zooms[0].zoom = kNaN; }, "/scenes/0/zooms/0/zoom",
       "null"},
      {"loupe options of any kind",
       [](Project& p) { scene(p).zooms[0].loupeOptions = Json("text"); },
       "/scenes/0/zooms/0/loupeOptions", R"("text")"},
      {"a slice without transition and card", [](Project&) {}, "keys:/scenes/0/slices/0",
       "id,timeScale,sourceStartMs,sourceEndMs,volume,systemAudioVolume,externalDeviceAudioVolume,"
       "hideCursor,disableSmoothMouseMovement"},
      {"a transition and a card without background",
       [](Project& p) {
         scene(p).slices[0].krTransition = project::Transition{"blur", 300};
         scene(p).slices[0].krCard = project::Card{2500, std::nullopt};
       },
       "/scenes/0/slices/0",
       R"({"id":"s1","timeScale":1.0,"sourceStartMs":0.0,"sourceEndMs":1000.0,"volume":1.0,)"
       R"("systemAudioVolume":1.0,"externalDeviceAudioVolume":1.0,"hideCursor":false,)"
       R"("disableSmoothMouseMovement":false,"krTransition":{"kind":"blur","durationMs":300.0},)"
       R"("krCard":{"durationMs":2500.0}})"},
      {"a card with background",
       [](Project& p) { scene(p).slices[0].krCard = project::Card{800, "#0f1220"}; },
       "/scenes/0/slices/0/krCard", R"({"durationMs":800.0,"background":"#0f1220"})"},
      {"extra keys in the map's order, not sorted",
       [](Project& p) {
         scene(p).slices[0].extra["zz"] = 1;
         scene(p).slices[0].extra["aa"] = 2;
       },
       "keys:/scenes/0/slices/0",
       "id,timeScale,sourceStartMs,sourceEndMs,volume,systemAudioVolume,externalDeviceAudioVolume,"
       "hideCursor,disableSmoothMouseMovement,zz,aa"},
      {"an extra key equal to an own key is written once, in place",
       [](Project& p) { scene(p).masks[0].extra["id"] = "from-extra"; }, "/scenes/0/masks/0",
       R"({"id":"from-extra","sourceStartMs":0.0,"sourceEndMs":1000.0,"isDisabled":false,)"
       R"("type":"sensitive-data","bounds":[],"blur":32.0,"highlightMaskOpacity":0.5})"},
      {"a layout's five empty maps", [](Project&) {}, "/scenes/0/layouts/0",
       R"({"id":"l1","sourceStartMs":0.0,"sourceEndMs":1000.0,"version":2,"type":"split-screen",)"
       R"("isDisabled":false,"cameraOverlay":{},"splitScreen":{},"fullscreenCamera":{},)"
       R"("screenOnly":{},"cutoutCamera":{}})"},
      {"a mask without bounds", [](Project&) {}, "/scenes/0/masks/0/bounds", "[]"},
      {"mask bounds",
       [](Project& p) { scene(p).masks[0].bounds = {{10, 20, 300, 200}}; },
       "/scenes/0/masks/0/bounds", R"([{"x":10.0,"y":20.0,"width":300.0,"height":200.0}])"},
      {"a voice-over on lane 0 with a -0 offset and boost",
       [](Project& p) {
         scene(p).voiceOvers[0].krFileOffsetMs = -0.0;
         scene(p).voiceOvers[0].krBoostDb = -0.0;
       },
       "keys:/scenes/0/voiceOvers/0",
       "id,sourceStartMs,voiceoverDurationMs,isDisabled,fileName,timeScale,volume,source,"
       "attachMode,hideRecording"},
      {"a NaN boost",
       [](Project& p) { scene(p).voiceOvers[0].krBoostDb = kNaN; },
       "/scenes/0/voiceOvers/0/krBoostDb", "null"},
      {"the largest lane", [](Project& p) { scene(p).voiceOvers[0].krLayer = 4294967295u; },
       "/scenes/0/voiceOvers/0/krLayer", "4294967295"},
      {"an offset", [](Project& p) { scene(p).voiceOvers[0].krFileOffsetMs = 250; },
       "/scenes/0/voiceOvers/0/krFileOffsetMs", "250.0"},
      {"a source of any kind",
       [](Project& p) { scene(p).voiceOvers[0].source = parse(R"([1, {"b": 2, "a": 3}])"); },
       "/scenes/0/voiceOvers/0/source", R"([1,{"b":2,"a":3}])"},
  });
}

TEST(View, Settings) {
  run({
      {"the sections in order, then the configuration's extra keys",
       [](Project& p) { p.config.extra["theme"] = "dark"; }, "keys:/config",
       "crop,cursor,captions,audio,camera,animations,processing,zooms,defaultLayout,device,output,"
       "styles,theme"},
      {"crop", [](Project&) {}, "/config/crop", R"({"rect01":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}})"},
      {"camera without crop, face zoom and grade; silence delay and look as null", [](Project&) {},
       "/config/camera",
       R"({"hide":false,"mirror":false,"aspectRatio":1.0,"enableFaceTracking":false,)"
       R"("hideDuringSilenceMs":null,"lut":null,"lutIntensity":1.0,"grain":0.0,"sharpen01":0.0,)"
       R"("background":{"blurAmount01":0.0,"edgeFalloff01":0.2}})"},
      {"the background after the crop, before face zoom and grade",
       [](Project& p) {
         p.config.camera.crop01 = project::Rect{0, 0, 1, 1};
         p.config.camera.krFaceTrackingZoom = kNaN;
         p.config.camera.krColorGrade = project::ColorGrade{};
       },
       "keys:/config/camera",
       "hide,mirror,aspectRatio,enableFaceTracking,hideDuringSilenceMs,lut,lutIntensity,grain,"
       "sharpen01,crop01,background,krFaceTrackingZoom,krColorGrade"},
      {"a NaN face zoom is there as null",
       [](Project& p) { p.config.camera.krFaceTrackingZoom = kNaN; },
       "/config/camera/krFaceTrackingZoom", "null"},
      {"a NaN in a colour wheel",
       [](Project& p) {
         p.config.camera.krColorGrade = project::ColorGrade{};
         p.config.camera.krColorGrade->lift = {0, kNaN, 0, 0};
       },
       "/config/camera/krColorGrade/lift", "[0.0,null,0.0,0.0]"},
      {"a NaN camera aspect ratio", [](Project& p) { p.config.camera.aspectRatio = kNaN; },
       "/config/camera/aspectRatio", "null"},
      {"no click effect", [](Project&) {}, "/config/cursor/clickEffect", "null"},
      {"the click effect is the cursor's last own key",
       [](Project& p) { p.config.cursor.extra["zz"] = 1; }, "keys:/config/cursor",
       "hide,size,stopMovementInLastPartMs,set,rotationMode,rotateOnXMovementRatio,baseRotation,"
       "useDefaultIfAppHasLowResolution,alwaysUseDefault,hideNotMovingAfterMs,"
       "loopPositionBeforeEndMs,removeShakeTreshold,optimizeOriginalTypes,clickEffect,zz"},
      {"a circle",
       [](Project& p) { p.config.cursor.clickEffect = project::ClickEffect{project::ClickEffect::Circle{}}; },
       "/config/cursor/clickEffect", R"({"type":"circle"})"},
      {"a ripple",
       [](Project& p) { p.config.cursor.clickEffect = project::ClickEffect{project::ClickEffect::Ripple{}}; },
       "/config/cursor/clickEffect", R"({"type":"ripple"})"},
      {"a ripple with an infinite pull size",
       [](Project& p) {
         p.config.cursor.clickEffect = project::ClickEffect{project::ClickEffect::Ripple{kInfinity}};
       },
       "/config/cursor/clickEffect", R"({"type":"ripple","pull_size01":null})"},
      {"no mouse spring, first key of the animations",
       [](Project& p) { p.config.animations.mouseMovementSpring.reset(); }, "/config/animations",
       R"({"mouseMovementSpring":null,"screenMovementSpring":{"stiffness":125.0,"damping":12.0,)"
       R"("mass":1.5,"clamp":true,"precision":0.002},"motionBlurAmount":1.0})"},
      {"a spring without clamp and precision",
       [](Project& p) { p.config.animations.screenMovementSpring = project::Spring{170, 26, 1}; },
       "/config/animations/screenMovementSpring", R"({"stiffness":170.0,"damping":26.0,"mass":1.0})"},
      {"a spring with both",
       [](Project& p) {
         p.config.animations.screenMovementSpring = project::Spring{170, 26, 1, false, 0.5};
       },
       "keys:/config/animations/screenMovementSpring", "stiffness,damping,mass,clamp,precision"},
      {"zoom settings without the typing flag",
       [](Project& p) { p.config.zooms.extra["e"] = 1; }, "/config/zooms",
       R"({"startAnimationEarly":false,"e":1})"},
      {"zoom settings with the typing flag off",
       [](Project& p) { p.config.zooms.krZoomOnTyping = false; }, "/config/zooms",
       R"({"startAnimationEarly":false,"krZoomOnTyping":false})"},
      {"processing", [](Project&) {}, "/config/processing", R"({"improveRecordingQuality01":0.5})"},
      {"automatic aspect ratio", [](Project&) {}, "/config/output/aspectRatio", R"("auto")"},
      {"a ratio", [](Project& p) { p.config.output.aspectRatio = project::AspectRatio::of(1.5); },
       "/config/output/aspectRatio", "1.5"},
      {"a NaN ratio", [](Project& p) { p.config.output.aspectRatio = project::AspectRatio::of(kNaN); },
       "/config/output/aspectRatio", "null"},
      {"default layout without ratios", [](Project&) {}, "/config/defaultLayout",
       R"({"type":"camera-overlay","cameraOverlay":{"overlayCameraPosition01":{"x":1.0,"y":1.0},)"
       R"("overlayCameraSizeRatio01":0.5,"overlayCameraPaddingRatio01":0.5,)"
       R"("overlayCameraAspectRatio":1.0,"overlayZoomedCameraScale":0.8},)"
       R"("splitScreen":{"splitDirection":"auto","splitFlip":false,"splitScreenRatio01":null,)"
       R"("enablePadding":false},"cutoutCamera":{"cutoutCameraPositionX01":1.0,)"
       R"("cutoutCameraSizeRatio01":0.5,"cutoutCameraZoomedScale":0.8,)"
       R"("cutoutCameraAspectRatio":null}})"},
      {"device without frame", [](Project& p) { p.config.device.frameKey.reset(); },
       "/config/device", R"({"enableMockup":true,"frameKey":null})"},
      {"a background without wallpaper, image and photo",
       [](Project& p) { p.config.styles.background.systemName.reset(); },
       "/config/styles/background",
       R"({"type":"system","color":"#4776e6","gradient":{"start":{"x":0.0,"y":0.0},)"
       R"("end":{"x":1.0,"y":1.0},"stops":[{"color":"#4776e6","at":0.0},)"
       R"({"color":"#8e54e9","at":1.0}]},"systemName":null,"image":null,"unsplash":null,)"
       R"("blur":0.0})"},
      {"a stored image of any kind",
       [](Project& p) { p.config.styles.background.image = parse(R"({"file": "a.png", "w": 2})"); },
       "/config/styles/background/image", R"({"file":"a.png","w":2})"},
      {"a gradient without stops",
       [](Project& p) { p.config.styles.background.gradient.stops.clear(); },
       "/config/styles/background/gradient/stops", "[]"},
      {"a JSON map keeps its order",
       [](Project& p) {
         p.config.captions.hiddenShortcuts = project::JsonMap{{"b", 1}, {"a", 2}, {"c", 3}};
       },
       "/config/captions/hiddenShortcuts", R"({"b":1,"a":2,"c":3})"},
      {"a section's extra key equal to an own key",
       [](Project& p) { p.config.output.extra["paddingRatio01"] = "mine"; }, "/config/output",
       R"({"aspectRatio":"auto","paddingRatio01":"mine","avoidEmptyZoomArea":false})"},
      {"nested sections keep their extra keys",
       [](Project& p) {
         p.config.styles.shadow.extra["b"] = 1;
         p.config.styles.shadow.extra["a"] = 2;
       },
       "keys:/config/styles/shadow", "intensity,distance,angle,blur,isDirectional,b,a"},
  });
}

}  // namespace
}  // namespace kr::agent

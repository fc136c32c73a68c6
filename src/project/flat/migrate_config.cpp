#include "project/flat/migrate_config.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "project/flat/loose.hpp"

namespace kr::project {

namespace {

// The flat form's spring defaults: a present spring keeps its three numbers
// and gains a precision and a clamp when it has none.
Spring migrate_spring(const std::optional<Spring>& flat) {
  if (!flat) return Spring{125, 12, 1.5, true, 0.002};
  Spring spring = *flat;
  if (!spring.precision) spring.precision = 0.002;
  if (!spring.clamp) spring.clamp = true;
  return spring;
}

std::optional<ClickEffect> migrate_click_effect(const std::optional<std::string>& name) {
  if (name == "ripple") return ClickEffect{ClickEffect::Ripple{}};
  if (name == "circle") return ClickEffect{ClickEffect::Circle{}};
  return std::nullopt;
}

CursorConfig migrate_cursor(FlatConfig& flat) {
  CursorConfig cursor = default_cursor_config();
  cursor.hide = flat.hideCursor.value_or(false);
  cursor.size = flat.cursorSize.value_or(48);
  cursor.stopMovementInLastPartMs = flat.stopCursorMovementInLastPartMs.value_or(0);
  if (flat.cursorSet) {
    cursor.set = std::move(*flat.cursorSet);
  } else {
    cursor.set = CursorSet{flat.cursorType == "cursorTouch" ? "touch" : "macos-tahoe", {}};
  }
  cursor.rotateOnXMovementRatio = flat.cursorRotateOnXMovementRatio.value_or(0.5);
  cursor.baseRotation = flat.cursorBaseRotation.value_or(0);
  cursor.useDefaultIfAppHasLowResolution =
      flat.useDefaultCursorIfAppCursorHasLowResolution.value_or(true);
  cursor.alwaysUseDefault = flat.alwaysUseDefaultCursor.value_or(false);
  cursor.hideNotMovingAfterMs = flat.hideNotMovingCursorAfterMs;
  cursor.loopPositionBeforeEndMs = flat.loopCursorPositionBeforeEndMs;
  cursor.removeShakeTreshold = flat.removeCurshorShakeTreshold.value_or(500);
  cursor.optimizeOriginalTypes = flat.optimizeOriginalCursorTypes.value_or(true);
  cursor.clickEffect = migrate_click_effect(flat.clickEffect);
  return cursor;
}

void migrate_captions(FlatConfig& flat, CaptionsConfig& captions) {
  captions.enableTranscript = flat.showTranscript.value_or(true);
  captions.enableShortcuts = flat.showShortcuts.value_or(false);
  captions.hiddenShortcuts = flat.hiddenShortcuts ? std::move(*flat.hiddenShortcuts) : JsonMap{};
  captions.showShortcutsWithSingleLetters = flat.showShortcutsWithSingleLetters.value_or(false);
}

void migrate_audio(FlatConfig& flat, AudioConfig& audio) {
  audio.volume = flat.audioVolume.value_or(1);
  audio.muteMicrophone = flat.muteMicrophone.value_or(false);
  audio.muteSystemAudio = flat.muteSystemAudio.value_or(false);
  audio.muteExternalDeviceAudio = flat.muteExternalDeviceAudio.value_or(false);
  audio.backgroundAudioFileName = flat.backgroundAudioFileName
                                      ? std::move(flat.backgroundAudioFileName)
                                      : std::move(flat.backgroundAudio);
  audio.muteBackgroundAudio = flat.muteBackgroundAudio.value_or(false);
  audio.backgroundAudioVolume = flat.backgroundAudioVolume.value_or(0.05);
  audio.clickSoundEffect = std::move(flat.clickSoundEffect);
  audio.clickSoundEffectVolume = flat.clickSoundEffectVolume.value_or(0.25);
}

// The camera's width over height: only the two named shapes are known.
double migrate_camera_aspect_ratio(const std::optional<Json>& flat) {
  const auto name = flat ? loose::string(&*flat) : std::nullopt;
  if (name == "vertical") return 0.5625;
  if (name == "horizontal") return 16.0 / 9.0;
  return 1;
}

AspectRatio migrate_output_aspect_ratio(const std::optional<Json>& flat) {
  if (!flat) return AspectRatio::automatic();
  if (auto ratio = loose::number(&*flat)) return AspectRatio::of(*ratio);
  auto x = loose::number(loose::key(*flat, "x"));
  auto y = loose::number(loose::key(*flat, "y"));
  if (x && y && *y > 0 && std::isfinite(*x / *y)) return AspectRatio::of(*x / *y);
  return AspectRatio::automatic();
}

LayoutConfig migrate_default_layout(const FlatConfig& flat, double camera_aspect_ratio) {
  const auto& layout = flat.defaultLayout;
  const auto& mode = flat.defaultCameraMode;
  std::optional<Point> position = loose::point(loose::key(layout, "cameraPositionPoint"));
  if (!position) position = loose::point(loose::key(mode, "cameraPositionPoint"));
  if (!position) position = flat.cameraPositionPoint;
  if (!position) position = flat.cameraPosition == "bottom-left" ? Point{0, 1} : Point{1, 1};

  std::optional<double> size = loose::number(loose::key(layout, "cameraSize"));
  if (!size) size = loose::number(loose::key(mode, "cameraSize"));
  if (!size) size = flat.cameraSize;

  LayoutConfig result = default_layout_config();
  result.type = "camera-overlay";
  result.cameraOverlay.overlayCameraPosition01 = snap_camera_position(*position);
  result.cameraOverlay.overlayCameraSizeRatio01 = size.value_or(0.35);
  result.cameraOverlay.overlayCameraPaddingRatio01 = 0.5;
  result.cameraOverlay.overlayCameraAspectRatio = camera_aspect_ratio;
  result.cameraOverlay.overlayZoomedCameraScale = flat.cameraScaleDuringZoom.value_or(0.7);
  result.splitScreen.splitDirection = "auto";
  result.splitScreen.splitFlip = false;
  result.splitScreen.splitScreenRatio01.reset();
  result.splitScreen.enablePadding = false;
  result.cutoutCamera.cutoutCameraPositionX01 = 1;
  result.cutoutCamera.cutoutCameraSizeRatio01 = 0.5;
  result.cutoutCamera.cutoutCameraZoomedScale = 0.8;
  result.cutoutCamera.cutoutCameraAspectRatio.reset();
  return result;
}

// The inset band from the padding on each side: its size is half the larger
// of the horizontal and vertical sums, its origin the share of the left and
// top padding.
ScreenInset migrate_screen_inset(const FlatConfig& flat) {
  const auto& padding = flat.insetPadding;
  auto side = [&](std::string_view name) {
    return loose::number(loose::key(padding, name)).value_or(0);
  };
  const double top = side("top"), left = side("left"), right = side("right");
  const double bottom = side("bottom");
  ScreenInset inset;
  if (top + left + right + bottom == 0) {
    inset.color = "#000000";
    inset.size = 0;
    inset.origin01 = {0, 0};
    inset.alpha = 0.5;
    return inset;
  }
  const double h = left + right;
  const double v = top + bottom;
  inset.size = 0.5 * (h > v || std::isnan(v) ? h : v);
  inset.origin01 = {h > 0 ? left / h : 0.5, v > 0 ? top / v : 0.5};
  inset.alpha = flat.insetAlpha.value_or(0.5);
  inset.color = flat.insetColor.value_or("#000000");
  return inset;
}

Background migrate_background(FlatConfig& flat) {
  Background background;
  background.type = flat.backgroundType.value_or("color");
  background.color = flat.backgroundColor.value_or("#3F37C9");
  background.gradient = flat.backgroundGradient
                            ? std::move(*flat.backgroundGradient)
                            : Gradient{{0, 0}, {1, 1}, {{"#3F37C9", 0}, {"#8C87DF", 1}}};
  background.systemName = std::move(flat.backgroundSystemName);
  background.image = std::move(flat.backgroundImage);
  background.blur = flat.backgroundBlur.value_or(0);
  return background;
}

// A shadow number: used when present and finite, clamped to its range.
double shadow_value(const std::optional<double>& flat, double low, double high, double fallback) {
  if (!flat || !std::isfinite(*flat)) return fallback;
  return std::clamp(*flat, low, high);
}

Shadow migrate_shadow(const FlatConfig& flat) {
  Shadow shadow;
  shadow.intensity = shadow_value(flat.shadowIntensity, 0, 0.6, 0.3);
  shadow.distance = shadow_value(flat.shadowDistance, 0, 100, 25);
  shadow.angle = shadow_value(flat.shadowAngle, 0, 180, 90);
  shadow.blur = shadow_value(flat.shadowBlur, 0, 30, 20);
  shadow.isDirectional = flat.shadowIsDirectional.value_or(false);
  return shadow;
}

}  // namespace

Point snap_camera_position(Point position) {
  if (std::abs(position.x - 0.5) < 1e-9 && std::abs(position.y - 0.5) < 1e-9) return {1, 1};
  auto snap = [](double v) { return v < 1.0 / 3.0 ? 0.0 : v > 2.0 / 3.0 ? 1.0 : 0.5; };
  return {snap(position.x), snap(position.y)};
}

Config migrate_flat_config(FlatConfig flat) {
  Config config = default_config();
  config.crop.rect01 = flat.recordingCrop.value_or(Rect{0, 0, 1, 1});
  config.cursor = migrate_cursor(flat);
  migrate_captions(flat, config.captions);
  migrate_audio(flat, config.audio);

  config.camera.hide = flat.hideCamera.value_or(false);
  config.camera.mirror = flat.mirrorCamera.value_or(false);
  config.camera.aspectRatio = migrate_camera_aspect_ratio(flat.cameraAspectRatio);

  config.animations.screenMovementSpring = migrate_spring(flat.screenMovementSpring);
  if (flat.disableMouseMovementSpring == true) {
    config.animations.mouseMovementSpring.reset();
  } else {
    config.animations.mouseMovementSpring = migrate_spring(flat.mouseMovementSpring);
  }
  config.animations.motionBlurAmount = flat.motionBlurAmount.value_or(1);

  config.defaultLayout = migrate_default_layout(flat, config.camera.aspectRatio);

  config.device.enableMockup = flat.enableDeviceMockup.value_or(true);
  config.device.frameKey = std::move(flat.deviceFrameKey);

  config.output.aspectRatio = migrate_output_aspect_ratio(flat.defaultOutputAspectRatio);
  config.output.paddingRatio01 =
      flat.backgroundPaddingRatio ? *flat.backgroundPaddingRatio / 100 : 0.1;
  config.output.avoidEmptyZoomArea = false;

  config.styles.screenBorderRadius = flat.windowBorderRadius.value_or(16);
  config.styles.cameraBorderRadiusRatio01 = flat.cameraRoundness.value_or(0.25);
  config.styles.screenInset = migrate_screen_inset(flat);
  config.styles.background = migrate_background(flat);
  config.styles.shadow = migrate_shadow(flat);
  return config;
}

}  // namespace kr::project

#include "agent/tools/options.hpp"

#include <string>
#include <utility>
#include <vector>

#include "agent/bridge/value_lists.hpp"
#include "engine/device_mockup.hpp"

namespace kr::agent {
namespace {

// Ranges are what the sidebar allows; en dashes between the bounds, minus
// signs on negative ones.
constexpr std::string_view kSettingsReference = R"text(Settings in the project file (patch_project paths; ranges are what the sidebar allows; a field missing from get_config is set with op add, not replace):
Background (General): /config/styles/background/type = system (wallpaper, systemName from options.wallpapers) | gradient (gradient {start,end,stops[{color,at}]}, presets in options.gradients) | color (color "#rrggbb") | image (image = a file name in the project's assets, see import_file) | unsplash (use search_photos and use_photo). background/blur 0–100.
Padding: /config/output/paddingRatio01 0–0.4. Output aspect ratio: /config/output/aspectRatio = "auto" (the recording's own) or width / height as a number, never a "w:h" string: 16:9 1.7778, 9:16 0.5625, 1:1 1, 4:3 1.3333, 3:4 0.75, 4:5 0.8. Avoid empty area while zoomed: /config/output/avoidEmptyZoomArea.
Screen: /config/styles/screenBorderRadius 0–64 (rounded corners); screenInset {size 0.125–24 (0 = off), alpha 0–1, color}; shadow {intensity 0–0.6, distance 0–100, angle 0–180, blur 0–30, isDirectional}.
Cursor: /config/cursor: hide, size 16–128, set/id (options.cursorSets), alwaysUseDefault, hideNotMovingAfterMs (null = off, 500–5000), baseRotation −180–180, rotationMode velocity|directional, rotateOnXMovementRatio 0–2, stopMovementInLastPartMs 0–5000, removeShakeTreshold 100–2000, optimizeOriginalTypes. Click sound: /config/audio/clickSoundEffect, clickSoundEffectVolume 0–1.
Camera: /config/defaultLayout/type (screen-only | camera-overlay | split-screen | fullscreen-camera | cutout-camera); defaultLayout/cameraOverlay {overlayCameraPosition01 {x,y} 0–1, overlayCameraSizeRatio01 0.1–0.75, overlayZoomedCameraScale 0.25–1, overlayCameraAspectRatio}; camera aspect ratio (width / height: 16/9, 4/3, 1, 3/4 or 9/16) goes in both overlayCameraAspectRatio and /config/camera/aspectRatio; /config/camera: hide, mirror, enableFaceTracking, krFaceTrackingZoom 0.5–2 (face tracking framing: below 1 a wider shot, above 1 closer; absent = 1), sharpen01 0–1, grain 0–1, lut (options.cameraLooks or null), lutIntensity 0–1; /config/styles/cameraBorderRadiusRatio01 0–0.5. Camera layout for a part of the video: add_layout.
Camera colour grade (DaVinci Resolve primaries, in Resolve's units): /config/camera/krColorGrade, absent = no grade; add it as a whole object (every field), remove it to reset. Wheels lift, gamma, gain, offset are [r, g, b, master]: r, g, b a colour push summing to 0 (±0.5 at the rim), master lift −1–1 (unity 0), gamma −1–1 (0), gain 0–4 (1), offset −25–75 (25). temperature −100–100 (warmer), tint −100–100 (magenta), contrast 0–2 (1), pivot 0–1 (0.435), colorBoost −100–100 (vibrance), shadows −100–100, highlights −100–100, saturation 0–100 (unity 50), hue 0–100 (unity 50). Neutral: {lift [0,0,0,0], gamma [0,0,0,0], gain [0,0,0,1], offset [0,0,0,25], temperature 0, tint 0, contrast 1, pivot 0.435, colorBoost 0, shadows 0, highlights 0, saturation 50, hue 50}.
Captions: /config/captions: enableTranscript (show captions; needs a transcript, see transcribe), showSoundLabels, font sans-serif|heavy|serif|mono, sizeRatio 0.05–0.125, color + backgroundColor ("#ffffff" on "#000000" or the reverse), position01 {x 0.5, y 0 top | 0.5 | 1 bottom}, wordsReveal, lineGrowth, wordEntrance, krStyle boxed|highlight (highlight = short lines of bold shadowed words with no box, the spoken word coloured; pair it with font heavy and position01 y 0.5), krHighlightColor (default "#fa4a32"), krHighlightBox true = the spoken word on a box of that colour instead of coloured text. Keyboard shortcut labels: enableShortcuts, showShortcutsWithSingleLetters, shortcutsSizeRatio 0.05–0.2.
Audio: /config/audio: muteMicrophone, volume (microphone) 0–2, microphoneAudioPreset voice|noise-reduction|podcast, krMicrophoneBoostDb 0–24 (older projects: the whole microphone while the audio is linked), muteSystemAudio. A quiet clip or voice-over take: update_audio with boost_db (that item only; detach the audio first to boost part of the recording). Music: set_music and add_music (not by hand).
Animations: /config/animations/screenMovementSpring {stiffness 5–600, damping 5–200, mass 0.1–15} (zoom camera), mouseMovementSpring (same, or null for raw cursor), motionBlurAmount 0–1; /config/zooms/startAnimationEarly, krZoomOnTyping (zoom follows typing; absent = on).
Crop: /config/crop/rect01 {x, y, width, height} 0–1 of the recording.
Device frame (a phone or tablet around the recording; tall recordings stand upright, wide ones lie on their side): /config/device/frameKey = one of options.deviceFrames, or null for none (also set /config/device/enableMockup true).
Per clip (index from get_project): /scenes/0/slices/<i>/hideCursor, disableSmoothMouseMovement, volume. Transitions between clips: set_transition, not by hand.
Titles and overlay images or videos: add_title, add_overlay, update_clip, remove_clip, not by hand.
Project name: /name.)text";

struct GradientStop {
  std::string_view color;
  double at = 0;
};

struct GradientPreset {
  std::string_view name;
  std::vector<GradientStop> stops;
};

core::Json gradient_presets() {
  const GradientPreset presets[] = {
      {"Indigo", {{"#4776e6", 0.0}, {"#8e54e9", 1.0}}},
      {"Mint Peach", {{"#86d3bf", 0.0}, {"#f3d0a6", 0.55}, {"#ee8e85", 1.0}}},
  };
  core::Json list = core::Json::array();
  for (const GradientPreset& preset : presets) {
    core::Json stops = core::Json::array();
    for (const GradientStop& stop : preset.stops) {
      stops.push_back({{"color", stop.color}, {"at", stop.at}});
    }
    list.push_back({{"name", preset.name}, {"stops", std::move(stops)}});
  }
  return list;
}

core::Json device_frame_keys() {
  std::vector<std::string> keys;
  keys.reserve(engine::kDeviceKinds.size() * engine::kDeviceColors.size());
  for (const engine::DeviceKind kind : engine::kDeviceKinds) {
    for (const engine::DeviceColor color : engine::kDeviceColors) {
      keys.push_back(engine::device_frame_key(kind, color));
    }
  }
  return json_array_from_strings(keys);
}

}  // namespace

std::string_view settings_reference_text() { return kSettingsReference; }

core::Json options_tool_json(AgentHost* host) {
  core::Json options = host ? host->host_options() : core::Json::object();
  if (!options.is_object()) return options;
  options["gradients"] = gradient_presets();
  options["settings"] = settings_reference_text();
  options["deviceFrames"] = device_frame_keys();
  return options;
}

ToolAnswer get_options_tool(ToolContext& context, const core::Json& /*input*/) {
  return tool_reading(options_tool_json(context.host.get()), "Read the options");
}

}  // namespace kr::agent

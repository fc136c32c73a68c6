#include "app/sidebar/tab_rules.hpp"

#include <cmath>

#include <fmt/format.h>

#include "core/index_of.hpp"
#include "engine/device_mockup.hpp"

namespace kr::app {

namespace {

constexpr std::string_view kMagicMouse = "apple-magic-mouse";
constexpr std::string_view kMxMaster = "logitech-mx-master";

}  // namespace

std::size_t cursor_set_choice(std::string_view id) {
  for (std::size_t i = 0; i < kCursorSetTiles.size(); ++i) {
    if (kCursorSetTiles[i].id == id) return i;
  }
  return 0;
}

std::string cursor_preview_key(std::string_view id) { return fmt::format("cursor-set-{}", id); }

std::optional<render::RgbaImage> cursor_preview_image(const std::optional<session::CursorImage>& cursor) {
  if (!cursor || cursor->pixel_width == 0 || cursor->pixel_height == 0) return std::nullopt;
  const std::size_t needed = std::size_t{cursor->pixel_width} * cursor->pixel_height * 4;
  if (cursor->pixels.size() < needed) return std::nullopt;
  render::RgbaImage image;
  image.width = cursor->pixel_width;
  image.height = cursor->pixel_height;
  image.pixels.assign(cursor->pixels.begin(), cursor->pixels.begin() + static_cast<std::ptrdiff_t>(needed));
  return image;
}

void set_hide_not_moving(project::CursorConfig& cursor, bool on) {
  if (on) {
    cursor.hideNotMovingAfterMs = kHideNotMovingMs;
  } else {
    cursor.hideNotMovingAfterMs.reset();
  }
}

std::size_t click_effect_choice(const std::optional<project::ClickEffect>& effect) {
  if (!effect) return 0;
  return std::holds_alternative<project::ClickEffect::Circle>(effect->effect) ? 1 : 2;
}

void pick_click_effect(project::CursorConfig& cursor, std::size_t index) {
  if (index == 0) {
    cursor.clickEffect.reset();
  } else if (index == 1) {
    cursor.clickEffect = project::ClickEffect{project::ClickEffect::Circle{}};
  } else {
    cursor.clickEffect = project::ClickEffect{project::ClickEffect::Ripple{}};
  }
}

std::size_t click_sound_choice(const std::optional<std::string>& sound) {
  if (sound == kMagicMouse) return 1;
  if (sound == kMxMaster) return 2;
  return 0;
}

void pick_click_sound(project::AudioConfig& audio, std::size_t index) {
  if (index == 1) {
    audio.clickSoundEffect = std::string(kMagicMouse);
  } else if (index == 2) {
    audio.clickSoundEffect = std::string(kMxMaster);
  } else {
    audio.clickSoundEffect.reset();
  }
}

std::size_t rotation_choice(std::string_view mode) { return mode == "velocity" ? 0 : 1; }

void pick_rotation(project::CursorConfig& cursor, std::size_t index) {
  cursor.rotationMode = index == 0 ? "velocity" : "directional";
}

std::optional<DeviceFrame> device_frame_shown(const project::DeviceConfig& device) {
  if (!device.enableMockup || !device.frameKey) return std::nullopt;
  const auto parsed = engine::parse_device_frame_key(*device.frameKey);
  if (!parsed) return std::nullopt;
  return DeviceFrame{core::index_of(engine::kDeviceKinds, parsed->first).value_or(0),
                     core::index_of(engine::kDeviceColors, parsed->second).value_or(0)};
}

std::size_t device_frame_choice(const project::DeviceConfig& device) {
  const std::optional<DeviceFrame> shown = device_frame_shown(device);
  return shown ? shown->kind + 1 : 0;
}

void pick_device_frame(project::DeviceConfig& device, std::size_t index) {
  const std::optional<DeviceFrame> shown = device_frame_shown(device);
  device.enableMockup = true;
  if (index == 0 || index > engine::kDeviceKinds.size()) {
    device.frameKey.reset();
    return;
  }
  const engine::DeviceColor color = shown ? engine::kDeviceColors[shown->color] : engine::DeviceColor::Black;
  device.frameKey = engine::device_frame_key(engine::kDeviceKinds[index - 1], color);
}

void pick_device_finish(project::DeviceConfig& device, const DeviceFrame& shown, std::size_t index) {
  if (index >= engine::kDeviceColors.size() || shown.kind >= engine::kDeviceKinds.size()) return;
  device.frameKey = engine::device_frame_key(engine::kDeviceKinds[shown.kind], engine::kDeviceColors[index]);
}

std::size_t layout_choice(std::string_view type) {
  for (std::size_t i = 0; i < kLayoutChoices.size(); ++i) {
    if (kLayoutChoices[i].type == type) return i;
  }
  return 1;
}

std::size_t camera_aspect_choice(double ratio) {
  for (std::size_t i = 0; i < kCameraAspectChoices.size(); ++i) {
    if (std::abs(kCameraAspectChoices[i].ratio - ratio) <= 0.001) return i;
  }
  return 2;
}

void pick_camera_aspect(project::Config& config, std::size_t index) {
  if (index >= kCameraAspectChoices.size()) return;
  const double ratio = kCameraAspectChoices[index].ratio;
  config.defaultLayout.cameraOverlay.overlayCameraAspectRatio = ratio;
  config.camera.aspectRatio = ratio;
}

project::Spring spring_of(const SpringPreset& preset) {
  return project::Spring{preset.stiffness, preset.damping, preset.mass, true, 0.002};
}

std::optional<std::size_t> cursor_spring_choice(const std::optional<project::Spring>& spring) {
  if (!spring) return kCursorSprings.size();
  return spring_preset_choice(kCursorSprings, *spring);
}

void pick_cursor_spring(project::AnimationsConfig& animations, std::size_t index) {
  if (index < kCursorSprings.size()) {
    animations.mouseMovementSpring = spring_of(kCursorSprings[index]);
  } else {
    animations.mouseMovementSpring.reset();
  }
}

bool zoom_on_typing_shown(const project::ZoomsConfig& zooms) { return zooms.krZoomOnTyping.value_or(true); }

std::string shortcut_count_line(std::size_t labels) {
  if (labels == 0) return "No shortcuts to show: turn on single keys to show plain key presses.";
  if (labels == 1) return "1 shortcut in this recording.";
  return fmt::format("{} shortcuts in this recording.", labels);
}

std::string project_format_line(std::string_view version, std::uint32_t width, std::uint32_t height, double fps) {
  return fmt::format("format v{} \u00b7 recorded {}x{} @ {:.0f} fps", version, width, height, fps);
}

}  // namespace kr::app

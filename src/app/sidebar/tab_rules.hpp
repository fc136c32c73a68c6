#pragma once
// What the sidebar's settings tabs (Cursor, Device frame, Camera Layout,
// Keyboard Shortcuts, Animations) show selected and what their choices
// write, without drawing. Each `*_choice` gives the index of the option
// shown selected among the labels next to it; each `pick_*` writes the
// option at an index into the configuration (the caller wraps it in one
// undoable edit). Pure functions of the configuration; nothing fails.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "project/config/config.hpp"
#include "render/image.hpp"
#include "session/cursor_sets.hpp"

namespace kr::app {

// The built-in cursor sets in tile order, as (id, label).
struct CursorSetEntry {
  std::string_view id;
  std::string_view label;
};
inline constexpr std::array<CursorSetEntry, 6> kCursorSetTiles = {{{"macos-tahoe", "Regular"},
                                                                    {"macos", "Classic"},
                                                                    {"light", "Light"},
                                                                    {"pixel", "Pixel"},
                                                                    {"dot", "Dot"},
                                                                    {"touch", "Hand"}}};
// The tile of the set `id`; "Regular" (0) for any other id.
std::size_t cursor_set_choice(std::string_view id);
// The key under which the set's preview lives in the picture cache:
// "cursor-set-{id}".
std::string cursor_preview_key(std::string_view id);
// A drawn cursor as a picture for a tile; none without an image or when its
// pixels are fewer than width × height × 4 bytes.
std::optional<render::RgbaImage> cursor_preview_image(const std::optional<session::CursorImage>& cursor);

// "Hide cursor if not moving": on writes 2000 ms, off removes the value.
inline constexpr double kHideNotMovingMs = 2000;
void set_hide_not_moving(project::CursorConfig& cursor, bool on);

// Click effect: "None", "Circle", "Ripple" (a ripple without a pull size).
inline constexpr std::array<std::string_view, 3> kClickEffectLabels = {"None", "Circle", "Ripple"};
std::size_t click_effect_choice(const std::optional<project::ClickEffect>& effect);
void pick_click_effect(project::CursorConfig& cursor, std::size_t index);

// Click sound: "None", "Magic Mouse™", "MX Master™"; a stored sound that is
// neither of the two shows None.
inline constexpr std::array<std::string_view, 3> kClickSoundLabels = {"None", "Magic Mouse\u2122",
                                                                      "MX Master\u2122"};
std::size_t click_sound_choice(const std::optional<std::string>& sound);
void pick_click_sound(project::AudioConfig& audio, std::size_t index);

// Rotation: "Tilt" exactly when the mode is "velocity", else "Follow";
// picks write "velocity" or "directional".
inline constexpr std::array<std::string_view, 2> kRotationLabels = {"Tilt", "Follow"};
std::size_t rotation_choice(std::string_view mode);
void pick_rotation(project::CursorConfig& cursor, std::size_t index);

// Device frame: "None", then the kinds in the order of `engine::kDeviceKinds`.
inline constexpr std::array<std::string_view, 4> kDeviceFrameLabels = {"None", "Phone", "Punch-hole phone",
                                                                       "Tablet"};
inline constexpr std::array<std::string_view, 4> kDeviceFinishLabels = {"Black", "Silver", "Natural", "White"};
// The frame shown: `engine::parse_device_frame_key` of the key while the
// mock-up is on and a key is set; none otherwise.
struct DeviceFrame {
  std::size_t kind = 0;   // index into engine::kDeviceKinds
  std::size_t color = 0;  // index into engine::kDeviceColors
};
std::optional<DeviceFrame> device_frame_shown(const project::DeviceConfig& device);
// The index into kDeviceFrameLabels shown selected.
std::size_t device_frame_choice(const project::DeviceConfig& device);
// A frame pick turns the mock-up on and writes the key of the kind with the
// current colour (black without a frame); None removes the key.
void pick_device_frame(project::DeviceConfig& device, std::size_t index);
// A finish pick keeps the kind of `shown` and the mock-up flag.
void pick_device_finish(project::DeviceConfig& device, const DeviceFrame& shown, std::size_t index);

// Default layout, as (label, stored type), in segment order.
struct LayoutChoice {
  std::string_view label;
  std::string_view type;
};
inline constexpr std::array<LayoutChoice, 5> kLayoutChoices = {{{"Only screen", "screen-only"},
                                                                 {"Camera overlay", "camera-overlay"},
                                                                 {"Split screen", "split-screen"},
                                                                 {"Fullscreen camera", "fullscreen-camera"},
                                                                 {"Camera cutout", "cutout-camera"}}};
// The layout whose type equals `type` exactly; "Camera overlay" otherwise.
std::size_t layout_choice(std::string_view type);

// Camera aspect ratios, as (label, width / height), in segment order.
struct AspectChoice {
  std::string_view label;
  double ratio;
};
inline constexpr std::array<AspectChoice, 5> kCameraAspectChoices = {
    {{"16:9", 16.0 / 9.0}, {"4:3", 4.0 / 3.0}, {"1:1", 1.0}, {"3:4", 0.75}, {"9:16", 0.5625}}};
// The first ratio within 0.001 of `ratio`; "1:1" when none is.
std::size_t camera_aspect_choice(double ratio);
// Writes the ratio both to the overlay and to the camera.
void pick_camera_aspect(project::Config& config, std::size_t index);

// Spring presets (every one with clamp on and precision 0.002).
struct SpringPreset {
  std::string_view label;
  double stiffness;
  double damping;
  double mass;
};
inline constexpr std::array<SpringPreset, 3> kCursorSprings = {
    {{"Smooth", 470, 70, 3}, {"Medium", 340, 60, 3}, {"Rapid", 530, 40, 1}}};
inline constexpr std::array<SpringPreset, 2> kScreenSprings = {{{"Focused", 250, 40, 2.25}, {"Smooth", 170, 50, 3}}};
// The cursor choice's labels: the presets, then "None".
inline constexpr std::array<std::string_view, 4> kCursorSpringLabels = {"Smooth", "Medium", "Rapid", "None"};
project::Spring spring_of(const SpringPreset& preset);
// The preset whose stiffness and damping both lie within 0.000001 of the
// spring's; none when no preset does.
template <std::size_t N>
std::optional<std::size_t> spring_preset_choice(const std::array<SpringPreset, N>& presets,
                                                const project::Spring& spring) {
  for (std::size_t i = 0; i < N; ++i) {
    const bool near = std::abs(presets[i].stiffness - spring.stiffness) <= 1e-6 &&
                      std::abs(presets[i].damping - spring.damping) <= 1e-6;
    if (near) return i;
  }
  return std::nullopt;
}
// The cursor choice: "None" (3) without a spring, else the matching preset
// or none.
std::optional<std::size_t> cursor_spring_choice(const std::optional<project::Spring>& spring);
// Stores the cursor preset at `index`, or removes the spring for "None".
void pick_cursor_spring(project::AnimationsConfig& animations, std::size_t index);
// The screen springs' slider resets: 125, 12 and 1.5 (no preset's values).
inline constexpr double kScreenStiffnessReset = 125;
inline constexpr double kScreenDampingReset = 12;
inline constexpr double kScreenMassReset = 1.5;

// "Zoom while typing" is on unless the stored value is false.
bool zoom_on_typing_shown(const project::ZoomsConfig& zooms);

// The count line of the shortcuts tab for `labels` shortcut labels.
std::string shortcut_count_line(std::size_t labels);

// The Device frame tab's project line: "format v{version} · recorded
// {width}x{height} @ {fps} fps" with the frame rate rounded to a whole
// number.
std::string project_format_line(std::string_view version, std::uint32_t width, std::uint32_t height, double fps);

}  // namespace kr::app

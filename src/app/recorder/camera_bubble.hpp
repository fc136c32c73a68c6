#pragma once
// The camera bubble without drawing: where it first stands, the rounded
// square it shows in its window, the part of a camera picture that fills the
// square, and the newest camera frame taken as a preview picture.

#include <cstdint>
#include <optional>

#include "recording/camera_capture.hpp"
#include "app/host/app_host.hpp"
#include "app/recorder/recorder_screen.hpp"

namespace kr::app {

// The bubble's window: 180 points a side, 40 from the left edge of the
// monitor and its bottom 140 above the monitor's.
inline constexpr float kBubbleWindowSide = 180;
// The preview's longer side, in pixels.
inline constexpr std::uint32_t kBubblePreviewSide = 360;

// The bubble window's first top-left corner in desktop points:
// (40, max(monitor height - 320, 0)), or (40, 580) when the monitor's size
// is unknown.
PointPos bubble_corner(std::optional<PointSize> monitor);

// The bubble inside its window's area `area`: the square of side
// min(width, height) - 4 centred in it, with corners of radius
// round(0.15 × side) (0 to 255).
struct BubbleSquare {
  PointRect square;
  float radius = 0;
};
BubbleSquare bubble_square(const PointRect& area);

// The texture coordinates of the centre square of a `width` × `height`
// picture: the middle of the longer side, all of the shorter.
struct TextureSpan {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  friend bool operator==(const TextureSpan&, const TextureSpan&) = default;
};
TextureSpan centre_square(std::uint32_t width, std::uint32_t height);

// The camera's newest frame as a mirrored preview of at most 360 pixels a
// side, when the camera has delivered a frame since the last one taken
// (`last_camera_frame` then moves on); none otherwise, and none when the slot
// is empty (the previous preview stays).
std::optional<recording::CameraPreview> take_camera_preview(RecorderCamera& camera);

}  // namespace kr::app

#include "app/recorder/camera_bubble.hpp"

#include <algorithm>
#include <cmath>

namespace kr::app {

PointPos bubble_corner(std::optional<PointSize> monitor) {
  if (!monitor) return {40, 580};
  return {40, std::max(monitor->height - kBubbleWindowSide - 140, 0.0f)};
}

BubbleSquare bubble_square(const PointRect& area) {
  const float side = std::max(std::min(area.width, area.height) - 4, 0.0f);
  const float radius = std::clamp(std::round(0.15f * side), 0.0f, 255.0f);
  return {{area.x + (area.width - side) / 2, area.y + (area.height - side) / 2, side, side}, radius};
}

TextureSpan centre_square(std::uint32_t width, std::uint32_t height) {
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1u));
  if (aspect >= 1) return {0.5f - 0.5f / aspect, 0, 0.5f + 0.5f / aspect, 1};
  return {0, 0.5f - aspect / 2, 1, 0.5f + aspect / 2};
}

std::optional<recording::CameraPreview> take_camera_preview(RecorderCamera& camera) {
  if (!camera.camera) return std::nullopt;
  const std::uint64_t frames = camera.camera->slot()->frames_received();
  if (frames == camera.last_camera_frame) return std::nullopt;
  camera.last_camera_frame = frames;
  const recording::CameraFrame frame = camera.camera->slot()->latest();
  if (!frame) return std::nullopt;
  return recording::camera_frame_to_rgba(*frame, camera.camera->width(), camera.camera->height(), kBubblePreviewSide,
                                         true);
}

}  // namespace kr::app

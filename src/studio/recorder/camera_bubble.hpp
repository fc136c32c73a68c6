#pragma once
// The camera bubble: what the camera sees, in a small borderless window of
// its own that stays above the other windows near the bottom-left corner of
// the monitor, while the recording screen counts down and records. It is
// only a preview (the recorder records the camera itself) and the user may
// drag it anywhere.
//
// The recording controls run it at the start of their frame, when the
// request names a camera: `update_camera_preview` turns the camera's newest
// frame into the bubble's picture, `show_camera_bubble` draws the window.
// Both keep what they make in `RecorderCamera::bubble` (the window and the
// picture's texture), so they live and go with the screen's camera: a start
// over keeps them, leaving the recording screen closes the window.
//
// The window is 180 points a side, opens at `app::bubble_corner` of the
// main window's monitor (never placed again, so it stays where the user
// dragged it), does not take the keyboard focus when it opens, moves with
// a press anywhere on it (the window manager moves it), and is cut to the
// bubble's rounded square. Escape pressed in it counts as in the main window.

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/host/app_host.hpp"
#include "app/recorder/recorder_screen.hpp"
#include "recording/camera_capture.hpp"

namespace kr::studio {

class ExtraWindow;

inline constexpr std::string_view kBubbleWindowTitle = "Camera";
inline constexpr std::string_view kBubbleTextureName = "camera-bubble";
// The preview moves on without input at about 30 frames a second.
inline constexpr int kBubbleRepaintMs = 33;

// The bubble's picture: one texture of the current OpenGL context, made from
// the first preview and refilled in place by later ones (linear filtering,
// clamped edges, no mipmaps). The context must be current when it is shown
// and dropped.
class BubbleTexture {
 public:
  BubbleTexture() = default;
  ~BubbleTexture();
  BubbleTexture(const BubbleTexture&) = delete;
  BubbleTexture& operator=(const BubbleTexture&) = delete;

  // Puts `preview` (RGBA, straight alpha) into the texture, making it first.
  void show(const recording::CameraPreview& preview);
  bool ready() const { return id_ != 0; }
  ImTextureID imgui_id() const;
  unsigned gl_id() const { return id_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // How often the texture was made, and refilled (tests).
  std::uint64_t creations() const { return creations_; }
  std::uint64_t updates() const { return updates_; }

 private:
  unsigned id_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t creations_ = 0;
  std::uint64_t updates_ = 0;
};

// What the drawing side keeps in `RecorderCamera::bubble`.
struct CameraBubble {
  BubbleTexture texture;
  std::unique_ptr<ExtraWindow> window;
  bool window_failed = false;  // opening failed once: no retry every frame
  CameraBubble();
  ~CameraBubble();
};

// The bubble of `camera`, made on first use.
CameraBubble& camera_bubble(app::RecorderCamera& camera);

// Turns the camera's newest frame into the bubble's picture when a new one
// has come (`app::take_camera_preview`) and asks `host` for the next frame
// within 33 ms so that the preview keeps moving. The main window's GL
// context must be current.
void update_camera_preview(app::RecorderCamera& camera, app::AppHost& host);

// Places the bubble on its first frame (`app::bubble_corner` of `monitor`)
// and draws its window with `paint_camera_bubble`, from inside the main
// window's frame at `pixels_per_point`. True when Escape was pressed while
// the bubble had the keyboard.
bool show_camera_bubble(app::RecorderCamera& camera, std::optional<app::PointSize> monitor, float pixels_per_point);

// The bubble's contents in `area` (points of `painter`): the rounded square
// of `app::bubble_square` filled with the centre square of the picture, or
// without one with the panel fill and a camera icon (muted while the camera
// is `opening`, red once it is open), outlined inside its edge.
void paint_camera_bubble(ImDrawList* painter, const app::PointRect& area, const BubbleTexture* texture, bool opening);

}  // namespace kr::studio

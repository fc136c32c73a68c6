#pragma once
// What the editor's canvas keeps from one frame to the next: the GUI texture
// that shows the preview, the read-back ring of playback, and how many
// frames it has shown since the editor opened. The canvas
// (studio/editor/editor_canvas.hpp) fills it; nothing else touches it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "render/readback.hpp"

namespace kr::app {

// A texture of the GUI toolkit, named by an opaque number, with the call that
// releases it (given by whoever made it). Released when this goes; move-only.
class PreviewTexture {
 public:
  PreviewTexture() = default;
  PreviewTexture(std::uintptr_t id, std::uint32_t width, std::uint32_t height,
                 std::function<void(std::uintptr_t)> release)
      : id_(id), width_(width), height_(height), release_(std::move(release)) {}
  PreviewTexture(PreviewTexture&& other) noexcept { *this = std::move(other); }
  PreviewTexture& operator=(PreviewTexture&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
      width_ = other.width_;
      height_ = other.height_;
      release_ = std::move(other.release_);
    }
    return *this;
  }
  PreviewTexture(const PreviewTexture&) = delete;
  PreviewTexture& operator=(const PreviewTexture&) = delete;
  ~PreviewTexture() { reset(); }

  // 0 while there is none.
  std::uintptr_t id() const { return id_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // Records the size the texture holds after an update in place.
  void resized(std::uint32_t width, std::uint32_t height) {
    width_ = width;
    height_ = height;
  }
  void reset() {
    if (id_ != 0 && release_) release_(id_);
    id_ = 0;
  }

 private:
  std::uintptr_t id_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::function<void(std::uintptr_t)> release_;
};

struct CanvasState {
  // The texture the picture is drawn from; none before the first frame that
  // reached the screen.
  PreviewTexture texture;
  // While playing, frames are read back through this ring one frame late,
  // so that the drawing of one overlaps the rest of the window's frame;
  // made on the first frame played, dropped (with what it still held) once
  // playback stops.
  std::optional<render::ReadBackRing> ring;
  // True while the target holds a frame rendered while streaming whose copy
  // has not been started: the next render or `canvas_pending_frame` starts
  // it.
  bool target_unread = false;
  // The pixels the texture holds (the last frame put into it), to tell a
  // frame that changes nothing on screen.
  std::vector<std::uint8_t> shown_pixels;
  // Frames shown since the editor opened, up to 7 (the window growth looks
  // at the seventh).
  std::uint8_t frames_shown = 0;
  // Renders done (tests and the benchmark count them).
  std::uint64_t renders = 0;
  // The picture's height on the screen in pixels as the window last laid it
  // out; none before (and without a window).
  std::optional<float> shown_rows;
  // What `decode_ahead_for_delete` last decoded ahead for: the selected
  // piece, the playhead and the session's revision.
  struct DeleteAhead {
    std::size_t piece = 0;
    double playhead_ms = 0;
    std::uint64_t revision = 0;
    friend bool operator==(const DeleteAhead&, const DeleteAhead&) = default;
  };
  std::optional<DeleteAhead> delete_ahead;
};

}  // namespace kr::app

#pragma once
// What the studio's live tests share: xdotool run on the test's X server and
// frames of a gallery window drawn with the desktop's input until something
// happens.

#include <chrono>
#include <functional>

#include "platform/testing/xdotool.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio::testing {

using test::xdotool;

// Draws `body` in `window` with the desktop's pointer and keys until `done`,
// for at most 20 s; whether it happened.
inline bool desktop_frames_until(ui::gallery::GalleryWindow& window, const std::function<void()>& body,
                                 const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < deadline) window.draw_with_desktop_input(body);
  return done();
}

}  // namespace kr::studio::testing

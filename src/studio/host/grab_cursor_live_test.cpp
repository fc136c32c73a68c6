// The grab cursor on a real X server: a probe area hovered in the gallery's
// SDL window shows the theme's "grab" picture, as XFixes reports the cursor
// on screen, and the toolkit's arrow comes back once the pointer leaves.

#include "core/testing/watched.hpp"
#include "studio/host/grab_cursor.hpp"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/testing/scoped_env.hpp"
#include "platform/cursors.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "ui/hit_area.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

using test::xdotool;
using ui::gallery::GalleryWindow;

TEST(GrabCursorLive, AProbeAreaShowsTheThemesGrabCursor) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto cursors = platform::x11_cursor_service(services.display);
  const std::optional<platform::CursorImage> grab = cursors->theme_cursor("grab");
  auto watcher = cursors->watch_cursor();
  ASSERT_TRUE(watcher.has_value()) << watcher.error();

  GrabCursor shown;
  ui::HitResponse probe;
  const auto body = [&] {
    probe = ui::hit_area(ImGui::GetID("probe"), {100, 100}, {300, 200});
    ui::request_grab_cursor_for(probe);
  };
  const auto frame = [&] {
    (*window)->draw_with_desktop_input(body);
    shown.show(ui::take_grab_cursor_request());
  };
  const auto on_screen = [&]() -> std::optional<platform::CursorImage> {
    const auto handle = (*watcher)->shown_cursor();
    return handle ? (*watcher)->shown_cursor_image(*handle) : std::nullopt;
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < deadline) frame();
    return done();
  };
  // The same picture, each channel within 2 (the server keeps it
  // premultiplied).
  const auto same_picture = [&](const std::optional<platform::CursorImage>& image) {
    if (!image || !grab || image->width != grab->width || image->height != grab->height ||
        image->hotspot_x != grab->hotspot_x || image->hotspot_y != grab->hotspot_y)
      return false;
    for (std::size_t i = 0; i < image->rgba.size(); ++i) {
      if (std::abs(image->rgba[i] - grab->rgba[i]) > 2) return false;
    }
    return true;
  };
  for (int i = 0; i < 3; ++i) frame();

  const auto [wx, wy] = (*window)->position();
  xdotool("mousemove --sync " + std::to_string(wx + 200) + " " + std::to_string(wy + 150));
  ASSERT_TRUE(frames_until([&] { return probe.hovered; }));
  ASSERT_TRUE(grab.has_value()) << "the test server's cursor theme has no grab cursor";
  EXPECT_TRUE(frames_until([&] { return same_picture(on_screen()); })) << "the grab cursor never showed";

  xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500));
  EXPECT_TRUE(frames_until([&] { return !probe.hovered && !same_picture(on_screen()); }))
      << "the toolkit's cursor did not come back";
}

}  // namespace
}  // namespace kr::studio

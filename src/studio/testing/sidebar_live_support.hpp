#pragma once
// What the sidebar's live tests share: the sidebar drawn in a gallery window
// on the test's X server (taller than the headless fixture's, so that a tab
// shows without much scrolling), a click on an item found by its id path
// (scrolled into view first, sent with xdotool once the window sees the
// pointer on it), and screenshots of the sidebar.

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "platform/screenshots.hpp"
#include "platform/testing/services.hpp"
#include "studio/agent/agent_panel_view.hpp"
#include "studio/live_test_support.hpp"
#include "studio/testing/sidebar_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio::testing {

class SidebarLiveWindow {
 public:
  // The test server's screen is 720 points high.
  static constexpr float kVisibleHeight = 700;

  // Opens the window on `display` for `editor` (which must outlive it).
  ::testing::AssertionResult open(const std::string& display, app::EditorState& editor) {
    editor_ = &editor;
    auto opened = ui::gallery::GalleryWindow::open("x11");
    if (!opened) return ::testing::AssertionFailure() << opened.error().text();
    window = std::move(*opened);
    screen = platform::x11_screenshot_service(display);
    std::filesystem::create_directories(std::filesystem::current_path() / "screenshots");
    for (int i = 0; i < 3; ++i) window->draw_with_desktop_input(body);
    return ::testing::AssertionSuccess();
  }

  void shoot(const char* name) {
    auto page = window->screenshot(name, 380, static_cast<int>(kVisibleHeight), body, *screen);
    ASSERT_TRUE(page.has_value()) << page.error().text();
    ASSERT_TRUE(ui::gallery::write_page_png(*page, std::filesystem::current_path() / "screenshots"));
  }

  bool frames_until(const std::function<bool()>& done) { return desktop_frames_until(*window, body, done); }
  void frame() { window->draw_with_desktop_input(body); }

  // Clicks the middle of the item at `path`: true once the pointer is on it
  // and the click is sent.
  ::testing::AssertionResult click(std::initializer_list<IdPart> path) {
    std::optional<ImRect> rect = inspector_item_rect(inspector_item_id(path), [&] { frame(); });
    if (!rect) return ::testing::AssertionFailure() << "not drawn";
    // Below the screen's edge or above the sidebar's top: the sidebar
    // scrolls it into view first.
    if (rect->Max.y > kVisibleHeight - 40 || rect->Min.y < kSidebarAt.y + 10) {
      ImGuiWindow* inspector = inspector_window();
      const float by = rect->Max.y > kVisibleHeight - 40 ? rect->Max.y - (kVisibleHeight - 120) : rect->Min.y - 200;
      ImGui::SetScrollY(inspector, inspector->Scroll.y + by);
      for (int i = 0; i < 3; ++i) frame();
      rect = inspector_item_rect(inspector_item_id(path), [&] { frame(); });
      if (!rect) return ::testing::AssertionFailure() << "not drawn after scrolling";
    }
    const auto [wx, wy] = window->position();
    // A click beside the sidebar gives the window the pointer and the keyboard.
    xdotool("mousemove --sync " + std::to_string(wx + 600) + " " + std::to_string(wy + 500) + " click 1");
    const int x = wx + static_cast<int>((rect->Min.x + rect->Max.x) * 0.5f);
    const int y = wy + static_cast<int>((rect->Min.y + rect->Max.y) * 0.5f);
    xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y) + " mousemove --sync " +
            std::to_string(x) + " " + std::to_string(y));
    const ImGuiID id = inspector_item_id(path);
    // The item under the pointer (a text edit's own window hovers, not the
    // edit's id).
    const ImVec2 at(static_cast<float>(x - wx), static_cast<float>(y - wy));
    const auto on_it = [&] {
      const ImVec2 seen = ImGui::GetIO().MousePos;
      return ImGui::GetHoveredID() == id || (std::abs(seen.x - at.x) < 1 && std::abs(seen.y - at.y) < 1 &&
                                             ImGui::GetHoveredID() == 0 && path.size() > 0 && rect->Contains(seen));
    };
    if (!frames_until(on_it)) {
      return ::testing::AssertionFailure() << "the pointer at " << x << "," << y << " is not on it (the window sees "
                                           << ImGui::GetIO().MousePos.x << "," << ImGui::GetIO().MousePos.y
                                           << ", hovered " << ImGui::GetHoveredID() << " not " << id << ")";
    }
    xdotool("click 1");
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<ui::gallery::GalleryWindow> window;
  std::unique_ptr<platform::ScreenshotService> screen;
  // The sidebar as the editor draws it, after the editor frame's job steps.
  std::function<void()> body = [this] {
    app::FrameRepaint repaint;
    app::editor_job_steps(*editor_, {app::EditorClock::now()}, repaint);
    ImGui::SetCursorScreenPos(kSidebarAt);
    ImGui::BeginChild("sidebar", ImVec2(kSidebarSize.x, kVisibleHeight - 20), false, ImGuiWindowFlags_NoScrollbar);
    show_agent_panel(*editor_, editor_->sidebar_section);
    ImGui::EndChild();
  };

 private:
  app::EditorState* editor_ = nullptr;
};

}  // namespace kr::studio::testing

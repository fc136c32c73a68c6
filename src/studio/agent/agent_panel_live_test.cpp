// The agent panel in a real window on the test's X server, driven as a user
// does: a click into the prompt field, the request typed and sent with the
// Return key (xdotool), the scripted run's cut shown live, and the window
// read off the screen ("screenshots/agent-panel-on-screen.png").

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "studio/agent/agent_panel_test_support.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"
#include "studio/live_test_support.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using Kind = app::ChatEntry::Kind;
using testing::answer_with_a_cut;
using testing::kSidebarAt;
using testing::kSidebarSize;
using test::xdotool;
using ui::gallery::GalleryWindow;

TEST(AgentPanelLive, ARequestTypedOnScreenCutsTheVideoWhileTheAgentWorks) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ASSERT_FALSE(services.display.empty());
  testing::AgentPanelFixture f;
  answer_with_a_cut(f.backend);
  // The test GPU of the fixture took DISPLAY away; the window needs it back.
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const auto body = [&] {
    app::apply_agent_events(f.editor());
    f.draw();
  };
  // Draws frames with the desktop's input until `done`, for at most 20 s.
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(**window, body, done);
  };
  for (int i = 0; i < 3; ++i) (*window)->draw_with_desktop_input(body);

  const ImGuiWindow* field = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("##agent_prompt_area") != std::string_view::npos) field = w;
  }
  ASSERT_NE(field, nullptr);
  const auto [x, y] = (*window)->position();
  const int fx = x + static_cast<int>(field->Pos.x + 40);
  const int fy = y + static_cast<int>(field->Pos.y + 8);
  xdotool("mousemove --sync " + std::to_string(fx + 3) + " " + std::to_string(fy) + " mousemove --sync " +
          std::to_string(fx) + " " + std::to_string(fy) + " click 1");
  ASSERT_TRUE(frames_until([&] { return ImGui::GetActiveID() != 0; })) << "the prompt field took no focus";
  xdotool("type --delay 5 'cut the first 5 seconds'");
  ASSERT_TRUE(frames_until([&] { return f.panel().prompt == "cut the first 5 seconds"; })) << f.panel().prompt;
  // Down and up as separate events, so that the frames see the key held.
  xdotool("keydown Return");
  const bool sent = frames_until([&] { return !f.panel().chat.empty(); });
  xdotool("keyup Return");
  ASSERT_TRUE(sent) << f.panel().prompt;
  EXPECT_EQ(f.panel().chat[0], (app::ChatEntry{Kind::User, "cut the first 5 seconds"}));
  EXPECT_TRUE(f.panel().prompt.empty());

  ASSERT_TRUE(frames_until([&] { return f.editor().timeline_end_ms() < 4000; })) << "no cut arrived";
  ASSERT_TRUE(f.panel().run) << "the run ended before its second answer";
  const auto screen = platform::x11_screenshot_service(services.display);
  auto shot = (*window)->screenshot("agent-panel-on-screen", 380, 660, body, *screen);
  ASSERT_TRUE(shot.has_value()) << shot.error().text();
  fs::create_directories(fs::current_path() / "screenshots");
  ASSERT_TRUE(ui::gallery::write_page_png(*shot, fs::current_path() / "screenshots"));

  ASSERT_TRUE(frames_until([&] { return !f.panel().run; }));
  EXPECT_EQ(f.editor().undo_history.size(), 1u);
}

}  // namespace
}  // namespace kr::studio

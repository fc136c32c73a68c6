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
#include <vector>

#include "core/testing/scoped_env.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/xdotool.hpp"
#include "studio/agent/agent_panel_test_support.hpp"
#include "studio/editor/editor_panel.hpp"
#include "studio/host/window_host.hpp"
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

// The request `count` cuts the first five seconds, as one run of a tool
// call and an answer; the script ends with a last such answer.
std::vector<test::Reply> cutting_runs(int count) {
  std::vector<test::Reply> replies;
  for (int i = 0; i <= count; ++i) {
    replies.push_back(test::Reply::json(
        R"({"content":[{"type":"tool_use","id":"t1","name":"cut","input":{"ranges":[{"start_ms":0,"end_ms":5000}]}}],)"
        R"("stop_reason":"tool_use"})"));
    replies.push_back(test::Reply::json(R"({"content":[{"type":"text","text":"Done."}],"stop_reason":"end_turn"})"));
  }
  return replies;
}

// Right after a run the emptied prompt keeps the keyboard with nothing of
// its own to undo: Ctrl+Z undoes the run's cut, Ctrl+Shift+Z redoes it, and
// the next request typed there arrives whole. Twenty rounds of a request
// sent with Return, its run, Ctrl+Z and typing (which used to replay the old
// request's edits on the emptied text and corrupt the memory) keep every
// request and every undo right.
TEST(AgentPanelLive, CtrlZAfterARunUndoesTheRunAndTheNextRequestArrivesWhole) {
  KR_TEST_SERVICES_OR_FAIL(services);
  testing::AgentPanelFixture f;
  constexpr int kRounds = 20;
  f.backend.answer(cutting_runs(kRounds + 1));
  test::ScopedEnv display("DISPLAY", services.display);
  auto window = GalleryWindow::open("x11");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  // The editor's own frame steps on the window's key presses, then the panel.
  std::vector<app::KeyPress> presses;
  (*window)->on_event = [&](const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN) return;
    if (auto press = key_press_for(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0))
      presses.push_back(*press);
  };
  const auto body = [&] {
    const app::EditorFrameInput input = editor_frame_input();
    app::FrameRepaint repaint;
    app::editor_frame_steps(f.editor(), input, presses, repaint);
    presses.clear();
    f.draw();
  };
  const auto frames_until = [&](const std::function<bool()>& done) {
    return testing::desktop_frames_until(**window, body, done);
  };
  const double whole = f.editor().timeline_end_ms();
  const auto cut = [&] { return f.editor().timeline_end_ms() < whole - 4000; };
  const auto uncut = [&] { return f.editor().timeline_end_ms() == whole; };
  const auto prompt_has_keyboard = [&] {
    return ImGui::GetActiveID() != 0 && ImGui::GetInputTextState(ImGui::GetActiveID()) != nullptr;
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
  ASSERT_TRUE(frames_until(prompt_has_keyboard)) << "the prompt field took no focus";

  // `keys` pressed and held until `done`, so that the frames see them held
  // (the toolkit reads one state of each key a frame), then let go.
  const auto hold_until = [&](const std::string& keys, const std::function<bool()>& done) {
    xdotool("keydown " + keys);
    const bool happened = frames_until(done);
    xdotool("keyup " + keys);
    return happened;
  };
  // A request typed and sent with Return; its run's cut arrives.
  const auto send = [&](const std::string& request) {
    xdotool("type --delay 5 '" + request + "'");
    ASSERT_TRUE(frames_until([&] { return f.panel().prompt == request; })) << "typed: " << f.panel().prompt;
    const std::size_t chat = f.panel().chat.size();
    ASSERT_TRUE(hold_until("Return", [&] { return f.panel().chat.size() > chat; })) << f.panel().prompt;
    ASSERT_TRUE(frames_until([&] { return !f.panel().run && cut(); })) << "the run cut nothing";
    ASSERT_TRUE(f.panel().prompt.empty());
    ASSERT_TRUE(frames_until(prompt_has_keyboard)) << "the emptied prompt let go of the keyboard";
  };
  ASSERT_NO_FATAL_FAILURE(send("cut the first 5 seconds"));
  ASSERT_TRUE(hold_until("ctrl+z", uncut)) << "Ctrl+Z did not undo the run";
  ASSERT_TRUE(hold_until("ctrl+shift+z", cut)) << "Ctrl+Shift+Z did not redo the run";
  ASSERT_TRUE(hold_until("ctrl+z", uncut));
  EXPECT_TRUE(f.panel().prompt.empty());

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(send("cut again " + std::to_string(round)));
    ASSERT_TRUE(hold_until("ctrl+z", uncut)) << "Ctrl+Z did not undo the run";
    EXPECT_TRUE(f.panel().prompt.empty()) << f.panel().prompt;
  }
  EXPECT_TRUE(f.editor().undo_history.empty());
}

}  // namespace
}  // namespace kr::studio

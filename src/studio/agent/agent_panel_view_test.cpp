// The agent panel driven headless as a user does: typing and Enter in the
// prompt field, Send and Stop, the conversation's height, "Clear chat".

#include "studio/agent/agent_panel_view.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "studio/agent/agent_panel_test_support.hpp"
#include "ui/testing/widget_driver.hpp"

namespace kr::studio {
namespace {

using Kind = app::ChatEntry::Kind;
using testing::answer_with_a_cut;
using testing::kSidebarAt;
using testing::kSidebarSize;
using ui::testing::WidgetDriver;

// The child window whose name holds `part`.
ImGuiWindow* child_window(std::string_view part) {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(window->Name).find(part) != std::string_view::npos) return window;
  }
  return nullptr;
}

class AgentPanelView : public ::testing::Test, public testing::AgentPanelFixture {
 protected:
  void frame() { gui.frame([&] { draw(); }); }
  // Puts the keyboard focus into the prompt field and types `text`.
  void type_prompt(std::string_view text) {
    panel().focus_prompt = true;
    frame();
    frame();
    gui.type(text, [&] { draw(); });
  }
  void press_enter() { gui.press(ImGuiKey_Enter, [&] { draw(); }); }

  WidgetDriver gui;
};

TEST_F(AgentPanelView, EnterSendsShiftEnterBreaksTheLine) {
  answer_with_a_cut(backend);
  type_prompt("cut the first 5 seconds");
  ASSERT_EQ(panel().prompt, "cut the first 5 seconds");
  press_enter();
  frame();
  EXPECT_TRUE(panel().prompt.empty());
  ASSERT_EQ(panel().chat.size(), 1u);
  EXPECT_EQ(panel().chat[0], (app::ChatEntry{Kind::User, "cut the first 5 seconds"}));
  ASSERT_TRUE(panel().run);

  // The field has the focus again; while the run works, Enter sends nothing
  // and breaks no line, Shift+Enter breaks it.
  frame();
  gui.type("next one", [&] { draw(); });
  press_enter();
  frame();
  EXPECT_EQ(panel().prompt, "next one");
  EXPECT_EQ(panel().chat.size(), 1u);
  gui.io().KeyShift = true;
  press_enter();
  gui.io().KeyShift = false;
  frame();
  EXPECT_EQ(panel().prompt, "next one\n");
  EXPECT_EQ(panel().chat.size(), 1u);
}

TEST_F(AgentPanelView, AClickedExampleStartsARunAtOnce) {
  answer_with_a_cut(backend);
  frame();
  // Down the conversation: the introduction takes no click, the first
  // example does.
  for (float y = kSidebarAt.y + 40; y < kSidebarAt.y + 300 && panel().chat.empty(); y += 6) {
    gui.click({kSidebarAt.x + 100, y}, [&] { draw(); });
  }
  ASSERT_EQ(panel().chat.size(), 1u);
  EXPECT_EQ(panel().chat[0], (app::ChatEntry{Kind::User, std::string(kAgentExamples[0])}));
  EXPECT_TRUE(panel().run);
}

TEST_F(AgentPanelView, TheConversationLeavesRoomForTheComposer) {
  frame();
  ImGuiWindow* conversation = child_window("##agent_conversation");
  ASSERT_NE(conversation, nullptr);
  const float first = conversation->Size.y;
  frame();
  const float composer = panel().composer_height;
  ASSERT_GT(composer, 0);
  const float second = conversation->Size.y;
  // The first frame reserves 118 points, later ones the measured composer.
  EXPECT_NEAR(first - second, composer + 8 - kFirstComposerReserve, 0.5);

  // A prompt of twenty lines stops growing the field at 180 points.
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += "line\n";
  panel().prompt = lines;
  frame();
  frame();
  ImGuiWindow* field = child_window("##agent_prompt_area");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Size.y, 180);
  EXPECT_GE(conversation->Size.y, kMinimumConversationHeight);
}

TEST_F(AgentPanelView, ABlankPromptCannotBeSentAndStopOnlySetsTheFlag) {
  bool send_requested = false;
  ImVec2 at;
  const auto button = [&] {
    at = ImGui::GetCursorScreenPos();
    show_send_or_stop(panel().prompt, panel().run, send_requested);
  };
  const auto click = [&] { gui.click({at.x + 15, at.y + 15}, button); };
  panel().prompt = "  \n ";
  gui.frame(button);
  click();
  EXPECT_FALSE(send_requested);
  panel().prompt = "go";
  click();
  EXPECT_TRUE(send_requested);

  // Stop pressed twice: the flag is set and nothing else changes.
  const auto sender = manual_run();
  send_requested = false;
  gui.frame(button);
  click();
  click();
  EXPECT_TRUE(panel().run->stop->load());
  EXPECT_FALSE(send_requested);
  EXPECT_TRUE(panel().chat.empty());
  EXPECT_EQ(panel().prompt, "go");
}

TEST_F(AgentPanelView, TheModelButtonOpensAndClosesThePickerAndAPickIsKept) {
  ImVec2 at;
  const auto row = [&] {
    ImGui::SetCursorScreenPos({20, 500});  // the composer's row, low in the sidebar
    at = ImGui::GetCursorScreenPos();
    bool send = false;
    show_agent_model_menu(panel(), send);
  };
  const auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
  gui.frame(row);
  gui.click({at.x + 10, at.y + 14}, row);
  EXPECT_EQ(open_popups(), 1);
  gui.click({at.x + 10, at.y + 14}, row);
  gui.frame(row);
  EXPECT_EQ(open_popups(), 0);

  // Open again and pick the last row ("Haiku 5.5"), drawn above the button.
  gui.click({at.x + 10, at.y + 14}, row);
  gui.frame(row);  // the popup takes its size and place
  ASSERT_EQ(open_popups(), 1);
  const ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack[0].Window;
  ASSERT_NE(popup, nullptr);
  gui.click({popup->Pos.x + 40, popup->Pos.y + popup->Size.y - 4 - 20}, row);
  EXPECT_EQ(agent_settings_file(panel()).model, "claude-haiku-5-5");
  EXPECT_EQ(open_popups(), 0);
  EXPECT_TRUE(panel().chat.empty());  // saved without an error
}

TEST_F(AgentPanelView, ClearChatWorksOnlyWhileIdleWithEntries) {
  // The button sits at the header's right end.
  const ImVec2 clear{kSidebarAt.x + kSidebarSize.x - 14, kSidebarAt.y + 8 + 14};
  panel().chat.push_back({Kind::User, "hello"});
  panel().prompt = "kept";
  {
    const auto sender = manual_run();
    gui.click(clear, [&] { draw(); });
    EXPECT_EQ(panel().chat.size(), 1u);
    panel().run.reset();
  }
  gui.click(clear, [&] { draw(); });
  EXPECT_TRUE(panel().chat.empty());
  EXPECT_EQ(panel().prompt, "kept");
}

}  // namespace
}  // namespace kr::studio

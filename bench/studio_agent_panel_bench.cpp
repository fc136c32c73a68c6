// A frame of the agent panel in the sidebar with the chat empty, against the
// same frame with a long conversation of 200 entries (requests, answers and
// tool lines) scrolled to its end: the panel draws every entry each frame.
// Each runs five times; compare the medians.

#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/editor/editor_state.hpp"
#include "studio/agent/agent_panel_view.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

// One frame of the panel in a sidebar 360 points wide.
void frame(kr::ui::testing::HeadlessImGui& gui, kr::app::EditorState& editor) {
  gui.begin_frame();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({360, 800});
  ImGui::Begin("sidebar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  kr::studio::show_agent_panel(editor, kr::app::SidebarSection::Agent);
  ImGui::End();
  benchmark::DoNotOptimize(gui.end_frame()->TotalVtxCount);
}

void run_frames(benchmark::State& state, kr::app::EditorState& editor) {
  kr::ui::testing::HeadlessImGui gui;
  editor.agent_panel.settings = kr::agent::Settings{};
  for (auto _ : state) frame(gui, editor);
}

void BM_AgentPanelEmptyChat(benchmark::State& state) {
  kr::app::EditorState editor{kr::session::EditSession{}};
  run_frames(state, editor);
}
BENCHMARK(BM_AgentPanelEmptyChat)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AgentPanel200Entries(benchmark::State& state) {
  using Kind = kr::app::ChatEntry::Kind;
  kr::app::EditorState editor{kr::session::EditSession{}};
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    editor.agent_panel.chat.push_back({Kind::User, "Tighten part " + n + " and remove the pauses in it"});
    editor.agent_panel.chat.push_back(
        {Kind::Assistant, "I read the transcript of part " + n + " and cut the three long pauses I found there."});
    editor.agent_panel.chat.push_back({Kind::ToolLine, "Read the transcript (412 words)"});
    editor.agent_panel.chat.push_back({Kind::ToolLine, "Cut 0:12.4 \xE2\x80\x93 0:14.0, 0:31.0 \xE2\x80\x93 0:33.5"});
  }
  run_frames(state, editor);
}
BENCHMARK(BM_AgentPanel200Entries)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

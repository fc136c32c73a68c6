// A frame of the agent panel in the sidebar with the chat empty, against the
// same frame with a long conversation of 200 entries (requests, answers and
// tool lines) scrolled to its end: the panel draws every entry each frame.
// Each runs five times; compare the medians.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/editor/editor_state.hpp"
#include "studio/agent/agent_panel_view.hpp"
#include "ui/imgui_context.hpp"

namespace {

// A headless toolkit context with its font atlas built.
class Gui {
 public:
  Gui() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {1280, 800};
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  }
  void frame(kr::app::EditorState& editor) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({360, 800});
    ImGui::Begin("sidebar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    kr::studio::show_agent_panel(editor, kr::app::SidebarSection::Agent);
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }

 private:
  kr::ui::ImGuiContextOwner owner_;
};

void run_frames(benchmark::State& state, kr::app::EditorState& editor) {
  Gui gui;
  editor.agent_panel.settings = kr::agent::Settings{};
  for (auto _ : state) gui.frame(editor);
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

// A frame of the editor with the presets menu open over 50 presets, against
// the same frame with the menu closed: the menu lists the presets folder and
// reads every bundle in each frame it is open. And a frame of the start
// picker with its settings menu, or its microphone menu over eight
// microphones, open in a pop-up against the same frame with no menu open.
// Each runs five times; compare the medians.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "project/config/config.hpp"
#include "project/preset/preset_edit.hpp"
#include "project/preset/preset_list.hpp"
#include "studio/picker/menus.hpp"
#include "studio/presets_menu.hpp"
#include "studio/settings_menu.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/imgui_context.hpp"

namespace {

namespace fs = std::filesystem;

// HOME in a folder of its own holding `count` presets, for the benchmark's
// lifetime.
class PresetsHome {
 public:
  explicit PresetsHome(int count) : home_(fs::temp_directory_path() / ("kr-presets-menu-bench-" + std::to_string(::getpid()))) {
    ::setenv("HOME", home_.c_str(), 1);
    const kr::project::Config config = kr::project::default_config();
    for (int i = 0; i < count; ++i) {
      (void)kr::project::save_preset(*kr::project::presets_dir(), "Look " + std::to_string(i), config, home_ / "none");
    }
  }
  ~PresetsHome() {
    std::error_code error;
    fs::remove_all(home_, error);
  }

 private:
  fs::path home_;
};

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
  template <class Body>
  void frame(Body&& body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 800});
    ImGui::Begin("editor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }

 private:
  kr::ui::ImGuiContextOwner owner_;
};

void BM_EditorFrameMenuClosed(benchmark::State& state) {
  PresetsHome home(50);
  Gui gui;
  for (auto _ : state) gui.frame([] { ImGui::TextUnformatted("Presets"); });
}
BENCHMARK(BM_EditorFrameMenuClosed)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EditorFrameMenuOpen50Presets(benchmark::State& state) {
  PresetsHome home(50);
  Gui gui;
  kr::app::EditorState editor{kr::session::EditSession{}};
  for (auto _ : state) {
    gui.frame([&] {
      ImGui::TextUnformatted("Presets");
      kr::studio::presets_menu(editor);
    });
  }
}
BENCHMARK(BM_EditorFrameMenuOpen50Presets)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The picker's bar stand-in: its settings button and a label.
void picker_bar() {
  ImGui::TextUnformatted("Display  Window  Area  Device");
  ImGui::Button("Settings");
}

// `menu` inside the pop-up "menu", opened on the first frame and kept open.
template <class Menu>
void in_popup(Menu&& menu) {
  if (!ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
  if (ImGui::BeginPopup("menu")) {
    menu();
    ImGui::EndPopup();
  }
}

void BM_PickerFrameNoMenuOpen(benchmark::State& state) {
  Gui gui;
  for (auto _ : state) gui.frame(picker_bar);
}
BENCHMARK(BM_PickerFrameNoMenuOpen)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PickerFrameSettingsMenuOpen(benchmark::State& state) {
  Gui gui;
  std::uint64_t countdown = 5000;
  const kr::app::Prefs prefs;
  kr::app::PickerAction action;
  const kr::update::UpdateState update;
  for (auto _ : state) {
    gui.frame([&] {
      picker_bar();
      in_popup([&] { kr::studio::settings_menu({kr::ui::menu_colours(), countdown, prefs, action, update}); });
    });
  }
}
BENCHMARK(BM_PickerFrameSettingsMenuOpen)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PickerFrameMicrophoneMenuOpen8Microphones(benchmark::State& state) {
  Gui gui;
  std::vector<kr::app::DeviceChoice> microphones{{"default", "System default"}};
  for (int i = 1; i < 8; ++i) microphones.push_back({"source-" + std::to_string(i), "Microphone " + std::to_string(i)});
  std::optional<std::string> microphone = "source-3";
  for (auto _ : state) {
    gui.frame([&] {
      picker_bar();
      in_popup([&] { kr::studio::microphone_menu(kr::ui::menu_colours(), microphones, microphone); });
    });
  }
}
BENCHMARK(BM_PickerFrameMicrophoneMenuOpen8Microphones)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

#include "ui/imgui_context.hpp"

#include <imgui.h>

namespace kr::ui {

ImGuiContextOwner::ImGuiContextOwner(ImFontAtlas* shared_fonts)
    : previous_(ImGui::GetCurrentContext()) {
  context_ = ImGui::CreateContext(shared_fonts);
  ImGui::SetCurrentContext(context_);
  // The program keeps its own settings; the toolkit's imgui.ini and log file
  // would appear in whatever folder the program was started from.
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
}

ImGuiContextOwner::~ImGuiContextOwner() {
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous_ == context_ ? nullptr : previous_);
}

void ImGuiContextOwner::make_current() const { ImGui::SetCurrentContext(context_); }

}  // namespace kr::ui

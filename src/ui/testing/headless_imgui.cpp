#include "ui/testing/headless_imgui.hpp"

#include <cstdint>

namespace kr::ui::testing {

HeadlessImGui::HeadlessImGui(ImVec2 display_size, float delta_time) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_size;
  io.DeltaTime = delta_time;
  // The program's OpenGL renderer honours the draw commands' vertex offsets,
  // so a window may hold more than 65,536 vertices (the timeline of an hour's
  // project does); the headless frames say the same of themselves.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
}

void HeadlessImGui::begin_frame() {
  owner_.make_current();
  ImGui::NewFrame();
}

ImDrawData* HeadlessImGui::end_frame() {
  ImGui::Render();
  return ImGui::GetDrawData();
}

void HeadlessImGui::begin_test_window() {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("test", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground);
}

}  // namespace kr::ui::testing

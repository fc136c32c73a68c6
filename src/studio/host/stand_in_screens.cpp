#include "studio/host/stand_in_screens.hpp"

#include <algorithm>

#include <imgui.h>

#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr ImGuiWindowFlags kScreenFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                          ImGuiWindowFlags_NoBackground;

// A borderless window over the whole drawing area, without a background of
// its own (the clear colour or the painted bar shows).
template <class Body>
void screen_window(const char* id, Body&& body) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  if (ImGui::Begin(id, nullptr, kScreenFlags)) body();
  ImGui::End();
}

// The whole drawing area as a rectangle in points.
app::PointRect whole_window() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  return {0, 0, viewport->Size.x, viewport->Size.y};
}

// Puts the cursor where a row of `height` sits centred in `area`.
void vertically_centred(float height, const app::PointRect& area) {
  const float top = area.y + (area.height - height) / 2;
  if (top > ImGui::GetCursorPosY()) ImGui::SetCursorPosY(top);
}

void vertically_centred(float height) { vertically_centred(height, whole_window()); }

bool stand_in_loading(app::App&, app::Frame&, const app::LoadingView& view) {
  bool cancel = false;
  screen_window("##loading", [&] {
    vertically_centred(ImGui::GetTextLineHeightWithSpacing() * 3);
    ImGui::TextUnformatted(view.spinner_text.c_str());
    if (view.show_card) ImGui::ProgressBar(static_cast<float>(view.fraction), ImVec2(320, 0));
    if (ImGui::Button("Cancel")) cancel = true;
  });
  return cancel;
}

app::NewProjectAnswer stand_in_new_project(app::App&, app::Frame&) {
  app::NewProjectAnswer answer = app::new_project_answer::None{};
  screen_window("##new-project", [&] {
    ImGui::TextUnformatted("New project from a video");
    if (ImGui::Button("Choose a Video\u2026")) answer = app::new_project_answer::Choose{};
    ImGui::SameLine();
    if (ImGui::Button("Back")) answer = app::new_project_answer::Back{};
  });
  return answer;
}

bool stand_in_error_dialog(app::App&, app::Frame&, const std::string& message) {
  bool dismissed = false;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(280, 0), ImVec2(560, viewport->Size.y));
  if (ImGui::Begin("Error", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize)) {
    ui::text_wrapped_at_spaces(message, 520 - ImGui::GetCursorPosX());
    if (ImGui::Button("OK")) dismissed = true;
  }
  ImGui::End();
  return dismissed;
}

}  // namespace

void install_stand_in_screens(app::FrameHooks& hooks) {
  if (!hooks.draw_loading) hooks.draw_loading = stand_in_loading;
  if (!hooks.draw_new_project) hooks.draw_new_project = stand_in_new_project;
  if (!hooks.draw_error_dialog) hooks.draw_error_dialog = stand_in_error_dialog;
}

}  // namespace kr::studio

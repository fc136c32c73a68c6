#include "studio/host/stand_in_screens.hpp"

#include <algorithm>

#include <SDL_scancode.h>
#include <imgui.h>

#include "app/editor/editor_playback.hpp"
#include "app/editor/editor_state.hpp"
#include "app/timeline/panel_frame.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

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

// The keyboard zoom of the timeline: Ctrl with = or - (the toolkit's SDL
// back end keeps keys by scancode).
void stand_in_timeline_keys(app::EditorState& editor) {
  if (!ImGui::GetIO().KeyCtrl) return;
  if (ImGui::IsKeyPressed(SDL_SCANCODE_EQUALS, false)) app::zoom_timeline_in(editor.timeline);
  if (ImGui::IsKeyPressed(SDL_SCANCODE_MINUS, false)) app::zoom_timeline_out(editor.timeline);
}

bool stand_in_editor(app::App&, app::Frame&, app::EditorState& editor) {
  bool leave = false;
  screen_window("##editor", [&] {
    ImGui::TextUnformatted(editor.session.package.path.filename().string().c_str());
    ImGui::SameLine(ImGui::GetWindowWidth() - 140);
    if (ImGui::Button("Close Project")) leave = true;
    if (ImGui::Button(editor.playing ? "Pause" : "Play")) app::toggle_playback(editor);
    ImGui::SameLine();
    ImGui::TextDisabled("Playhead %.0f of %.0f ms, %s", editor.playhead_ms, editor.timeline_end_ms(),
                        editor.audio.stream ? "sound on" : "no sound");
    if (editor.notice) ImGui::TextDisabled("%s", editor.notice->text.c_str());
    stand_in_timeline_keys(editor);
    // The timeline fills the lower part of the window, as in the editor.
    const float top = std::max(ImGui::GetCursorPosY(), ImGui::GetWindowHeight() * 0.55f);
    // The canvas fills the space above it.
    const ImVec2 canvas_at = ImGui::GetCursorScreenPos();
    const float canvas_height = ImGui::GetWindowPos().y + top - canvas_at.y - 8;
    if (canvas_height > 0) {
      editor_canvas(editor, {canvas_at.x, canvas_at.y, ImGui::GetContentRegionAvail().x, canvas_height});
    }
    ImGui::SetCursorPosY(top);
    if (ImGui::BeginChild("##timeline", ImVec2(0, 0), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
  });
  return leave;
}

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
    ImGui::PushTextWrapPos(520);
    ImGui::TextUnformatted(message.c_str());
    ImGui::PopTextWrapPos();
    if (ImGui::Button("OK")) dismissed = true;
  }
  ImGui::End();
  return dismissed;
}

}  // namespace

void install_stand_in_screens(app::FrameHooks& hooks) {
  if (!hooks.draw_editor) hooks.draw_editor = stand_in_editor;
  if (!hooks.draw_loading) hooks.draw_loading = stand_in_loading;
  if (!hooks.draw_new_project) hooks.draw_new_project = stand_in_new_project;
  if (!hooks.draw_error_dialog) hooks.draw_error_dialog = stand_in_error_dialog;
}

}  // namespace kr::studio

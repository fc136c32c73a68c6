#include "studio/trash_dialogs.hpp"

#include <imgui.h>

#include "app/editor/editor_state.hpp"
#include "studio/shell_paint.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr float kBodyWidth = 380;

void wrapped_message(const std::string& message) {
  ImGui::Dummy({kBodyWidth, 0});
  ui::text_wrapped_at_spaces(message, kBodyWidth);
  vertical_space(10);
}

// A centred dialog window with a title, drawn by `body` this frame.
template <class Body>
void dialog_window(std::string_view title, Body&& body) {
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(screen->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
  const std::string name(title);
  if (ImGui::Begin(name.c_str(), nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoSavedSettings)) {
    if (ImGui::IsWindowAppearing()) ImGui::SetWindowFocus();
    body();
  }
  ImGui::End();
}

}  // namespace

std::string trash_confirm_message(std::string_view project_name) {
  return "“" + std::string(project_name) +
         "” and its recording will be moved to the Trash. You can put it back from the Trash in your file manager.";
}

std::string keep_recording_message(std::string_view project_name) {
  return "“" + std::string(project_name) + "” was just recorded. Keep it in your projects, or move it to the Trash?";
}

void editor_project_buttons(app::EditorState& editor, bool& back_to_projects, const std::function<void()>& rest) {
  if (ui::icon_button(ui::IconKind::Folder, 18, "Projects", palette_u32(ui::kAccent)).clicked) back_to_projects = true;
  ImGui::SameLine();
  const bool trash_clicked =
      ui::icon_button(ui::IconKind::Trash, 18, "Move project to Trash", palette_u32(ui::kError)).clicked;
  if (trash_clicked && !app::blocking_dialog_shown(editor)) editor.trash_requested = true;
  if (!rest) return;
  ImGui::SameLine();
  const float height = ImGui::GetItemRectSize().y;
  ImGui::BeginChild("##top-bar-rest", {0, height}, false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  rest();
  ImGui::EndChild();
}

void trash_confirm_body(std::string_view project_name, app::TrashConfirmAnswer& answer) {
  wrapped_message(trash_confirm_message(project_name));
  if (ui::primary_button("Move to Trash").clicked) answer.confirm = true;
  ImGui::SameLine();
  if (ui::secondary_button("Cancel").clicked) answer.cancel = true;
}

void keep_recording_body(std::string_view project_name, app::KeepRecordingAnswer& answer) {
  wrapped_message(keep_recording_message(project_name));
  if (ui::primary_button("Keep").clicked) answer.choice = app::KeepChoice::Keep;
  ImGui::SameLine();
  if (ui::secondary_button("Move to Trash").clicked) answer.choice = app::KeepChoice::MoveToTrash;
  ImGui::SameLine();
  if (ui::secondary_button("Cancel").clicked) answer.cancel = true;
}

app::KeepRecordingAnswer keep_dialog(app::App& app, app::Frame& frame, std::string_view project_name) {
  (void)app;
  (void)frame;
  app::KeepRecordingAnswer answer;
  dialog_window(app::kKeepRecordingTitle, [&] { keep_recording_body(project_name, answer); });
  answer.escape = escape_pressed();
  return answer;
}

app::TrashConfirmAnswer trash_dialog(app::App& app, app::Frame& frame, std::string_view project_name) {
  (void)app;
  (void)frame;
  app::TrashConfirmAnswer answer;
  dialog_window(app::kTrashConfirmTitle, [&] { trash_confirm_body(project_name, answer); });
  answer.escape = escape_pressed();
  return answer;
}

void refused_save_body(std::string_view project_name, app::RefusedSaveAnswer& answer) {
  wrapped_message(app::refused_save_message(project_name));
  if (ui::primary_button("Save over").clicked) answer.choice = app::RefusedSaveChoice::SaveOver;
  ImGui::SameLine();
  if (ui::secondary_button("Keep as a copy").clicked) answer.choice = app::RefusedSaveChoice::KeepCopy;
  ImGui::SameLine();
  if (ui::secondary_button("Discard").clicked) answer.choice = app::RefusedSaveChoice::Discard;
  ImGui::SameLine();
  if (ui::secondary_button("Cancel").clicked) answer.cancel = true;
}

app::RefusedSaveAnswer refused_save_dialog(app::App& app, app::Frame& frame, std::string_view project_name) {
  (void)app;
  (void)frame;
  app::RefusedSaveAnswer answer;
  dialog_window(app::kRefusedSaveTitle, [&] { refused_save_body(project_name, answer); });
  answer.escape = escape_pressed();
  return answer;
}

}  // namespace kr::studio

// The export panel in the editor's frame: the update, the share exchange
// and the modal window it is drawn in; and revealing the exported file.

#include <imgui.h>

#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "platform/file_manager.hpp"
#include "studio/export_panel.hpp"
#include "studio/shell_paint.hpp"
#include "app/editor/editor_state.hpp"
#include "app/frame/share_jobs.hpp"
#include "app/services/shell_open.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

namespace fs = std::filesystem;

namespace {

constexpr double kRunningRepaintSeconds = 0.1;
constexpr const char* kModalName = "Export##export-panel";

}  // namespace

void reveal_in_file_manager(const fs::path& video) {
  // The bus call may wait for a file manager to start: never on the GUI
  // thread.
  core::spawn_named("reveal-file", [video] {
    std::error_code error;
    fs::path absolute = fs::absolute(video, error);
    if (error) absolute = video;
    auto shown = platform::show_in_file_manager(absolute);
    if (shown) return;
    core::logger("kestrova::export")->info("Opening the folder instead: {}", shown.error().text());
    app::open_with_shell(absolute.parent_path().string());
  }).detach();
}

bool show_export_panel(app::EditorState& editor, const std::optional<PanelPreview>& preview,
                       const ExportPanelServices& services) {
  app::ExportPanelState& panel = editor.export_panel;
  const std::string& id = editor.session.package.project.id;
  if (panel.project_id != id) panel.project_id = id;
  if (app::update_export_panel(panel, escape_pressed())) ui::request_repaint_after(kRunningRepaintSeconds);
  app::exchange_export_share(editor);
  if (!app::export_panel_shown(panel)) return false;

  const bool busy_or_done = panel.job || !std::holds_alternative<app::ExportOutcomeNone>(panel.outcome);
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos({io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
  ImGui::SetNextWindowContentSize({440, 0});
  if (!ImGui::IsPopupOpen(kModalName)) ImGui::OpenPopup(kModalName);
  if (ImGui::BeginPopupModal(kModalName, nullptr,
                             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    // A click beside the window lands on the backdrop.
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const ImVec2 at = io.MousePos;
    const bool beside = at.x < min.x || at.y < min.y || at.x >= min.x + size.x || at.y >= min.y + size.y;
    const bool backdrop_click = ImGui::IsMouseClicked(0) && beside;
    export_result_panel(busy_or_done, editor, preview, services);
    if (backdrop_click && !busy_or_done) panel.open = false;
    if (!app::export_panel_shown(panel)) ImGui::CloseCurrentPopup();
    ui::repaint_until_fitted();
    ImGui::EndPopup();
  }
  return true;
}

}  // namespace kr::studio

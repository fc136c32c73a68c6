#include "studio/presets_menu.hpp"

#include <algorithm>
#include <system_error>

#include <imgui.h>

#include "core/log.hpp"
#include "core/utf8.hpp"
#include "project/preset/preset_edit.hpp"
#include "project/preset/preset_list.hpp"
#include "app/editor/editor_state.hpp"
#include "app/editor/editor_edit.hpp"
#include "studio/menu_parts.hpp"
#include "studio/shell_paint.hpp"
#include "app/services/shell_open.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::presets"); }

constexpr float kNamePoints = 14;

void open_dialog(app::EditorState& editor, app::PresetDialogKind kind, fs::path bundle, std::string name) {
  editor.preset_dialog = app::PresetDialog{kind, std::move(bundle), std::move(name), std::nullopt, false};
}

// What a row's clicks asked for.
enum class RowChoice { None, Apply, Rename, Delete };

RowChoice preset_row(std::size_t index, const std::string& name) {
  ImGui::PushID(static_cast<int>(index));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float right = origin.x + kPresetsMenuWidth;
  const float middle = origin.y + kPresetRowHeight * 0.5f;
  const auto area = [&](float centre_from_right) {
    const float centre = right - centre_from_right;
    return std::pair<ImVec2, ImVec2>{{centre - 11, middle - 11}, {centre + 11, middle + 11}};
  };
  const auto [delete_min, delete_max] = area(14);
  const auto [rename_min, rename_max] = area(40);

  // The icon areas go first so that they take the pointer from the row.
  const ui::Response remove = sense_area(ImGui::GetID("delete"), delete_min, delete_max);
  const ui::Response rename = sense_area(ImGui::GetID("rename"), rename_min, rename_max);
  const ui::Response row = ui::detail::sense_rect(ImGui::GetID("row"), {kPresetsMenuWidth, kPresetRowHeight});
  if (remove.hovered || rename.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const bool hovered = row.hovered || remove.hovered || rename.hovered;

  const ui::Palette palette = ui::current_palette();
  const auto colour = [&](std::size_t entry) { return ui::to_imgui_u32(palette[entry]); };
  ImDrawList* painter = ImGui::GetWindowDrawList();
  if (hovered) {
    painter->AddRectFilled(row.min, row.max, colour(ui::kSurface2), 4);
    const auto icon = [&](ImVec2 min, ImVec2 max, ui::IconKind kind, bool over) {
      const ImVec2 inset{min.x + 4, min.y + 4};
      ui::paint_icon(painter, inset, {inset.x + 14, inset.y + 14}, kind, colour(over ? ui::kText : ui::kMutedText));
      (void)max;
    };
    icon(rename_min, rename_max, ui::IconKind::Pencil, rename.hovered);
    icon(delete_min, delete_max, ui::IconKind::Trash, remove.hovered);
  }
  const float right_limit = hovered ? rename_min.x : right;
  const float wrap = std::max(right_limit - origin.x - 16, 20.0f);
  const std::string label = preset_row_label(name, wrap);
  const ImVec2 size = ui::text_size(label, kNamePoints, wrap);
  draw_text(painter, {origin.x + 8, middle - size.y * 0.5f}, kNamePoints, colour(ui::kText), label, wrap);
  ui::detail::attach_hover_text(rename, "Rename this preset");
  ui::detail::attach_hover_text(remove, "Delete this preset");
  ImGui::PopID();

  if (remove.clicked) return RowChoice::Delete;
  if (rename.clicked) return RowChoice::Rename;
  if (row.clicked) return RowChoice::Apply;
  return RowChoice::None;
}

}  // namespace

bool presets_menu(app::EditorState& editor, const PresetsMenuServices& services) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 2});
  ImGui::Dummy({kPresetsMenuWidth, 0});
  const std::optional<fs::path> folder = project::presets_dir();
  const std::vector<project::Preset> presets = folder ? project::list_presets(*folder) : std::vector<project::Preset>{};
  bool close = false;
  if (presets.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kMutedText));
    ImGui::TextUnformatted("No presets yet");
    ImGui::PopStyleColor();
  }
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const project::Preset& preset = presets[i];
    const std::string name = project::preset_name_from_path(preset);
    switch (preset_row(i, name)) {
      case RowChoice::Delete:
        open_dialog(editor, app::PresetDialogKind::Delete, preset.path, name);
        close = true;
        break;
      case RowChoice::Rename:
        open_dialog(editor, app::PresetDialogKind::Rename, preset.path, name);
        close = true;
        break;
      case RowChoice::Apply:
        apply_preset_to_editor(editor, preset);
        close = true;
        break;
      case RowChoice::None:
        break;
    }
  }
  ImGui::Separator();
  if (ImGui::MenuItem("Save preset as…")) {
    const auto now = services.now ? services.now() : std::chrono::system_clock::now();
    open_dialog(editor, app::PresetDialogKind::SaveAs, {}, proposed_preset_name(now));
    close = true;
  }
  if (ImGui::MenuItem("Open presets folder")) {
    if (folder) {
      std::error_code error;
      fs::create_directories(*folder, error);
      if (error) log()->warn("could not create the presets folder: {}", error.message());
      const std::string target = core::path_display(*folder);
      if (services.open_folder) {
        services.open_folder(target);
      } else {
        app::open_with_shell(target);
      }
    }
    close = true;
  }
  ImGui::PopStyleVar();
  if (close) ImGui::CloseCurrentPopup();
  return close;
}

void apply_preset_to_editor(app::EditorState& editor, const project::Preset& preset) {
  const std::string name = project::preset_name_from_path(preset);
  app::push_undo_step(editor);
  auto applied = project::apply_preset(editor.session.package.project.config, preset, editor.package_path());
  app::editor_after_edit(editor);
  std::string text = "Applied preset " + name;
  if (!applied) {
    text = "Could not apply preset " + name + ": " + core::project_error_display(applied.error());
  } else {
    for (const project::SkippedAsset& skipped : *applied) {
      log()->warn("applying preset {} did not copy {}: {}", name, skipped.name, skipped.reason);
    }
  }
  editor.notice = app::Notice{std::move(text), std::chrono::steady_clock::now()};
}

std::string proposed_preset_name(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
  return "Preset " + std::to_string(seconds < 0 ? 0 : seconds % 100000);
}

std::string preset_row_label(std::string_view name, float wrap_width) {
  if (text_line_count(kNamePoints, name, wrap_width) < 2) return std::string(name);
  std::string cut;
  std::size_t i = 0;
  for (std::size_t n = 0; n < kPresetNameCut && i < name.size(); ++n) core::append_utf8(cut, core::next_code_point(name, i));
  return cut + "…";
}

}  // namespace kr::studio

// The header region: the project buttons at the left, the project's name
// (or its rename field) in the middle and the top bar at the right; and the
// canvas region, which is the canvas alone.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "project/package/import.hpp"
#include "app/editor/chrome_rules.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/editor/editor_header.hpp"
#include "studio/editor/editor_top_bar.hpp"
#include "studio/editor/preview_picture.hpp"
#include "studio/shell_paint.hpp"
#include "studio/trash_dialogs.hpp"
#include "ui/text_edit.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {
namespace {

constexpr float kNamePoints = 15;
constexpr float kButtonRow = 32;

std::string package_suffix() { return "." + std::string(project::kPackageExtension); }

// Paints one line of `text` with its left edge at `left`, centred on `cy`.
void paint_line(std::string_view text, float left, float cy, std::size_t colour) {
  if (text.empty()) return;
  const ImVec2 size = ui::text_size(text, kNamePoints);
  paint_text(ImGui::GetWindowDrawList(), text, kNamePoints, palette_u32(colour), {left, cy - size.y / 2});
}

// The name, click to rename; returns the right edge of what it drew.
float project_name(app::EditorState& editor, ImVec2 centre) {
  const std::string& name = editor.session.package.project.name;
  const std::string suffix = package_suffix();
  const float name_width = name.empty() ? 0 : ui::text_width(name, kNamePoints);
  const float total = name_width + ui::text_width(suffix, kNamePoints);
  const float left = centre.x - total / 2;
  ImGui::SetCursorScreenPos({left - 8, centre.y - 14});
  const ui::Response r = ui::detail::sense_rect(ImGui::GetID("##project-name"), {total + 16, 28});
  if (r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, palette_u32(ui::kSurface2), 6);
    ui::detail::attach_hover_text(r, "Click to rename the project");
  }
  paint_line(name, left, centre.y, ui::kText);
  paint_line(suffix, left + name_width, centre.y, ui::kFaintText);
  if (editor.dirty) {
    ImGui::GetWindowDrawList()->AddCircleFilled({left + total + 10, centre.y}, 3, palette_u32(ui::kAccentLight));
  }
  if (r.clicked) header_rename_text(editor) = name;
  return std::max(r.max.x, left + total + 13);
}

// The rename field; returns the right edge of what it drew.
float rename_field(app::EditorState& editor, ImVec2 centre) {
  std::optional<std::string>& renaming = header_rename_text(editor);
  std::string& text = *renaming;
  const std::string suffix = package_suffix();
  const float suffix_width = ui::text_width(suffix, kNamePoints);
  const float width = app::rename_field_width(ui::text_width(text, kNamePoints));
  const float left = centre.x - (width + 4 + suffix_width) / 2;
  {
    const ui::ScopedFontSize size(kNamePoints);
    const float frame_height = ImGui::GetFrameHeight();
    ImGui::SetCursorScreenPos({left, centre.y - frame_height / 2});
    ImGui::SetNextItemWidth(width);
    // The field has the keyboard for as long as the rename lasts, from the
    // frame it opens on.
    const ImGuiID field = ImGui::GetID("##rename");
    if (ImGui::GetActiveID() != field) take_keyboard_now(field);
    ui::input_text("##rename", text, ImGuiInputTextFlags_AutoSelectAll);
  }
  paint_line(suffix, left + width + 4, centre.y, ui::kFaintText);
  if (escape_pressed()) {
    renaming.reset();
  } else if (enter_pressed()) {
    const std::string typed = std::move(text);
    renaming.reset();
    // The session reopens the moved recording on the compositor's GPU.
    const GuiContextReleased released;
    app::commit_project_rename(editor, typed);
  }
  return left + width + 4 + suffix_width;
}

}  // namespace

std::optional<std::string>& header_rename_text(const app::EditorState& editor) {
  const ImGuiID id = ui::memory_id("project_rename", editor.package_path().native());
  if (auto* text = ui::find_memory<std::optional<std::string>>(id)) return *text;
  return ui::store_memory(id, std::optional<std::string>());
}

void editor_header(app::App&, app::EditorState& editor, bool& leave, const app::PointRect& region) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 centre{region.x + region.width / 2, region.y + region.height / 2};
  // A click on the name opens the field in the same frame, so that the
  // field asks for the keyboard at once.
  float name_right = 0;
  if (!header_rename_text(editor)) name_right = project_name(editor, centre);
  if (header_rename_text(editor)) name_right = rename_field(editor, centre);
  const float row_top = centre.y - kButtonRow / 2;
  ImGui::SetCursorScreenPos({origin.x, row_top + (kButtonRow - 26) / 2});
  editor_project_buttons(editor, leave);
  ImGui::SetCursorScreenPos({origin.x, row_top});
  editor_top_bar(editor, kButtonRow, {}, name_right + 16);
}

}  // namespace kr::studio

#include "studio/chapters/chapter_list_row.hpp"

#include <string>

#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/sidebar/chapter_rules.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::studio {

namespace {

// The time button's padding beside its text, and the trash column's width:
// the 13-point icon button is 25 wide.
constexpr float kTimePadding = 4;
constexpr float kTrashWidth = 25;

// The title field of one row: the text being edited, kept in per-id memory
// so that the field keeps its identity, and whether the field had the focus
// in the last frame (while it has not, the text follows the stored title).
struct TitleEdit {
  std::string text;
  bool focused = false;
};

TitleEdit& title_edit(const std::string& stored) {
  const ImGuiID key = ui::detail::id_of("title-edit");
  TitleEdit* slot = ui::find_memory<TitleEdit>(key);
  if (slot == nullptr) slot = &ui::store_memory<TitleEdit>(key, TitleEdit{stored, false});
  if (!slot->focused) slot->text = stored;
  return *slot;
}

}  // namespace

void chapter_list_row(const ChapterRowContext& row) {
  const engine::ChapterMark& chapter = row.chapter;
  ImGui::PushID(chapter.id.c_str());
  if (!ImGui::BeginTable("row", 3, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::PopID();
    return;
  }
  // The fixed columns get their widths from the start: a width the table
  // measured would only come a frame later, and the first frame (the only
  // one while nothing else changes) would cut the time and the trash icon.
  const std::string time = engine::chapter_time_text(chapter.output_ms, row.timeline_end_ms);
  ImGui::TableSetupColumn("time", ImGuiTableColumnFlags_WidthFixed, ui::text_width(time, 13) + 2 * kTimePadding);
  ImGui::TableSetupColumn("title", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("trash", ImGuiTableColumnFlags_WidthFixed, kTrashWidth);
  ImGui::TableNextColumn();
  {
    const ui::ScopedFontSize size(13);
    ImGui::PushStyleColor(ImGuiCol_Text, row.selected ? row.accent_colour : row.muted_colour);
    ImGui::PushStyleColor(ImGuiCol_Button, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {kTimePadding, (36 - ImGui::GetFontSize()) * 0.5f});
    const bool clicked = ImGui::Button(time.c_str());
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    if (ImGui::IsItemHovered()) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      ImGui::SetTooltip("Go to this chapter");
    }
    if (clicked) *row.go_to_request = std::make_pair(chapter.id, chapter.output_ms);
  }
  ImGui::TableNextColumn();
  TitleEdit& edit = title_edit(chapter.title);
  const ui::Response field = ui::text_field(edit.text, "Chapter title");
  edit.focused = field.focused;
  if (field.focused) *row.title_has_focus = true;
  // Selected when the focus comes, so that another selection made while the
  // field keeps the focus stands.
  if (field.activated) row.editor->selected_chapter = chapter.id;
  if (field.changed) app::edit_chapter_title(*row.editor, chapter.id, edit.text);
  ImGui::TableNextColumn();
  // The 21-point button centred on the 36-point field.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 7.5f);
  if (ui::icon_button(ui::IconKind::Trash, 13, "Remove this chapter", ui::widget_colours().text).clicked) {
    *row.remove_request = chapter.id;
  }
  ImGui::EndTable();
  ImGui::PopID();
}

}  // namespace kr::studio

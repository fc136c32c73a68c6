#include "studio/sidebar/chapters_tab.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "engine/chapters.hpp"
#include "project/timeline/scene_lists.hpp"
#include "ui/text_edit.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/chapters/chapter_commands.hpp"
#include "app/sidebar/chapter_rules.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/chapters/chapter_list_row.hpp"
#include "studio/sidebar/inspector_rows.hpp"

namespace kr::studio {

namespace {

// The description text box, the copy button and the warnings.
void youtube_rows(app::EditorState& editor, const std::vector<engine::ChapterMark>& marks) {
  section_space(14);
  const engine::ChapterList list = engine::youtube_chapters(marks, editor.timeline_end_ms());
  {
    const ui::ScopedFontSize size(15, true);
    ImGui::TextUnformatted("YouTube");
  }
  section_space(4);
  {
    const ui::ScopedFontSize size(13);
    const float rows = static_cast<float>(app::chapter_text_rows(marks.size()));
    const float height = rows * ImGui::GetTextLineHeight() + ImGui::GetStyle().FramePadding.y * 2;
    // The text is made anew every frame; the box only shows and selects it.
    std::string text = list.text;
    ui::follow_program_text(ImGui::GetID("##youtube"), text);
    ImGui::InputTextMultiline("##youtube", text.data(), text.size() + 1, {-1, height}, ImGuiInputTextFlags_ReadOnly);
  }
  section_space(6);
  const ui::Response copy = ui::primary_button("Copy YouTube chapters");
  ui::detail::attach_hover_text(copy, "Paste them into the video's description on YouTube");
  if (copy.clicked) {
    ImGui::SetClipboardText(list.text.c_str());
    app::show_notice(editor, "Copied the chapters for YouTube");
  }
  for (const std::string& warning : list.warnings) {
    section_space(4);
    ui::hint_text(warning);
  }
}

}  // namespace

void chapters_tab(app::EditorState& editor) {
  ImGui::PushID("chapters-tab");
  ui::field_label("Chapters");
  ui::hint_text(
      "Chapters for a YouTube description. Each one stays with its moment of the recording when you cut, and the "
      "list uses the times of the edited video.");
  section_space(8);
  if (ui::secondary_button("Add chapter at playhead").clicked) app::add_chapter_at_time(editor, editor.playhead_ms);
  section_space(10);
  std::vector<engine::ChapterMark> marks;
  std::size_t stored = 0;
  if (!editor.session.package.project.scenes.empty()) {
    const project::Scene& scene = editor.session.package.project.scenes.front();
    marks = engine::chapters_on_timeline(scene, editor.session.segments);
    stored = project::read_scene_chapters(scene).size();
  }
  if (marks.empty()) {
    ui::hint_text(
        "No chapters yet. Add one here, double-click the row above the clips, or ask the agent to add chapters from "
        "the transcript.");
  }
  std::optional<std::pair<std::string, double>> go_to;
  std::optional<std::string> remove;
  bool title_has_focus = false;
  const ui::WidgetColours colours = ui::widget_colours();
  for (const engine::ChapterMark& mark : marks) {
    chapter_list_row(ChapterRowContext{mark, editor.timeline_end_ms(), editor.selected_chapter == mark.id,
                                       colours.muted_text, colours.accent, &go_to, &title_has_focus, &editor,
                                       &remove});
    section_space(2);
  }
  if (!title_has_focus) app::commit_chapter_title_edit(editor);
  if (go_to) app::jump_to_chapter(editor, go_to->first, go_to->second);
  if (remove) app::remove_chapter(editor, *remove);
  if (stored > marks.size()) ui::hint_text(app::hidden_chapters_line(stored - marks.size()));
  if (!marks.empty()) youtube_rows(editor, marks);
  ImGui::PopID();
}

}  // namespace kr::studio

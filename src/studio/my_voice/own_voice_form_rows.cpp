#include "studio/my_voice/own_voice_form_rows.hpp"

#include <string>

#include "app/editor/my_voice_form.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_check.hpp"

namespace kr::studio {

const std::string_view kSampleScript =
    "Hi, this is me recording a sample of my own voice. I'm reading at my normal pace, the way I would explain "
    "something to a friend. Today I'll walk you through a quick demo: first we open the project, then we trim the "
    "start, and export it in about two minutes. Does that sound simple? It is. Numbers like 3, 25 and 1,000 should "
    "sound natural too.";

void sample_script_text(ImU32 colour) {
  const float width = ImGui::GetContentRegionAvail().x;
  const ui::ScopedFontSize size(14);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // Wrapped by hand so that each line takes 20 points.
  ImFont* font = ImGui::GetFont();
  const float font_size = ImGui::GetFontSize();
  const char* text = kSampleScript.data();
  const char* end = text + kSampleScript.size();
  float y = start.y;
  ImDrawList* list = ImGui::GetWindowDrawList();
  while (text < end) {
    const char* line_end = font->CalcWordWrapPositionA(font_size / font->FontSize, text, end, width);
    if (line_end == text) ++line_end;
    list->AddText(font, font_size, {start.x, y + (20 - font_size) * 0.5f}, colour, text, line_end);
    y += 20;
    text = line_end;
    while (text < end && *text == ' ') ++text;
  }
  ImGui::Dummy({width, y - start.y});
}

ui::Response record_stop_button(bool recording, ImVec2 size) {
  return recording ? ui::secondary_button("Stop", size) : ui::primary_button("Record", size);
}

void recording_choice_row(std::vector<std::filesystem::path>& chosen, const std::filesystem::path& path,
                          std::string_view label) {
  bool ticked = app::recording_chosen(chosen, path);
  ui::Response r;
  {
    const ui::ScopedFontSize size(13);
    ImGui::PushID(path.native().c_str());
    r = ui::round_checkbox(ticked, label);
    ImGui::PopID();
  }
  ui::detail::attach_hover_text(r, label);
  if (r.changed) app::set_recording_chosen(chosen, path, ticked);
}

bool make_my_voice_button(bool allowed, bool recording, double chosen_ms, app::MyVoiceState& form) {
  ImGui::BeginDisabled(!allowed);
  const ui::Response r = ui::primary_button("Make my voice");
  ImGui::EndDisabled();
  if (!allowed) {
    if (auto reason = app::make_my_voice_blocker(recording, form.consent, chosen_ms)) {
      ui::detail::attach_hover_text(r, *reason);
    }
    return false;
  }
  return r.clicked && app::start_make_my_voice(form);
}

void take_row(const TakeRow& row) {
  const ui::WidgetColours c = ui::widget_colours();
  ImGui::PushID(row.sample->path.native().c_str());
  if (row.recorded_here && !row.recording) {
    if (ui::icon_button(ui::IconKind::Trash, 13, "Throw this recording away", c.text).clicked &&
        row.throw_away != nullptr) {
      *row.throw_away = *row.sample;
    }
    ImGui::SameLine();
  }
  {
    const ui::ScopedFontSize size(12.5f);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, c.muted_text);
    ImGui::TextUnformatted(app::take_length_text(row.sample->duration_ms).c_str());
    ImGui::PopStyleColor();
  }
  ImGui::SameLine(0, 6);
  ImGui::BeginGroup();
  recording_choice_row(*row.chosen, row.sample->path, row.label);
  ImGui::EndGroup();
  ImGui::PopID();
}

void form_action_row(bool recording, app::MyVoiceState& form, double chosen_ms) {
  const bool allowed = !recording && form.consent && chosen_ms >= app::kShortestVoiceMs;
  ImGui::BeginGroup();
  make_my_voice_button(allowed, recording, chosen_ms, form);
  ImGui::EndGroup();
  ImGui::SameLine();
  if (ui::secondary_button("Cancel").clicked) app::close_own_voice_form(form);
}

}  // namespace kr::studio

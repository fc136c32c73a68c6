#include "studio/sidebar/captions_panel.hpp"

#include <imgui.h>

#include "app/captions/captions_rules.hpp"
#include "app/captions/transcription_stage.hpp"
#include "app/captions/transcription_job.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/narration/transcription_rows.hpp"
#include "studio/sidebar/job_status_line.hpp"
#include "studio/sidebar/tab_rows.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

namespace {

project::CaptionsConfig& captions_of(app::EditorState& editor) {
  return editor.session.package.project.config.captions;
}

void result_line(const app::TranscriptionPanelState& state) {
  const std::optional<app::TranscriptionResultLine> line = app::transcription_result_line(state);
  if (!line) return;
  if (!line->failed) {
    ui::hint_text(line->text);
    return;
  }
  const ui::ScopedFontSize size(13);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_u32(ui::palette_colour(ui::kError)));
  ImGui::TextWrapped("%s", line->text.c_str());
  ImGui::PopStyleColor();
}

void transcript_section(app::EditorState& editor, bool has_captions) {
  app::TranscriptionPanelState& state = editor.transcription;
  const app::TranscriptionModelNote note = app::transcription_model_note(state.model);
  ui::hint_text(note.about);
  if (note.placement && !state.job) ui::hint_text(*note.placement);
  section_space(4);
  transcription_settings_rows(!state.job, state.model, state.language);
  section_space(8);
  if (state.job) {
    job_status_line(app::transcription_stage_text(state.progress), true);
    if (ui::secondary_button("Cancel").clicked) app::cancel_transcription(state);
    return;
  }
  if (ui::primary_button(has_captions ? "Re-generate transcript" : "Generate transcript").clicked) {
    app::generate_transcript(editor);
    if (state.job) return;
  }
  if (has_captions) ui::hint_text("Re-generating replaces the current transcript.");
  result_line(state);
}

// One labelled choice row of the style section.
template <std::size_t N, class Pick>
void style_choice(app::EditorState& editor, std::string_view label, std::string_view id, std::size_t selected,
                  const std::array<std::string_view, N>& labels, Pick&& pick) {
  ui::field_label(label);
  edit_choice(editor, id, selected, labels, [&](std::size_t index) { pick(captions_of(editor), index); });
}

void style_section(app::EditorState& editor, platform::Dialogs& dialogs) {
  // Every row shows the section's copy; an edit writes the project's own.
  const project::CaptionsConfig shown = captions_of(editor);
  const bool highlight = app::caption_style_choice(shown) == 1;
  style_choice(editor, "Style", "style", app::caption_style_choice(shown), app::kCaptionStyleLabels,
               app::pick_caption_style);
  edit_toggle(editor, "Show captions", "", shown.enableTranscript,
              [&](bool on) { captions_of(editor).enableTranscript = on; });
  edit_toggle(editor, "Sound labels", "Show labels such as [music].", shown.showSoundLabels,
              [&](bool on) { captions_of(editor).showSoundLabels = on; });
  live_slider(editor, "Caption size", shown.sizeRatio, app::kCaptionSizeMin, app::kCaptionSizeMax,
              app::kCaptionSizeMin, "", [&](double value) { captions_of(editor).sizeRatio = value; });
  style_choice(editor, "Font style", "font", app::caption_font_choice(shown), app::kCaptionFontLabels,
               app::pick_caption_font);
  if (!highlight) {
    style_choice(editor, "Color", "color", app::caption_color_choice(shown), app::kCaptionColorLabels,
                 app::pick_caption_color);
  } else {
    style_choice(editor, "Highlight", "highlight", app::highlight_color_choice(shown), app::kHighlightLabels,
                 app::pick_highlight_color);
    style_choice(editor, "Highlight as", "highlight-as", app::highlight_as_choice(shown), app::kHighlightAsLabels,
                 app::pick_highlight_as);
  }
  style_choice(editor, "Position", "position", app::caption_position_choice(shown), app::kCaptionPositionLabels,
               app::pick_caption_position);
  style_choice(editor, "Word reveal", "reveal", app::word_reveal_choice(shown), app::kWordRevealLabels,
               app::pick_word_reveal);
  if (app::line_growth_shown(shown)) {
    style_choice(editor, "Line growth", "growth", app::line_growth_choice(shown), app::kLineGrowthLabels,
                 app::pick_line_growth);
  }
  style_choice(editor, "Word animation", "animation", app::word_animation_choice(shown), app::kWordAnimationLabels,
               app::pick_word_animation);
  section_space(10);
  if (ui::secondary_button("Export captions (.srt / .vtt)\u2026").clicked) app::export_captions(editor, dialogs);
}

}  // namespace

void captions_panel(app::EditorState& editor, platform::Dialogs& dialogs) {
  ImGui::PushID("captions-panel");
  ui::field_label("Captions");
  const app::CaptionsView view = app::captions_view(editor);
  switch (view.offer) {
    case app::CaptionsOffer::Nothing:
      ui::hint_text("No microphone recorded. Record a voice-over to caption it.");
      break;
    case app::CaptionsOffer::NarrationOnly:
      ui::hint_text("The captions come from the narration script, so there is nothing to transcribe. Record a "
                    "voice-over or a microphone to transcribe it with Whisper.");
      if (view.has_captions) style_section(editor, dialogs);
      break;
    case app::CaptionsOffer::Transcribe:
      transcript_section(editor, view.has_captions);
      if (view.has_captions) {
        section_space(8);
        style_section(editor, dialogs);
      }
      break;
  }
  ImGui::PopID();
}

}  // namespace kr::studio

#include "studio/sidebar/my_voice_recorder_panel.hpp"

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/editor/my_voice_form.hpp"
#include "app/sidebar/my_voice_rules.hpp"
#include "recording/capture_targets.hpp"
#include "studio/my_voice/own_voice_form_rows.hpp"
#include "studio/shell_paint.hpp"
#include "studio/sidebar/device_menu_body.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/my_voice_panel.hpp"
#include "ui/icons.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"

namespace kr::studio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMicrophoneMenu = "my-voice-microphones";
constexpr float kLevelRowHeight = 42;

double seconds_of(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// A wrapped line at `points` in `colour`.
void coloured_line(std::string_view text, float points, ImU32 colour) {
  const ui::ScopedFontSize size(points);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ui::text_wrapped_at_spaces(text);
  ImGui::PopStyleColor();
}

// What one frame of the form reads, worked out before drawing.
struct RecorderFrame {
  app::EditorState& editor;
  app::MyVoiceState& form;
  bool busy = false;
  Clock::time_point now;
  app::TakeFlags flags;
  std::string microphone;
  double elapsed_ms = 0;
};

// The level of the take, else of the meter kept open on the wanted
// microphone, as the bars show it.
float current_level(app::EditorState& editor, Clock::time_point now) {
  app::MyVoiceState& form = editor.my_voice;
  if (form.take) return form.take->level ? form.take->level->load() : 0.0f;
  const std::string wanted =
      editor.chosen_microphone ? editor.chosen_microphone->id : std::string(audio::kDefaultMicrophoneId);
  app::keep_meter_open(form.meter, form.meter_keeper, wanted, seconds_of(now));
  return form.meter && form.meter->level ? form.meter->level->load() : 0.0f;
}

// Record or Stop, as the button was pressed.
void record_or_stop(RecorderFrame& f) {
  if (f.busy) return;
  if (f.form.take) {
    app::check_voice_sample(f.form);
    return;
  }
  app::start_sample_take(f.form, f.editor.chosen_microphone, f.microphone);
}

void level_row(RecorderFrame& f) {
  const ui::WidgetColours c = ui::widget_colours();
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float x0 = top.x;
  const float x1 = top.x + ImGui::GetContentRegionAvail().x;
  const float yc = top.y + kLevelRowHeight * 0.5f;
  const bool recording = f.form.take.has_value();
  float bars_from = x0 + 12;
  if (recording) {
    const double pulse = 0.55 + 0.45 * (0.5 + 0.5 * std::cos(2 * std::numbers::pi * f.elapsed_ms / 1000.0));
    painter->AddCircleFilled({x0 + 17, yc}, 5, ui::scaled_colour(palette_u32(ui::kError), static_cast<float>(pulse)));
    const auto whole = static_cast<long long>(f.elapsed_ms / 1000);
    const std::string clock = fmt::format("{}:{:02}", whole / 60, whole % 60);
    paint_text(painter, clock, 12.5f, c.text, {x0 + 27, yc - 12.5f * 0.6f});
    bars_from += 58;
  }
  const float bars_to = x1 - 100;
  const float step = (bars_to - bars_from) / static_cast<float>(app::kLevelBarCount);
  const float width = std::max(0.6f * step, 2.0f);
  const auto values = app::level_bar_values(f.form.level_history);
  const ImU32 loud = f.flags.too_loud ? palette_u32(ui::kError) : palette_u32(ui::kSuccess);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float cx = bars_from + (static_cast<float>(i) + 0.5f) * step;
    const float height = std::max(20.0f * values[i], width);
    const ImU32 colour = values[i] > 0.05f ? loud : c.surface4;
    painter->AddRectFilled({cx - width * 0.5f, yc - height * 0.5f}, {cx + width * 0.5f, yc + height * 0.5f}, colour,
                           width * 0.5f);
  }
  ImGui::SetCursorScreenPos({x1 - 88, yc - 16});
  const ui::Response button = record_stop_button(recording, {84, 32});
  if (button.clicked) record_or_stop(f);
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy({x1 - x0, kLevelRowHeight});
}

void status_lines(const RecorderFrame& f) {
  const app::RecorderLine line = app::recorder_status_line(f.flags, f.form.take.has_value(), f.microphone);
  coloured_line(line.text, 12.5f, line.error ? palette_u32(ui::kError) : palette_u32(ui::kMutedText));
  if (f.form.message) coloured_line(*f.form.message, 12.5f, palette_u32(ui::kError));
}

// "Choose recordings": the rows, a thrown-away take removed after them.
void recordings_step(RecorderFrame& f, const std::vector<app::RecordingEntry>& entries) {
  section_space(10);
  ui::numbered_step_row(2, "Choose recordings");
  if (entries.empty()) {
    ui::hint_text(
        "Your recordings show here: about 20 seconds of your voice sounds best, 10 seconds is the least. You can also "
        "drop audio files of your voice on the window.");
    return;
  }
  std::optional<app::VoiceSample> thrown;
  for (const app::RecordingEntry& entry : entries) {
    const app::VoiceSample shown{entry.path, std::nullopt, entry.duration_ms, false, false};
    TakeRow row;
    row.recorded_here = entry.can_throw_away;
    row.recording = f.form.take.has_value();
    row.throw_away = &thrown;
    row.sample = &shown;
    row.chosen = &f.form.chosen;
    row.label = entry.label;
    take_row(row);
  }
  if (thrown) app::throw_away_recording(f.form, thrown->path);
}

void total_bar(double total) {
  section_space(4);
  const ImU32 fill = total < app::kShortestVoiceMs ? palette_u32(ui::kFaintText) : palette_u32(ui::kAccent);
  ui::progress_bar_row(static_cast<float>(std::min(total / (2 * app::kShortestVoiceMs), 1.0)), fill);
  ui::hint_text(app::chosen_total_hint(total));
}

void name_step(app::MyVoiceState& form) {
  section_space(10);
  ui::numbered_step_row(3, "Name it and confirm");
  coloured_line("Name", 13, palette_u32(ui::kMutedText));
  ImGui::PushID("name");
  ui::text_field(form.name_text, "My voice");
  ImGui::PopID();
  library::truncate_to_40_chars(form.name_text);
  section_space(6);
  const ui::Response consent = ui::round_checkbox(form.consent, "This is my own voice");
  ui::detail::attach_hover_text(consent,
                                "This is my own voice. I will only use it for my own narration, not to imitate anyone "
                                "else.");
  ui::hint_text(
      "Your voice is kept on this computer and read by Chatterbox Turbo; it is never uploaded. Don't use it to "
      "imitate anyone else.");
  section_space(8);
}

}  // namespace

void framed_box(const FramedBox& box, const std::function<void()>& body) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  // A splitter of its own, so that the body may split the list again.
  ImDrawListSplitter splitter;
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float kept_work = window->WorkRect.Max.x;
  const float kept_content = window->ContentRegionRect.Max.x;
  window->WorkRect.Max.x = top.x + width - box.margin;
  window->ContentRegionRect.Max.x = top.x + width - box.margin;
  ImGui::SetCursorScreenPos({top.x + box.margin, top.y + box.margin});
  ImGui::BeginGroup();
  body();
  ImGui::EndGroup();
  window->WorkRect.Max.x = kept_work;
  window->ContentRegionRect.Max.x = kept_content;
  const float bottom = ImGui::GetItemRectMax().y + box.margin;
  splitter.SetCurrentChannel(list, 0);
  list->AddRectFilled(top, {top.x + width, bottom}, box.fill, box.radius);
  list->AddRect(top, {top.x + width, bottom}, box.border, box.radius, 0, 1);
  splitter.Merge(list);
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy({width, bottom - top.y});
}

void microphone_chooser(app::EditorState& editor, bool enabled, std::string_view shown_name) {
  const ui::WidgetColours c = ui::widget_colours();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::BeginDisabled(!enabled);
  const ui::Response r = ui::detail::sense_rect(ImGui::GetID("microphone"), {width, 32});
  ImGui::EndDisabled();
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImU32 ink = enabled ? c.text : c.faint_text;
  painter->AddRectFilled(r.min, r.max, r.hovered && enabled ? c.surface3 : c.surface2, 2);
  painter->AddRect(r.min, r.max, c.surface4, 2, 0, 1);
  const float yc = (r.min.y + r.max.y) * 0.5f;
  ui::paint_icon(painter, {r.min.x + 10, yc - 8}, {r.min.x + 26, yc + 8}, ui::IconKind::Microphone, ink);
  ui::paint_icon(painter, {r.max.x - 24, yc - 7}, {r.max.x - 10, yc + 7}, ui::IconKind::ChevronDown, ink);
  const std::string cut = ui::cut_to_width(shown_name, 13, width - 72);
  paint_text(painter, cut, 13, ink, {r.min.x + 34, yc - 13 * 0.6f});
  ui::detail::attach_hover_text(r, "Microphone: " + std::string(shown_name));
  if (r.clicked && enabled) {
    editor.microphones = recording::list_microphones();
    ImGui::OpenPopup(kMicrophoneMenu);
  }
  ImGui::SetNextWindowPos({r.min.x, r.max.y + 2});
  if (ImGui::BeginPopup(kMicrophoneMenu)) {
    device_menu_body({c.surface4, c.surface4}, width, editor);
    ImGui::EndPopup();
  }
}

void my_voice_recorder_panel(app::EditorState& editor, bool busy) {
  app::MyVoiceState& form = editor.my_voice;
  RecorderFrame f{editor, form, busy, Clock::now()};
  form.drawn_at = f.now;
  if (app::sample_take_due(form, f.now)) app::check_voice_sample(form);
  app::sample_recorder_level(form, app::meter_bar_level(current_level(editor, f.now)), f.now);
  if (form.take) {
    f.flags = app::take_flags(*form.take, f.now);
    f.elapsed_ms = std::chrono::duration<double, std::milli>(f.now - form.take->started_at).count();
  }
  f.microphone = app::recorder_microphone_name(editor);
  const ui::WidgetColours c = ui::widget_colours();

  ImGui::PushID("my-voice-recorder");
  ui::numbered_step_row(1, "Read this aloud");
  framed_box({c.window_background, c.surface4, 10, 2}, [&] { sample_script_text(c.text); });
  section_space(10);
  microphone_chooser(editor, !form.take && !busy, f.microphone);
  section_space(8);
  level_row(f);
  section_space(6);
  status_lines(f);

  const std::vector<app::RecordingEntry> entries = app::recording_entries(editor);
  recordings_step(f, entries);
  const double total = app::chosen_total_ms(entries, form.chosen);
  total_bar(total);
  section_space(6);
  bool reduce_noise = !form.no_noise_reduction;
  const ui::Response noise = ui::round_checkbox(reduce_noise, "Reduce background noise");
  if (noise.changed) form.no_noise_reduction = !reduce_noise;
  ui::detail::attach_hover_text(noise,
                                "Takes hiss, hum and rumble out of the recordings before your voice is made from them");
  name_step(form);

  if (busy) {
    my_voice_status_line(editor);
    ImGui::PopID();
    return;
  }
  const bool recording = form.take.has_value();
  form_action_row(recording, form, total);
  if (form.making_error) coloured_line(*form.making_error, 13, palette_u32(ui::kError));
  if (auto missing = app::missing_steps_text(recording, total, form.consent)) ui::hint_text(*missing);
  ImGui::PopID();
}

void voice_recorder_box_body(app::EditorState& editor, const bool& busy) { my_voice_recorder_panel(editor, busy); }

}  // namespace kr::studio

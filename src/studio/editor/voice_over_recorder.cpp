#include "studio/editor/voice_over_recorder.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/voice_over/voice_over_takes.hpp"
#include "app/editor/voice_over_window.hpp"
#include "app/sidebar/my_voice_rules.hpp"
#include "recording/capture_targets.hpp"
#include "studio/editor/preview_menus.hpp"
#include "studio/shell_paint.hpp"
#include "ui/hit_area.hpp"
#include "ui/icons.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

using Clock = app::EditorClock;

constexpr const char* kMicrophoneMenu = "##voice-over-microphones";
constexpr float kTextPoints = 13;
constexpr float kBarSpan = 70;
constexpr float kBarStep = kBarSpan / static_cast<float>(app::kLevelBarCount);
constexpr float kBarMaxHeight = 22;

// The colours of one call, read from the palette in force at its start.
struct Colours {
  ImU32 fill;
  ImU32 border;
  ImU32 text;
  ImU32 muted;
  ImU32 red;
  ImU32 green;
};

Colours overlay_colours() {
  const ui::Palette palette = ui::current_palette();
  ui::Rgba8 fill = palette[ui::kWindowBackground];
  fill.a = palette.dark ? 0xD8 : 0xE6;
  return {ui::to_imgui_u32(fill),
          ui::overlay_fill(palette.dark ? 0x22 : 0x1E),
          ui::to_imgui_u32(palette[ui::kStrongText]),
          ui::to_imgui_u32(palette[ui::kMutedText]),
          ui::to_imgui_u32(palette[ui::kError]),
          ui::to_imgui_u32(palette[ui::kSuccess])};
}

double seconds_of(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

void hover_text(const ui::HitResponse& area, std::string_view text) {
  ui::Response response;
  response.id = area.id;
  response.min = area.min;
  response.max = area.max;
  response.hovered = area.hovered;
  ui::detail::attach_hover_text(response, text);
}

// One line at 13 points, left-aligned at `x` and centred on `cy`.
void line_at(ImDrawList* painter, std::string_view text, ImU32 colour, float x, float cy) {
  const float height = ui::text_size(text, kTextPoints).y;
  paint_text(painter, text, kTextPoints, colour, {x, cy - height * 0.5f});
}

// What one call draws from.
struct Frame {
  app::EditorState& editor;
  const app::PointRect& area;
  Colours colours;
  Clock::time_point now;
  bool recording = false;
  app::TakeFlags flags;
  double elapsed_ms = 0;
  std::string label;
  ImDrawList* painter = nullptr;
};

std::string microphone_label(Frame& f) {
  if (f.recording) return f.editor.voice_over_take->device_name;
  return app::recorder_microphone_name(f.editor);
}

// Whether `pointer` is over the row of controls of the bar `r`: from the
// microphone chooser to the close button, or Stop while recording.
bool over_controls(const app::PointRect& r, bool recording, ImVec2 pointer) {
  const float cy = r.y + r.height * 0.5f;
  const float right = r.x + r.width;
  const float left = recording ? right - 92 : r.x + 24 + 80;
  const float end = recording ? right - 12 : right - 8;
  return pointer.x >= left && pointer.x < end && pointer.y >= cy - 14 && pointer.y < cy + 14;
}

// The bar's rectangle after this frame's drag or double-click.
app::PointRect place_window(Frame& f) {
  const app::PointPos centre = app::voice_over_window_centre(f.area, app::voice_over_window_place(f.editor));
  const app::PointRect rect = app::voice_over_window_rect(centre);
  // A press on a control is the control's, even in the frame the pointer
  // arrives (the bar is made before its controls): the bar senses the
  // pointer over them only while it is being dragged.
  const ImGuiID id = ImGui::GetID("window");
  if (over_controls(rect, f.recording, ImGui::GetIO().MousePos) && ImGui::GetActiveID() != id) return rect;
  const ui::HitResponse window = ui::hit_area(id, {rect.x, rect.y}, {rect.x + rect.width, rect.y + rect.height});
  ui::request_grab_cursor_for(window);
  hover_text(window, "Drag to move \u00b7 double-click to put back");
  if (window.double_clicked) {
    app::set_voice_over_window_place(f.editor, std::nullopt, true);
    return rect;
  }
  if (window.dragging || window.drag_stopped) {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    const app::WindowFraction moved = app::dragged_voice_over_window(f.area, centre, delta.x, delta.y);
    app::set_voice_over_window_place(f.editor, moved, window.drag_stopped);
    return app::voice_over_window_rect(app::voice_over_window_centre(f.area, moved));
  }
  return rect;
}

void paint_frame(Frame& f, const app::PointRect& r) {
  const ImVec2 min{r.x, r.y};
  const ImVec2 max{r.x + r.width, r.y + r.height};
  f.painter->AddRectFilled(min, max, f.colours.fill, 10);
  f.painter->AddRect({min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f}, f.colours.border, 10, 0, 1);
  const float cy = r.y + r.height * 0.5f;
  for (const float x : {r.x + 10, r.x + 14}) {
    for (const float dy : {-5.0f, 0.0f, 5.0f}) f.painter->AddCircleFilled({x, cy + dy}, 1.2f, f.colours.muted);
  }
}

// The dot and the elapsed time; gives where the bars start.
float paint_take_clock(Frame& f, float x0, float cy) {
  if (!f.recording) return x0;
  const float strength = app::record_dot_strength(f.elapsed_ms / 1000.0);
  f.painter->AddCircleFilled({x0 + 6, cy}, 6, ui::scaled_colour(f.colours.red, strength));
  line_at(f.painter, app::take_elapsed_text(f.elapsed_ms), f.colours.text, x0 + 20, cy);
  return x0 + 68;
}

void paint_meter(Frame& f, float x0, float cy) {
  const auto values = app::level_bar_values(f.editor.meter_history);
  const float width = std::max(0.6f * kBarStep, 2.0f);
  const ImU32 faint = ui::overlay_fill(60);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = std::clamp(values[i], 0.0f, 1.0f);
    const float cx = x0 + (static_cast<float>(i) + 0.5f) * kBarStep;
    const float height = std::max(kBarMaxHeight * v, 3.0f);
    const ImU32 colour = v > 0.05f ? (f.flags.too_loud ? f.colours.red : f.colours.green) : faint;
    f.painter->AddRectFilled({cx - width * 0.5f, cy - height * 0.5f}, {cx + width * 0.5f, cy + height * 0.5f}, colour,
                             1);
  }
}

// The microphone chooser between the meter and Record.
void microphone_chooser(Frame& f, ImVec2 min, ImVec2 max) {
  const ui::HitResponse chooser = ui::hit_area(ImGui::GetID("microphone"), min, max);
  hover_text(chooser, "Microphone");
  const bool menu_open = ImGui::IsPopupOpen(kMicrophoneMenu);
  if (chooser.hovered || menu_open) f.painter->AddRectFilled(min, max, ui::overlay_fill(36), 2);
  const float cy = (min.y + max.y) * 0.5f;
  const float width = max.x - min.x;
  line_at(f.painter, ui::cut_to_width(f.label, kTextPoints, std::max(width - 34, 0.0f)), f.colours.text, min.x + 8, cy);
  ImVec2 chevron_min;
  ImVec2 chevron_max;
  ui::icon_square({max.x - 14, cy + 1}, 10, chevron_min, chevron_max);
  ui::paint_icon(f.painter, chevron_min, chevron_max, ui::IconKind::ChevronDown, f.colours.muted);
  if (chooser.clicked) {
    // Listed again, so that a microphone plugged in since shows.
    // A click while the menu is open only closes it: the open menu keeps
    // the pointer from the area, and the toolkit closes it on the press.
    f.editor.microphones = recording::list_microphones();
    ImGui::OpenPopup(kMicrophoneMenu);
  }
  ImGui::SetNextWindowPos({min.x, max.y + 2}, ImGuiCond_Appearing);
  ImGui::PushStyleColor(ImGuiCol_PopupBg, f.colours.fill);
  ImGui::PushStyleColor(ImGuiCol_Border, f.colours.border);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {6, 6});
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 10);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1);
  const bool open = ImGui::BeginPopup(kMicrophoneMenu);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  if (open) {
    voice_over_microphone_menu(ui::menu_colours(), width, f.editor);
    ImGui::EndPopup();
  }
}

void status_line(Frame& f, ImVec2 min, ImVec2 max) {
  std::string text = f.label;
  ImU32 colour = f.colours.text;
  if (f.flags.too_loud) {
    text = "Too loud: lower the input volume";
    colour = f.colours.red;
  } else if (f.flags.silent) {
    text = "No sound from " + f.label;
    colour = f.colours.red;
  }
  line_at(f.painter, ui::cut_to_width(text, kTextPoints, std::max(max.x - min.x, 0.0f)), colour, min.x,
          (min.y + max.y) * 0.5f);
}

void main_button(Frame& f, float left, float cy) {
  const ImVec2 min{left, cy - 14};
  const ImVec2 max{left + 80, cy + 14};
  const ui::HitResponse button = ui::hit_area(ImGui::GetID("main"), min, max);
  hover_text(button, f.recording ? "Stop and keep the take (Space)" : "Record from the playhead (R)");
  f.painter->AddRectFilled(min, max, ui::overlay_fill(button.hovered ? 48 : 28), 2);
  ImVec2 icon_min;
  ImVec2 icon_max;
  ui::icon_square({left + 17, cy}, 16, icon_min, icon_max);
  ui::paint_icon(f.painter, icon_min, icon_max, f.recording ? ui::IconKind::Stop : ui::IconKind::Record, f.colours.red);
  line_at(f.painter, f.recording ? "Stop" : "Record", f.colours.text, left + 31, cy);
  if (!button.clicked) return;
  if (f.recording) {
    app::add_voice_over_take(f.editor);
  } else {
    app::start_voice_over_recording(f.editor);
  }
}

void close_button(Frame& f, float right, float cy) {
  const ImVec2 min{right - 36, cy - 14};
  const ImVec2 max{right - 8, cy + 14};
  const ui::HitResponse button = ui::hit_area(ImGui::GetID("close"), min, max);
  hover_text(button, "Close (Esc)");
  if (button.hovered) f.painter->AddRectFilled(min, max, ui::overlay_fill(36), 2);
  ui::paint_icon(f.painter, {min.x + 8, min.y + 8}, {max.x - 8, max.y - 8}, ui::IconKind::Close, f.colours.text);
  if (button.clicked) f.editor.voice_over_window_open = false;
}

app::TakeFlags flags_of(const Frame& f) {
  if (!f.recording) return {};
  return app::take_flags(*f.editor.voice_over_take, f.now);
}

}  // namespace

void voice_over_recorder_overlay(app::EditorState& editor, const app::PointRect& area) {
  Frame f{editor, area, overlay_colours(), Clock::now()};
  f.recording = editor.voice_over_take.has_value();
  f.painter = ImGui::GetWindowDrawList();
  app::keep_voice_over_meter(editor, seconds_of(f.now));
  f.label = microphone_label(f);
  app::sample_voice_over_meter(editor, f.now);
  if (f.recording) {
    f.elapsed_ms = std::max(std::chrono::duration<double, std::milli>(f.now - editor.voice_over_take->started_at).count(), 0.0);
    f.flags = flags_of(f);
  }

  ImGui::PushID("voice-over-recorder");
  const app::PointRect r = place_window(f);
  paint_frame(f, r);
  const float cy = r.y + r.height * 0.5f;
  const float right = r.x + r.width;
  const float x0 = paint_take_clock(f, r.x + 24, cy);
  paint_meter(f, x0, cy);
  const float main_left = f.recording ? right - 92 : right - 124;
  const ImVec2 middle_min{x0 + 80, cy - 14};
  const ImVec2 middle_max{main_left - 8, cy + 14};
  if (f.recording) {
    status_line(f, middle_min, middle_max);
  } else {
    microphone_chooser(f, middle_min, middle_max);
  }
  const bool was_recording = f.recording;
  main_button(f, main_left, cy);
  if (!was_recording) close_button(f, right, cy);
  ImGui::PopID();
  ui::request_repaint_after(0.05);
}

}  // namespace kr::studio

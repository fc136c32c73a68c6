// The main view region: the transport row (split and delete on the left,
// the play controls and times in the middle, the zoom slider on the right)
// over the timeline panel.

#include <imgui.h>

#include <string>

#include "platform/key_names.hpp"
#include "app/editor/chrome_rules.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/editor/timeline_commands.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/editor/transport_row.hpp"
#include "studio/shell_paint.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr float kMiddleWidth = 420;
constexpr float kMiddleSpacing = 18;
constexpr float kSliderWidth = 90;
constexpr float kPlaySize = 36;

// A muted label `points` high with its left edge at `left`, centred on
// `middle`; painted, so that the line's text baseline does not move it.
void muted_label(const std::string& text, float points, float left, float middle) {
  const ImVec2 size = ui::text_size(text, points);
  ImGui::SetCursorScreenPos({left, middle - size.y / 2});
  paint_text(ImGui::GetWindowDrawList(), text, points, palette_u32(ui::kMutedText), ImGui::GetCursorScreenPos());
  ImGui::Dummy(size);
}

bool jump_button(const char* glyph) {
  const ui::ScopedFontSize size(18);
  return ImGui::Button(glyph);
}

// The round play button, 36 × 36.
void play_button(app::EditorState& editor) {
  const ui::Response r = ui::detail::sense_rect(ui::detail::id_of("##play"), {kPlaySize, kPlaySize});
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const ImU32 colour = palette_u32(ui::kText);
  const ImVec2 centre{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddCircle(centre, 16, colour, 0, 1.5f);
  const bool playing = editor.playing;
  const float shift = playing ? 0.0f : 1.0f;  // the triangle looks centred a point right
  ui::paint_icon(painter, {centre.x - 6.5f + shift, centre.y - 6.5f}, {centre.x + 6.5f + shift, centre.y + 6.5f},
                 playing ? ui::IconKind::Pause : ui::IconKind::Play, colour);
  if (r.clicked) app::toggle_playback(editor);
}

// Centres the next item of height `height` on the row's middle.
void centre_next(float middle, float height) {
  ImGui::SetCursorScreenPos({ImGui::GetCursorScreenPos().x, middle - height / 2});
}

void left_group(app::EditorState& editor, float middle) {
  const ImU32 text = palette_u32(ui::kText);
  centre_next(middle, 28);
  if (ui::icon_button(ui::IconKind::Scissors, 20, "Split at playhead (S)", text).clicked)
    app::split_at_playhead(editor);
  ImGui::SameLine();
  centre_next(middle, 24);
  if (ui::icon_button(ui::IconKind::Trash, 16, platform::with_shortcut("Delete selection", platform::Shortcut::Delete), text).clicked &&
      app::delete_button_acts(editor)) {
    app::delete_selection(editor);
  }
}

void middle_group(app::EditorState& editor, float left, float middle) {
  const std::string now = app::transport_time_text(editor.playhead_ms);
  const std::string end = app::transport_time_text(editor.timeline_end_ms());
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  const ImVec2 glyph = ui::text_size("\xE2\x8F\xAE", 18);
  const ImVec2 jump{glyph.x + 2 * padding.x, glyph.y + 2 * padding.y};
  // The five items, 18 apart, centred in the group's width.
  const float width = ui::text_width(now, 15) + ui::text_width(end, 15) + kPlaySize + 2 * jump.x + 4 * kMiddleSpacing;
  float x = left + (kMiddleWidth - width) / 2;
  muted_label(now, 15, x, middle);
  x += ui::text_width(now, 15) + kMiddleSpacing;
  ImGui::SetCursorScreenPos({x, middle - jump.y / 2});
  if (jump_button("\xE2\x8F\xAE")) app::jump_playhead_to(editor, 0);
  x += jump.x + kMiddleSpacing;
  ImGui::SetCursorScreenPos({x, middle - kPlaySize / 2});
  play_button(editor);
  x += kPlaySize + kMiddleSpacing;
  ImGui::SetCursorScreenPos({x, middle - jump.y / 2});
  if (jump_button("\xE2\x8F\xAD")) app::jump_playhead_to(editor, editor.timeline_end_ms());
  x += jump.x + kMiddleSpacing;
  muted_label(end, 15, x, middle);
}

void right_group(app::EditorState& editor, float right, float middle) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float slider_height = ImGui::GetFrameHeight();
  float x = right - kSliderWidth;
  ImGui::SetCursorScreenPos({x, middle - slider_height / 2});
  ImGui::SetNextItemWidth(kSliderWidth);
  const float zoom_min = app::kTimelineZoomMin;
  const float zoom_max = app::kTimelineZoomMax;
  ui::rail_slider("##timeline-zoom", ImGuiDataType_Float, &editor.timeline.px_per_second, &zoom_min, &zoom_max,
                  ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
  const char* scale = "1\xC3\x97";
  x -= style.ItemSpacing.x + ImGui::CalcTextSize(scale).x;
  ImGui::SetCursorScreenPos({x, middle - ImGui::GetTextLineHeight() / 2});
  ImGui::PushStyleColor(ImGuiCol_Text, palette_u32(ui::kMutedText));
  ImGui::TextUnformatted(scale);
  ImGui::PopStyleColor();
  x -= style.ItemSpacing.x + 16 + 12;
  ImGui::SetCursorScreenPos({x, middle - 12});
  ui::icon_button(ui::IconKind::Waveform, 16, "Audio waveform", palette_u32(ui::kText));
}

}  // namespace

void transport_row(app::EditorState& editor) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float middle = origin.y + kTransportHeight / 2;
  left_group(editor, middle);
  middle_group(editor, origin.x + width / 2 - kMiddleWidth / 2, middle);
  right_group(editor, origin.x + width, middle);
  ImGui::SetCursorScreenPos({origin.x, origin.y + kTransportHeight});
  ImGui::Dummy({width, 0});
}

void editor_main_view(app::EditorState& editor, const app::PointRect&) {
  transport_row(editor);
  vertical_space(4);
  // When the lanes are taller than the area they scroll up and down under a
  // scroll bar that shows at rest (the wheel zooms the time, so the bar, or
  // the wheel with Alt or over the bar, is how a user finds the lanes below).
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, kTimelineScrollBarWidth);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, palette_u32(ui::kSurface1));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, palette_u32(ui::kFaintText));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, palette_u32(ui::kMutedText));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, palette_u32(ui::kAccent));
  const bool shown = ImGui::BeginChild("##timeline", ImVec2(0, 0), false, ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar();
  if (shown) editor_timeline_panel(editor);
  ImGui::EndChild();
}

}  // namespace kr::studio

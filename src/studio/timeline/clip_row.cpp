#include "studio/timeline/clip_row.hpp"

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/timeline/clip_row_rules.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/waveform.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/timeline/lane_box.hpp"
#include "ui/hit_area.hpp"
#include "ui/icons.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

// Offsets from the panel's top.
constexpr float kBoxTop = 58;
constexpr float kBoxBottom = 120;
constexpr float kDividerTop = 68;
constexpr float kDividerBottom = 110;
constexpr float kUpperLine = 74;
constexpr float kCardNameLine = 76;
constexpr float kLowerLine = 102;
constexpr float kBadgeTop = 62;
constexpr float kBadgeBottom = 78;
constexpr float kCutCentre = 38;
constexpr float kCutRadius = 11;
constexpr float kCutConnectorTop = 49;
// The box is drawn this far inside the segment's edges.
constexpr float kBoxInset = 1.5f;
// The palette entry of the text on the cut marker.
constexpr std::size_t kCutMarkerText = 12;
constexpr std::size_t kTitleCard = ui::kLabelHue1 + 5;

struct RowColours {
  ImU32 clip;
  ImU32 clip_selected;
  ImU32 card;
  ImU32 text;
  ImU32 muted;
  ImU32 background;
  ImU32 accent;
  ImU32 cut;
  ImU32 cut_text;
};

RowColours row_colours() {
  const ui::Palette& palette = ui::current_palette();
  const auto colour = [&](std::size_t entry) { return ui::to_imgui_u32(palette[entry]); };
  return {colour(ui::kSecondAccent), colour(ui::kSecondAccentLight), colour(kTitleCard),
          colour(ui::kText),         colour(ui::kMutedText),         colour(ui::kSurface1),
          colour(ui::kAccent),       colour(ui::kLabelHue1),         colour(kCutMarkerText)};
}

// Everything one frame's boxes are drawn with.
struct RowPaint {
  ImDrawList* painter;
  const TimelineRect& panel;
  RowColours colours;
};

void text_at(ImDrawList* painter, float points, ImVec2 at, bool centred, ImU32 colour, const std::string& text,
             const ImVec4& clip) {
  const ui::FontAtSize font = ui::font_at_size(points);
  const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, text.c_str());
  const float x = centred ? at.x - size.x / 2 : at.x;
  painter->AddText(font.font, font.size, {x, at.y - size.y / 2}, colour, text.c_str(), nullptr, 0, &clip);
}

// The box's visible part inset by 2 px: what its texts are clipped to.
ImVec4 text_clip(const app::ClipBox& box, float top) {
  return {box.vx0 + 2, top + kBoxTop + 2, box.vx1 - 2, top + kBoxBottom - 2};
}

void paint_card(const RowPaint& paint, const app::ClipBox& box, const engine::Segment& segment) {
  const float top = paint.panel.top;
  if (!box.card_texts) return;
  ImVec2 min, max;
  ui::icon_square({box.vx0 + 18, top + kCardNameLine}, 14, min, max);
  ui::paint_icon(paint.painter, min, max, ui::IconKind::Text, paint.colours.text);
  const ImVec4 clip = text_clip(box, top);
  text_at(paint.painter, 12, {box.vx0 + 32, top + kCardNameLine}, false, paint.colours.text, "Title card", clip);
  text_at(paint.painter, 14, {(box.vx0 + box.vx1) / 2, top + kLowerLine}, true, paint.colours.text,
          app::card_duration_text(segment.length_ms()), clip);
}

void paint_recording(const RowPaint& paint, const app::ClipBox& box, const std::vector<app::WaveformBar>& bars,
                     bool waveform_allowed, const engine::Segment& segment) {
  const float top = paint.panel.top;
  const ImU32 colour = box.selected ? paint.colours.clip_selected : paint.colours.clip;
  const ImU32 divider = ui::scaled_colour(colour, 0.18f);
  for (float x : app::clip_divider_xs(box, paint.panel.left, paint.panel.right)) {
    paint.painter->AddLine({x, top + kDividerTop}, {x, top + kDividerBottom}, divider, 1);
  }
  const ImU32 bar_colour = ui::scaled_colour(colour, 0.7f);
  for (const app::WaveformBar& bar : bars) {
    paint.painter->AddLine({bar.x, top + kLowerLine - bar.half_height}, {bar.x, top + kLowerLine + bar.half_height},
                           bar_colour, 1.5f);
  }
  if (!box.label) return;
  const float centre = (box.vx0 + box.vx1) / 2;
  const ImVec4 clip = text_clip(box, top);
  const std::string label = app::clip_label_text(segment);
  if (waveform_allowed) {
    text_at(paint.painter, 14, {centre, top + kUpperLine}, true, paint.colours.text, label, clip);
  } else {
    text_at(paint.painter, 12, {centre, top + kUpperLine}, true, paint.colours.muted, "Clip", clip);
    text_at(paint.painter, 15, {centre, top + kLowerLine}, true, paint.colours.text, label, clip);
  }
}

void paint_badges(const RowPaint& paint, const app::ClipBox& box) {
  const float top = paint.panel.top;
  if (box.transition) {
    const ImVec2 min{box.x0 + 4, top + kBadgeTop};
    const ImVec2 max{box.x0 + 24, top + kBadgeBottom};
    paint.painter->AddRectFilled(min, max, paint.colours.background, 2);
    paint.painter->AddRect(min, max, paint.colours.accent, 2, ImDrawFlags_None, 1);
    ui::paint_icon(paint.painter, {min.x + 2, min.y + 2}, {max.x - 2, max.y - 2}, ui::IconKind::TransitionCut,
                   paint.colours.accent);
  }
  if (box.cut_badge) {
    paint.painter->AddCircleFilled({box.x0, top + kCutCentre}, kCutRadius, paint.colours.cut);
    const ImVec4 clip{paint.panel.left, paint.panel.top, paint.panel.right, paint.panel.bottom};
    text_at(paint.painter, 12, {box.x0, top + kCutCentre}, true, paint.colours.cut_text, "\u2702", clip);
    paint.painter->AddLine({box.x0, top + kCutConnectorTop}, {box.x0, top + kBoxTop}, paint.colours.cut, 1);
  }
}

void paint_box(const RowPaint& paint, const app::ClipBox& box, const std::vector<app::WaveformBar>& bars,
               bool waveform_allowed, const engine::Segment& segment) {
  const float top = paint.panel.top;
  ImU32 colour = box.selected ? paint.colours.clip_selected : paint.colours.clip;
  if (box.card) colour = box.selected ? paint.colours.card : ui::scaled_colour(paint.colours.card, 0.8f);
  paint_lane_item_box(paint.painter, {box.x0 + kBoxInset, top + kBoxTop}, {box.x1 - kBoxInset, top + kBoxBottom},
                      colour, box.selected);
  if (box.card) {
    paint_card(paint, box, segment);
  } else {
    paint_recording(paint, box, bars, waveform_allowed, segment);
  }
  paint_badges(paint, box);
}

// The handles inside a recording clip's ends: a drag on one starts that
// edge's drag, from where the press was.
void clip_handles(const app::ClipBox& box, float top, float bottom, app::TimelineState& state,
                  app::EditorState& editor) {
  if (!box.handles) return;
  for (const bool start : {true, false}) {
    const float from = start ? box.x0 + kBoxInset : box.x1 - kBoxInset - app::kClipHandleWidthPx;
    const std::optional<ui::HitResponse> handle =
        paint_trim_handle(ImGui::GetWindowDrawList(), ImGui::GetID(start ? "start" : "end"), {from, top},
                          {from + app::kClipHandleWidthPx, bottom}, box.vx0, box.vx1, std::nullopt);
    if (!handle) continue;
    if (handle->drag_started) {
      app::begin_clip_edge_drag(state, editor, box.slice, start, ImGui::GetIO().MouseClickedPos[0].x);
    }
  }
}

// The box's clicks: returns the seek they ask for.
std::optional<double> clip_clicks(const app::ClipBox& box, float top, float bottom, const app::TimelineScale& scale,
                                  const app::TimelineAxis& axis, app::TimelineState& state,
                                  app::EditorState& editor) {
  const ui::HitResponse area = ui::hit_area(ImGui::GetID("box"), {box.vx0, top}, {box.vx1, bottom});
  clip_handles(box, top, bottom, state, editor);
  const double time = app::timeline_time_at_x(scale, axis, area.pointer.x);
  if (area.secondary_clicked) {
    app::select_clip_from_row(editor, box.slice, box.card, false);
    app::open_timeline_menu(state, {"clip", "", box.slice}, time);
  }
  if (area.clicked) {
    app::select_clip_from_row(editor, box.slice, box.card, true);
    return time;
  }
  if (area.dragging) return time;
  return std::nullopt;
}

}  // namespace

std::optional<double> clip_row(ImDrawList* painter, const TimelineRect& panel, const app::TimelineScale& scale,
                               const app::TimelineAxis& axis, app::TimelineState& state, app::EditorState& editor) {
  const app::ClipRowSound sound = app::clip_row_sound_of_frame(state, editor);
  if (sound.waveform_allowed) app::waveform_peaks(state.waveform_cache, editor.audio, sound.track);
  const bool waveform_shown = sound.waveform_allowed && state.waveform_cache.kind == sound.track;
  const RowPaint paint{painter, panel, row_colours()};
  const float top = panel.top + kBoxTop;
  const float bottom = std::min(panel.top + kBoxBottom, panel.bottom);
  std::optional<double> seek;
  ImGui::PushID("clip");
  for (const app::ClipBox& box : app::clip_row_boxes(editor, axis, scale, panel.left, panel.right)) {
    const engine::Segment& segment = editor.session.segments[box.segment];
    std::vector<app::WaveformBar> bars;
    if (waveform_shown && !box.card) {
      bars = app::clip_waveform_bars(box, editor.session.segments, axis, scale, state.waveform_cache, sound.gain);
    }
    paint_box(paint, box, bars, sound.waveform_allowed, segment);
    ImGui::PushID(static_cast<int>(box.slice));
    if (const auto time = clip_clicks(box, top, bottom, scale, axis, state, editor)) seek = time;
    ImGui::PopID();
  }
  ImGui::PopID();
  return seek;
}

}  // namespace kr::studio

#include "studio/timeline/zoom_mask_lanes.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include <imgui_internal.h>

#include "app/timeline/gestures.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/zoom_mask.hpp"
#include "app/timeline/zoom_mask_lanes.hpp"
#include "app/timeline/zoom_mask_menu_actions.hpp"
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

// The palette entries of the two kinds (label hues 2 to 5).
constexpr std::size_t kZoomEntry = ui::kLabelHue1 + 1;
constexpr std::size_t kZoomSelectedEntry = ui::kLabelHue1 + 2;
constexpr std::size_t kMaskEntry = ui::kLabelHue1 + 3;
constexpr std::size_t kMaskSelectedEntry = ui::kLabelHue1 + 4;

constexpr float kLabelPoints = 13;
constexpr float kLabelInset = 6;
constexpr float kIconSide = 12;
constexpr float kIconRoom = 16;
constexpr float kHandleWidth = 6;
constexpr float kHandleMinItemPx = 18;

struct LaneColours {
  ImU32 item = 0;
  ImU32 selected = 0;
  ImU32 accent = 0;
  ImU32 text = 0;
};

LaneColours lane_colours(bool is_mask) {
  const ui::Palette palette = ui::current_palette();
  const auto colour = [&](std::size_t entry) { return ui::to_imgui_u32(palette.colours[entry]); };
  return {colour(is_mask ? kMaskEntry : kZoomEntry), colour(is_mask ? kMaskSelectedEntry : kZoomSelectedEntry),
          colour(ui::kAccent), colour(ui::kText)};
}

void paint_text(ImDrawList* painter, ImVec2 at, ImU32 colour, const std::string& text, const ImVec4& clip) {
  const ui::FontAtSize font = ui::font_at_size(kLabelPoints);
  painter->AddText(font.font, font.size, at, colour, text.data(), text.data() + text.size(), 0, &clip);
}

// The label over the item's extent [left, right], clipped to the label area.
void paint_label(ImDrawList* painter, const app::ZoomMaskLaneItem& item, bool is_mask, float left, float right,
                 float centre_y, ImU32 colour) {
  if (right <= left) return;
  const ImVec4 clip{left, centre_y - kZoomMaskRowHeight / 2, right, centre_y + kZoomMaskRowHeight / 2};
  const float centre_x = (left + right) / 2;
  const float line = ui::font_at_size(kLabelPoints).size;
  if (is_mask) {
    const float width = ui::text_width(item.label, kLabelPoints);
    paint_text(painter, {centre_x - width / 2, centre_y - line / 2}, colour, item.label, clip);
    return;
  }
  const float full = ui::text_width(item.label, kLabelPoints);
  const float level = ui::text_width(item.level_label, kLabelPoints);
  const app::ZoomLabelFit fit = app::zoom_label_fit(full, level, right - left);
  if (fit == app::ZoomLabelFit::None) return;
  const bool with_icon = fit != app::ZoomLabelFit::LevelAlone;
  const std::string& text = fit == app::ZoomLabelFit::FullWithIcon ? item.label : item.level_label;
  const float width = fit == app::ZoomLabelFit::FullWithIcon ? full : level;
  const float block_left = centre_x - (width + (with_icon ? kIconRoom : 0)) / 2;
  if (with_icon) {
    ui::paint_icon(painter, {block_left, centre_y - kIconSide / 2}, {block_left + kIconSide, centre_y + kIconSide / 2},
                   ui::IconKind::ZoomIn, colour);
  }
  paint_text(painter, {block_left + (with_icon ? kIconRoom : 0), centre_y - line / 2}, colour, text, clip);
}

// Everything one frame's items share.
struct LaneContext {
  app::TimelineState& state;
  app::EditorState& editor;
  const LaneFrame& frame;
  float top = 0;
  bool is_mask = false;
  const std::vector<double>& snap_times;
  double recording_end_ms = 0;
  LaneColours colours;
};

void start_drag(const LaneContext& lane, const std::string& id, app::ZoomMaskGesture gesture) {
  app::select_zoom_or_mask(lane.editor, lane.is_mask, id);
  lane.state.range_drag = app::begin_zoom_mask_drag(lane.editor, lane.is_mask, id, gesture,
                                                    ImGui::GetIO().MouseClickedPos[0].x, lane.snap_times,
                                                    lane.recording_end_ms);
}

void item_input(const LaneContext& lane, const app::ZoomMaskLaneItem& item, const ui::HitResponse& hit) {
  ui::request_grab_cursor_for(hit);
  // Activation from the keyboard has no pointer and does nothing.
  if (!ImGui::IsMousePosValid()) return;
  if (hit.clicked) {
    app::select_zoom_or_mask(lane.editor, lane.is_mask, item.id);
    lane.frame.seek = lane.frame.time_at(hit.pointer.x);
  }
  if (hit.secondary_clicked) {
    app::select_zoom_or_mask(lane.editor, lane.is_mask, item.id);
    app::open_timeline_menu(lane.state,
                            {std::string(lane.is_mask ? app::kMaskItemMenu : app::kZoomItemMenu), item.id, std::nullopt},
                            lane.frame.time_at(hit.pointer.x));
  }
  if (hit.drag_started) start_drag(lane, item.id, {app::RangeDragMode::Move, false, 0});
}

void trim_handle(const LaneContext& lane, const app::ZoomMaskLaneItem& item, ImGuiID item_hit, bool start_edge,
                 float left, float right) {
  const ImGuiID id = ImHashStr(start_edge ? "start" : "end", 0, item_hit);
  const std::optional<ui::HitResponse> hit =
      paint_trim_handle(lane.frame.painter, id, {left, lane.top}, {right, lane.top + kZoomMaskRowHeight},
                        lane.frame.area.left, lane.frame.area.right, ui::scaled_colour(lane.colours.accent, 0.7f));
  if (hit && hit->drag_started && ImGui::IsMousePosValid()) {
    start_drag(lane, item.id, {app::RangeDragMode::Trim, start_edge, 0});
  }
}

void lane_item(const LaneContext& lane, const app::ZoomMaskLaneItem& item, const std::vector<app::AxisSpan>& spans,
               const std::optional<std::string>& selected_id) {
  const LaneFrame& frame = lane.frame;
  if (spans.empty()) return;
  const bool selected = selected_id == item.id;
  ImU32 base = selected ? lane.colours.selected : lane.colours.item;
  if (item.disabled) base = ui::scaled_colour(base, 0.45f);
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  for (const app::AxisSpan& span : spans) {
    const float x0 = frame.x_of_axis(span.start_ms) + 1.5f;
    const float x1 = frame.x_of_axis(span.end_ms) - 1.5f;
    left = std::min(left, x0);
    right = std::max(right, x1);
    // Boxes wholly outside the panel are not painted.
    if (x1 < frame.area.left || x0 > frame.area.right) continue;
    paint_lane_item_box(frame.painter, {x0, lane.top + 4}, {x1, lane.top + kZoomMaskRowHeight - 4}, base, selected);
  }
  paint_label(frame.painter, item, lane.is_mask, std::max(left + kLabelInset, frame.area.left),
              std::min(right - kLabelInset, frame.area.right), lane.top + kZoomMaskRowHeight / 2, lane.colours.text);

  const float hit_left = std::max(left, frame.area.left);
  const float hit_right = std::min(right, frame.area.right);
  if (hit_right <= hit_left) return;
  ImGui::PushID(lane.is_mask ? "mask" : "zoom");
  const ImGuiID hit_id = ImGui::GetID(item.id.data(), item.id.data() + item.id.size());
  ImGui::PopID();
  const ui::HitResponse hit = ui::hit_area(hit_id, {hit_left, lane.top}, {hit_right, lane.top + kZoomMaskRowHeight});
  item_input(lane, item, hit);
  if (right - left > kHandleMinItemPx) {
    trim_handle(lane, item, hit_id, true, left, left + kHandleWidth);
    trim_handle(lane, item, hit_id, false, right - kHandleWidth, right);
  }
}

}  // namespace

void zoom_mask_lanes_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top,
                        bool is_mask, const std::vector<double>& snap_times, double recording_end_ms) {
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return;
  const LaneContext lane{state, editor, frame, top, is_mask, snap_times, recording_end_ms, lane_colours(is_mask)};
  // The list is taken before any input: a click may change the selection or
  // the project, never the items drawn in this frame (the kept list is
  // replaced only by the next frame's call).
  const app::TimelineState::ZoomMaskRow& row = app::zoom_mask_items_of_frame(state, editor, frame.axis, is_mask);
  const std::optional<std::string> selected = is_mask ? editor.selected_mask : editor.selected_zoom;
  frame.painter->PushClipRect({frame.area.left, frame.area.top}, {frame.area.right, frame.area.bottom}, true);
  for (std::size_t n = 0; n < row.items.size(); ++n) lane_item(lane, row.items[n], row.spans[n], selected);
  frame.painter->PopClipRect();
}

}  // namespace kr::studio

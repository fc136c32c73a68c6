#include "studio/timeline/layer_lanes.hpp"

#include <algorithm>
#include <string>

#include <imgui_internal.h>

#include "app/layers/layer_drag.hpp"
#include "app/layers/layer_lanes.hpp"
#include "app/timeline/panel_frame.hpp"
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

constexpr float kLaneHeight = 40;
constexpr float kLanePitch = 44;
constexpr float kLabelMinWidth = 40;
constexpr float kLabelPoints = 12;
constexpr float kHandleWidth = 6;
constexpr float kHandleMinBoxPx = 18;
// The kinds' palette entries: label hues 6 and 7.
constexpr std::size_t kTitleEntry = ui::kLabelHue1 + 5;
constexpr std::size_t kMediaEntry = ui::kLabelHue1 + 6;

struct LayerColours {
  LaneBackground background;
  ImU32 text, accent, title, media;
};

LayerColours layer_colours() {
  const ui::Palette palette = ui::current_palette();
  const auto colour = [&](std::size_t entry) { return ui::to_imgui_u32(palette.colours[entry]); };
  return {lane_background(), colour(ui::kText), colour(ui::kAccent), colour(kTitleEntry), colour(kMediaEntry)};
}

struct LaneContext {
  app::TimelineState& state;
  app::EditorState& editor;
  const LaneFrame& frame;
  LayerColours colours;
};

ImGuiID salted(const char* word, const std::string& id) {
  ImGui::PushID(word);
  const ImGuiID salted_id = ImGui::GetID(id.data(), id.data() + id.size());
  ImGui::PopID();
  return salted_id;
}

void paint_label(const LaneContext& lane, const project::Clip& item, ImVec2 visible_min, ImVec2 visible_max) {
  const float centre_y = (visible_min.y + visible_max.y) / 2;
  ImDrawList* painter = lane.frame.painter;
  ui::paint_icon(painter, {visible_min.x + 7, centre_y - 7}, {visible_min.x + 21, centre_y + 7},
                 item.text ? ui::IconKind::Text : ui::IconKind::Image, lane.colours.text);
  const std::string label = app::layer_item_label(item, lane.editor.session.tracks.media);
  const ui::FontAtSize font = ui::font_at_size(kLabelPoints);
  const ImVec4 clip{visible_min.x + 2, visible_min.y + 2, visible_max.x - 2, visible_max.y - 2};
  painter->AddText(font.font, font.size, {visible_min.x + 28, centre_y - font.size / 2}, lane.colours.text,
                   label.data(), label.data() + label.size(), 0, &clip);
}

void trim_handle(const LaneContext& lane, const project::Clip& item, bool start_edge, float left, float right,
                 float top, float bottom) {
  const ImGuiID id = ImHashStr(start_edge ? "start" : "end", 0, salted("layer-trim", item.id));
  const std::optional<ui::HitResponse> hit =
      paint_trim_handle(lane.frame.painter, id, {left, top}, {right, bottom}, lane.frame.area.left,
                        lane.frame.area.right, ui::scaled_colour(lane.colours.accent, 0.7f));
  if (hit && hit->drag_started && ImGui::IsMousePosValid()) {
    app::select_layer_item(lane.editor, item.id);
    app::begin_layer_item_drag(lane.editor, item, start_edge ? app::LayerDragMode::TrimStart : app::LayerDragMode::TrimEnd,
                               0);
  }
}

void item_input(const LaneContext& lane, const project::Clip& item, double start_ms, const ui::HitResponse& hit) {
  ui::request_grab_cursor_for(hit);
  if (!ImGui::IsMousePosValid()) return;
  if (hit.clicked || hit.secondary_clicked || hit.drag_started) app::select_layer_item(lane.editor, item.id);
  if (hit.clicked) lane.frame.seek = lane.frame.time_at(hit.pointer.x);
  if (hit.secondary_clicked) {
    app::open_timeline_menu(lane.state, {"layer-item", item.id, std::nullopt}, lane.frame.time_at(hit.pointer.x));
  }
  if (hit.drag_started) {
    // The grab is where the press was, so the item does not jump by the
    // distance the pointer moved before the drag began.
    const double grab = lane.frame.time_at(ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left].x) - start_ms;
    app::begin_layer_item_drag(lane.editor, item, app::LayerDragMode::Move, grab);
  }
}

void lane_item(const LaneContext& lane, const project::Track& track, const project::Clip& item, float lane_top) {
  const LaneFrame& frame = lane.frame;
  const std::optional<app::LayerItemRange> range = app::layer_item_range(item, lane.editor.session.segments);
  if (!range) return;
  const float x_start = app::timeline_time_to_x(frame.scale, frame.axis, range->start_ms).first;
  const float x_end = app::timeline_time_to_x(frame.scale, frame.axis, range->end_ms).first;
  const ImVec2 min{x_start + 1.5f, lane_top + 3};
  const ImVec2 max{std::max(x_end - 1.5f, x_start + 4), lane_top + kLaneHeight - 3};
  const ImVec2 visible_min{std::max(min.x, frame.area.left), min.y};
  const ImVec2 visible_max{std::min(max.x, frame.area.right), max.y};
  if (visible_max.x - visible_min.x <= 0) return;
  ImU32 colour = item.text ? lane.colours.title : lane.colours.media;
  if (track.hidden) colour = ui::scaled_colour(colour, 0.4f);
  const bool selected = lane.editor.selected_layer_item == item.id;
  paint_lane_item_box(frame.painter, min, max, colour, selected, 2);
  if (visible_max.x - visible_min.x > kLabelMinWidth) paint_label(lane, item, visible_min, visible_max);
  const ui::HitResponse hit = ui::hit_area(salted("layer-clip", item.id), visible_min, visible_max);
  item_input(lane, item, range->start_ms, hit);
  if (max.x - min.x > kHandleMinBoxPx) {
    trim_handle(lane, item, true, min.x, min.x + kHandleWidth, min.y, max.y);
    trim_handle(lane, item, false, max.x - kHandleWidth, max.x, min.y, max.y);
  }
}

void layer_lane(const LaneContext& lane, const project::Track& track, float lane_top) {
  const LaneFrame& frame = lane.frame;
  const ImVec2 min{frame.area.left + 1.5f, lane_top};
  const ImVec2 max{frame.area.right - 1.5f, lane_top + kLaneHeight};
  paint_lane_background(frame.painter, min, max, lane.colours.background);
  const ui::HitResponse row = ui::hit_area(salted("layer-lane", track.id), {frame.area.left, lane_top},
                                           {frame.area.right, lane_top + kLaneHeight});
  if (row.clicked && ImGui::IsMousePosValid()) frame.seek = frame.time_at(row.pointer.x);
  for (const project::Clip& item : track.clips) lane_item(lane, track, item, lane_top);
}

}  // namespace

void layer_lanes_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top) {
  const ImGuiIO& io = ImGui::GetIO();
  app::LayerPointer pointer{io.MouseDown[ImGuiMouseButton_Left], std::nullopt};
  if (ImGui::IsMousePosValid()) pointer.x = io.MousePos.x;
  if (app::update_layer_item_drag(editor, pointer, frame.scale, frame.axis)) ui::request_repaint_after(0);
  const LaneContext context{state, editor, frame, layer_colours()};
  // Clicks in this frame select and start drags; neither changes the
  // session's tracks, so the lanes are drawn from them directly.
  const std::vector<project::Track>& tracks = editor.session.tracks.tracks;
  frame.painter->PushClipRect({frame.area.left, frame.area.top}, {frame.area.right, frame.area.bottom}, true);
  for (std::size_t i = 0; i < tracks.size(); ++i) layer_lane(context, tracks[i], top + kLanePitch * static_cast<float>(i));
  frame.painter->PopClipRect();
}

}  // namespace kr::studio

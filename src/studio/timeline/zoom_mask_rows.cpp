#include "studio/timeline/zoom_mask_rows.hpp"

#include <algorithm>
#include <string>

#include "app/timeline/panel_frame.hpp"
#include "app/timeline/row_menu_actions.hpp"
#include "app/timeline/zoom_mask.hpp"
#include "app/timeline/zoom_mask_lanes.hpp"
#include "app/editor/editor_state.hpp"
#include "engine/timeline.hpp"
#include "studio/timeline/lane_box.hpp"
#include "studio/timeline/zoom_mask_lanes.hpp"
#include "ui/hit_area.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

void paint_row_background(ImDrawList* painter, const TimelineRect& area, float top) {
  paint_lane_background(painter, {area.left + 1.5f, top}, {area.right - 1.5f, top + kZoomMaskRowHeight},
                        lane_background());
}

// The row's own clicks, outside its items.
void row_input(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, bool is_mask,
               const ui::HitResponse& row) {
  if (!ImGui::IsMousePosValid()) return;
  const double time = frame.time_at(row.pointer.x);
  if (!is_mask && row.double_clicked) {
    app::add_zoom_at(editor, engine::timeline_source_time(editor.session.segments, time).value_or(0));
  }
  // The toolkit reports a double click on its press; the release that
  // follows is the second click of the pair, which does not seek.
  const bool second_of_pair = !is_mask && ImGui::GetIO().MouseClickedLastCount[ImGuiMouseButton_Left] >= 2;
  if ((row.clicked && !second_of_pair) || row.drag_started || row.dragging) frame.seek = time;
  if (row.secondary_clicked) {
    app::open_timeline_menu(state, {std::string(is_mask ? app::kMaskRowMenu : app::kZoomRowMenu), "", std::nullopt},
                            time);
  }
}

}  // namespace

void zoom_mask_row_ui(app::TimelineState& state, app::EditorState& editor, const LaneFrame& frame, float top,
                      bool is_mask) {
  const project::Project& project = editor.session.package.project;
  const bool has_items =
      !project.scenes.empty() && !(is_mask ? project.scenes.front().masks.empty() : project.scenes.front().zooms.empty());
  float bottom = top + kZoomMaskRowHeight;
  if (has_items) {
    paint_row_background(frame.painter, frame.area, top);
  } else if (!is_mask) {
    bottom = std::max(top, frame.area.bottom);
  }
  const ui::HitResponse row =
      ui::hit_area(ImGui::GetID(is_mask ? "mask-row" : "zoom-row"), {frame.area.left, top}, {frame.area.right, bottom});
  row_input(state, editor, frame, is_mask, row);
  if (!has_items) return;
  zoom_mask_lanes_ui(state, editor, frame, top, is_mask, app::zoom_mask_snap_times(editor.session.segments),
                     editor.session.sources.duration_ms);
}

}  // namespace kr::studio

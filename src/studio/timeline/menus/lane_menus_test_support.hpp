#pragma once
// The timeline panel with its audio lanes for the lane menus' tests: where
// a take and a music clip lie on them, so that a right click there makes
// the item the selection and opens its menu at the time under the pointer.
// Works in the headless toolkit and in a real window alike.

#include <algorithm>
#include <string>

#include <imgui.h>

#include "app/timeline/audio_lane_rules.hpp"
#include "app/editor/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "engine/audio_lanes.hpp"
#include "studio/timeline/panel.hpp"

namespace kr::studio::testing {

struct PanelLanes {
  app::EditorState& editor;
  std::string take_id;
  std::string music_id;
  float panel_height = 520;
  ImVec2 origin;  // the panel's top-left corner

  // The middle of the lane of the take (row 0) or the music clip (row 1).
  float row_y(int row) const { return lane_y(lane_of(row == 0 ? "vo:" + take_id : "mu:" + music_id)); }
  // The lane of the lane item `key` ("vo:" + a take's id, "mu:" + a music
  // clip's, a detached clip's own id); 0 when there is none.
  std::uint32_t lane_of(const std::string& key) const {
    for (const engine::LaneItem& item :
         engine::lane_items(editor.session.package.project, editor.session.segments)) {
      if (item.id == key) return item.layer;
    }
    return 0;
  }
  // The middle of audio lane `lane`.
  float lane_y(std::uint32_t lane) const {
    return origin.y + app::TimelineLayout{}.audio_block + app::kAudioLanePitch * static_cast<float>(lane) +
           app::kAudioLaneHeight / 2;
  }
  // The middle of the mask row or the zoom row, as this frame lays them out.
  float range_row_y(bool masks) const {
    const app::TimelineLayout layout = app::timeline_layout(app::timeline_rows(editor, editor.timeline));
    return origin.y + (masks ? layout.mask_row : layout.zoom_row) + app::kRangeRowHeight / 2;
  }
  app::TimelineScale scale() const {
    return {origin.x, editor.timeline.px_per_second, editor.timeline.scroll_x};
  }
  float x_of(double output_ms) const {
    return app::timeline_time_to_x(scale(), app::timeline_axis(editor.session.segments), output_ms).first;
  }

  void frame() {
    if (ImGui::BeginChild("##timeline", ImVec2(0, panel_height), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      origin = ImGui::GetCursorScreenPos();
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
  }
};

}  // namespace kr::studio::testing

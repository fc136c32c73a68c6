#pragma once
// The timeline panel with its audio lanes for the lane menus' tests: where
// a take and a music clip lie on them, so that a right click there makes
// the item the selection and opens its menu at the time under the pointer.
// Works in the headless toolkit and in a real window alike.

#include <algorithm>
#include <string>

#include <imgui.h>

#include "app/timeline/axis.hpp"
#include "app/timeline/panel_frame.hpp"
#include "engine/audio_lanes.hpp"
#include "studio/timeline/panel.hpp"

namespace kr::studio::testing {

struct PanelLanes {
  app::EditorState& editor;
  std::string take_id;
  std::string music_id;
  static constexpr float kPanelHeight = 520;
  ImVec2 origin;  // the panel's top-left corner

  // The middle of the lane of the take (row 0) or the music clip (row 1).
  float row_y(int row) const {
    const std::string key = row == 0 ? "vo:" + take_id : "mu:" + music_id;
    std::uint32_t lane = 0;
    for (const engine::LaneItem& item :
         engine::lane_items(editor.session.package.project, editor.session.segments)) {
      if (item.id == key) lane = item.layer;
    }
    return origin.y + 128 + 48.0f * static_cast<float>(lane) + 22;
  }
  app::TimelineScale scale() const {
    return {origin.x, editor.timeline.px_per_second, editor.timeline.scroll_x};
  }
  float x_of(double output_ms) const {
    return app::timeline_time_to_x(scale(), app::timeline_axis(editor.session.segments), output_ms).first;
  }

  void frame() {
    if (ImGui::BeginChild("##timeline", ImVec2(0, kPanelHeight), false, ImGuiWindowFlags_NoScrollWithMouse)) {
      origin = ImGui::GetCursorScreenPos();
      editor_timeline_panel(editor);
    }
    ImGui::EndChild();
  }
};

}  // namespace kr::studio::testing

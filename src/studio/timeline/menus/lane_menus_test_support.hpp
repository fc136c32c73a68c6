#pragma once
// The timeline panel with stand-in areas for one take and one music clip
// under it, for the lane menus' tests until the audio lanes are drawn: each
// area lies where its item plays on the panel's axis, and a right click on
// it makes the item the selection and opens its menu at the time under the
// pointer, as the lane will. Works in the headless toolkit and in a real
// window alike.

#include <string>

#include <imgui.h>

#include "app/timeline/axis.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/timeline/panel_frame.hpp"
#include "engine/audio_lanes.hpp"
#include "studio/timeline/lane_box.hpp"
#include "studio/timeline/panel.hpp"
#include "ui/hit_area.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio::testing {

struct StubLanes {
  app::EditorState& editor;
  std::string take_id;
  std::string music_id;
  static constexpr float kPanelHeight = 300;
  static constexpr float kRowHeight = 30;
  ImVec2 origin;  // the panel's top-left corner

  // The row of the take's stand-in (0) and the music clip's (1): its middle.
  float row_y(int row) const { return origin.y + kPanelHeight + 8 + row * (kRowHeight + 6) + kRowHeight / 2; }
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
    if (editor.session.package.project.scenes.empty()) return;
    for (const engine::VoiceOverPlacement& p :
         engine::voice_over_placements(editor.session.package.project.scenes.front(), editor.session.segments)) {
      if (p.id == take_id) stub(0, p.output_start_ms, p.output_end_ms, app::kVoiceOverMenu, take_id);
    }
    if (const auto clip = app::find_music_clip(editor, music_id)) {
      stub(1, clip->outputStartMs, clip->outputStartMs + clip->durationMs, app::kMusicMenu, music_id);
    }
  }

 private:
  void stub(int row, double start_ms, double end_ms, std::string_view kind, const std::string& id) {
    const ImVec2 min{x_of(start_ms), row_y(row) - kRowHeight / 2};
    const ImVec2 max{x_of(end_ms), row_y(row) + kRowHeight / 2};
    const ui::HitResponse area = ui::hit_area(ImGui::GetID(("stub-" + id).c_str()), min, max);
    const bool selected = row == 0 ? editor.selected_voice_over == id : editor.selected_music_clip == id;
    paint_lane_item_box(ImGui::GetWindowDrawList(), min, max,
                        ui::to_imgui_u32(ui::current_palette()[ui::kAccent]), selected);
    if (!area.secondary_clicked) return;
    if (row == 0) {
      app::select_voice_over(editor, id);
    } else {
      app::select_music_clip(editor, id);
    }
    app::open_timeline_menu(editor.timeline, {std::string(kind), id, std::nullopt},
                            app::timeline_time_at_x(scale(), app::timeline_axis(editor.session.segments),
                                                    area.pointer.x));
  }
};

}  // namespace kr::studio::testing

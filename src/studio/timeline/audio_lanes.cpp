#include "studio/timeline/audio_lanes.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/timeline/audio_drags.hpp"
#include "app/timeline/audio_lane_rules.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_player.hpp"
#include "engine/audio_lanes.hpp"
#include "studio/timeline/lane_box.hpp"
#include "studio/timeline/lane_drawing.hpp"
#include "ui/hit_area.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"

namespace kr::studio {
namespace {

constexpr float kLabelPoints = 11;

struct LaneColours {
  ImU32 take = palette_colour(ui::kSuccess);
  ImU32 music = palette_colour(ui::kAccent);
  ImU32 text = palette_colour(ui::kText);
  ImU32 ramp = ui::scaled_colour(text, 0.7f);
  ImU32 handle = ui::scaled_colour(music, 0.7f);
};

void select_entry(app::EditorState& editor, const app::AudioLaneEntry& entry) {
  if (entry.kind == app::AudioLaneKind::Voice) {
    app::select_voice_over(editor, entry.id);
  } else {
    app::select_music_clip(editor, entry.id);
  }
}

app::LaneItemPress press_of(const app::AudioLaneEntry& entry) {
  return {entry.lane_key, entry.start_ms, entry.end_ms, entry.file_offset_ms, entry.source_length_ms};
}

void paint_waveform(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                    const app::AudioLaneEntry& entry, ImVec2 min, ImVec2 max, float left, float right, ImU32 colour) {
  const std::optional<app::LanePeaks> peaks = app::lane_item_peaks(state, editor, entry);
  if (!peaks || peaks->peaks->empty() || !(peaks->length_ms > 0)) return;
  const float half_room = (max.y - min.y) / 2 - 6;
  const float centre = (min.y + max.y) / 2 + 4;
  const ImU32 bar = ui::scaled_colour(colour, 0.8f);
  const float end = std::min(right, max.x - 3);
  for (float x = std::max(left, min.x + 3); x < end; x += 1.5f) {
    const float h = app::lane_item_bar_half_height(entry, *peaks, lanes_time_at_x(view, x), half_room);
    view.painter->AddLine({x, centre - h}, {x, centre + h}, bar, 1.5f);
  }
}

void paint_fade_ramps(const AudioLanesView& view, const app::AudioLaneEntry& entry, ImVec2 min, ImVec2 max,
                      double video_end_ms, ImU32 colour) {
  const auto x_of = [&](double t) { return app::timeline_time_to_x(view.scale, *view.axis, t).first; };
  if (entry.fade_in_ms > 0) {
    const float xi = std::min(x_of(entry.clip.outputStartMs + entry.fade_in_ms), max.x);
    view.painter->AddLine({min.x + 2, max.y - 2}, {xi, min.y + 2}, colour, 1.5f);
  }
  if (app::shows_fade_out_ramp(entry, video_end_ms)) {
    const float xo = std::max(x_of(entry.clip.outputStartMs + entry.clip.durationMs - entry.fade_out_ms), min.x);
    view.painter->AddLine({xo, min.y + 2}, {max.x - 2, max.y - 2}, colour, 1.5f);
  }
}

// The pointer on an item's box: selection, seek, its menu, a move.
void handle_item(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                 const app::AudioLaneEntry& entry, const ui::HitResponse& area, std::optional<double>& seek) {
  ui::request_grab_cursor_for(area);
  if (!ImGui::IsMousePosValid()) return;
  if (!area.clicked && !area.secondary_clicked && !area.drag_started) return;
  select_entry(editor, entry);
  if (area.clicked) seek = lanes_time_at_x(view, area.pointer.x);
  if (area.secondary_clicked) {
    const std::string_view kind = entry.kind == app::AudioLaneKind::Voice ? app::kVoiceOverMenu : app::kMusicMenu;
    app::open_timeline_menu(state, {std::string(kind), entry.id, std::nullopt}, lanes_time_at_x(view, area.pointer.x));
  }
  if (area.drag_started) {
    const double pressed = lanes_time_at_x(view, ImGui::GetIO().MouseClickedPos[0].x);
    state.lane_item_drag =
        app::begin_lane_item_drag(editor, press_of(entry), app::ItemDragMode::Move, pressed - entry.start_ms);
  }
}

void lane_entry(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                const app::AudioLaneEntry& entry, const LaneColours& colours, double video_end_ms,
                std::optional<double>& seek) {
  const float y = view.top + app::kAudioLanePitch * static_cast<float>(app::shown_lane(entry.lane, view.lane_count));
  const float x0 = app::timeline_time_to_x(view.scale, *view.axis, entry.start_ms).first;
  const float x1 = app::timeline_time_to_x(view.scale, *view.axis, entry.end_ms).first;
  const ImVec2 min{x0 + 1.5f, y + 3};
  const ImVec2 max{std::max(x1 - 1.5f, x0 + 4), y + 41};
  const float left = std::max(min.x, view.area.left);
  const float right = std::min(max.x, view.area.right);
  const float top = std::max(min.y, view.area.top);
  const float bottom = std::min(max.y, view.area.bottom);
  if (right <= left || bottom <= top) return;

  const bool voice = entry.kind == app::AudioLaneKind::Voice;
  ImU32 colour = voice ? colours.take : colours.music;
  if (entry.muted) colour = ui::scaled_colour(colour, 0.4f);
  const bool selected = voice ? editor.selected_voice_over == entry.id : editor.selected_music_clip == entry.id;
  paint_lane_item_box(view.painter, min, max, colour, selected);
  paint_waveform(state, editor, view, entry, min, max, left, right, colour);
  if (!voice) paint_fade_ramps(view, entry, min, max, video_end_ms, colours.ramp);
  if (right - left > app::kLaneItemLabelMinPx) {
    paint_lane_text(view.painter, app::audio_lane_label(entry), kLabelPoints, left + 10, min.y + 8, colours.text,
                    {left + 2, top + 2}, {right - 2, bottom - 2});
  }

  const ui::HitResponse area = ui::hit_area(ImGui::GetID(("lane-item" + entry.lane_key).c_str()), {left, top},
                                            {right, bottom});
  handle_item(state, editor, view, entry, area, seek);

  if (max.x - min.x <= app::kClipHandleMinBoxPx) return;
  for (const bool start : {true, false}) {
    const float l = start ? min.x : max.x - app::kClipHandleWidthPx;
    const float r = start ? min.x + app::kClipHandleWidthPx : max.x;
    const ImGuiID id = ImGui::GetID(("lane-item-trim" + entry.lane_key + (start ? "1" : "0")).c_str());
    const auto handle = paint_trim_handle(view.painter, id, {l, top}, {r, bottom}, view.area.left, view.area.right, colours.handle);
    if (!handle) continue;
    if (handle->hovered) ImGui::SetTooltip("Drag to trim");
    if (!handle->drag_started || !ImGui::IsMousePosValid()) continue;
    select_entry(editor, entry);
    state.lane_item_drag = app::begin_lane_item_drag(
        editor, press_of(entry), start ? app::ItemDragMode::TrimStart : app::ItemDragMode::TrimEnd, 0);
  }
}

}  // namespace

void audio_lanes_ui(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                    std::optional<double>& seek) {
  app::refresh_peak_maps(state, *editor.audio.player, editor.audio.counters->audio_revision.load(std::memory_order_acquire));
  const LaneColours colours;
  const project::Project& project = editor.session.package.project;
  if (project.scenes.empty()) return;
  const std::vector<app::AudioLaneEntry> entries =
      app::audio_lane_entries(editor, engine::lane_items(project, editor.session.segments, view.clips->stored));
  const double video_end_ms = editor.session.segments.empty() ? 0 : editor.session.segments.output_length_ms();
  ImGui::PushID("audio-lanes");
  view.painter->PushClipRect({view.area.left, view.area.top}, {view.area.right, view.area.bottom}, true);
  for (const app::AudioLaneEntry& entry : entries) lane_entry(state, editor, view, entry, colours, video_end_ms, seek);
  view.painter->PopClipRect();
  ImGui::PopID();
}

}  // namespace kr::studio

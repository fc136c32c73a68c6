#include "studio/timeline/track_lanes.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/timeline/audio_clip_menu_actions.hpp"
#include "app/timeline/audio_drags.hpp"
#include "app/timeline/audio_lane_rules.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/waveform.hpp"
#include "engine/audio_lanes.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/timeline/lane_box.hpp"
#include "studio/timeline/lane_drawing.hpp"
#include "ui/hit_area.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

constexpr float kLaneLabelPoints = 10;
constexpr float kDropTextPoints = 11;
constexpr float kClipLabelPoints = 10.5f;

bool moving_an_item(const app::TimelineState& state) {
  return (state.audio_clip_drag && state.audio_clip_drag->mode == app::ItemDragMode::Move) ||
         (state.lane_item_drag && state.lane_item_drag->mode == app::ItemDragMode::Move);
}

void paint_lane_backgrounds(const AudioLanesView& view, bool drop_lane) {
  const LaneBackground plain = lane_background();
  const ImU32 label = ui::scaled_colour(palette_colour(ui::kMutedText), 0.7f);
  for (std::uint32_t i = 0; i < view.lane_count; ++i) {
    const float top = view.top + app::kAudioLanePitch * static_cast<float>(i);
    const ImVec2 min{view.area.left + 1.5f, top};
    const ImVec2 max{view.area.right - 1.5f, top + app::kAudioLaneHeight};
    const bool drop = drop_lane && i + 1 == view.lane_count;
    LaneBackground look = plain;
    look.border_radius = 9.5f;
    if (drop) {
      look.fill = ui::scaled_colour(plain.fill, 0.5f);
      look.border = ui::scaled_colour(palette_colour(ui::kAccent), 0.5f);
    }
    paint_lane_background(view.painter, min, max, look);
    const float middle = top + app::kAudioLaneHeight / 2;
    if (drop) {
      constexpr std::string_view kDrop = "Drop here for a new layer";
      const float width = ui::text_width(kDrop, kDropTextPoints);
      paint_lane_text(view.painter, kDrop, kDropTextPoints, (view.area.left + view.area.right - width) / 2, middle,
                      palette_colour(ui::kMutedText), min, max);
      continue;
    }
    const std::string text = app::lane_label(i, view.lane_count);
    if (text.empty()) continue;
    const float width = ui::text_width(text, kLaneLabelPoints);
    paint_lane_text(view.painter, text, kLaneLabelPoints, view.area.right - 8 - width, middle, label, min, max);
  }
}

// One detached clip: its box, waveform, label, hit area and trim handles.
void track_clip(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                const engine::AudioClipPlacement& clip, std::optional<double>& seek) {
  const float x0 = app::timeline_time_to_x(view.scale, *view.axis, clip.output_start_ms).first;
  const float x1 = app::timeline_time_to_x(view.scale, *view.axis, clip.output_end_ms).first;
  const float lane_top = view.top + app::kAudioLanePitch * static_cast<float>(app::shown_lane(clip.layer, view.lane_count));
  const ImVec2 box_min{x0 + 1.5f, lane_top + 3};
  const ImVec2 box_max{x1 - 1.5f, lane_top + 41};
  const float left = std::max(box_min.x, view.area.left);
  const float right = std::min(box_max.x, view.area.right);
  if (right <= left) return;

  const bool selected = editor.selected_audio_clip == clip.id;
  ImU32 base = palette_colour(clip.track == project::AudioTrackKind::SystemAudio ? ui::kSuccess : ui::kAccentLight);
  if (clip.muted) base = ui::scaled_colour(base, 0.4f);
  paint_lane_item_box(view.painter, box_min, box_max, base, selected);

  const app::WaveformCache& cache = state.waveform_cache;
  if (cache.peaks && cache.kind == clip.track && cache.duration_ms > 0 && !clip.muted) {
    const float cy = (box_min.y + box_max.y) / 2;
    const float amplitude = std::max((box_max.y - box_min.y) / 2 - 3, 1.0f);
    const ImU32 wave = ui::scaled_colour(base, 0.75f);
    for (float x = left; x < right; x += 2) {
      const double t = lanes_time_at_x(view, x);
      const double p = (t - clip.output_start_ms) * clip.speed + clip.source_start_ms;
      const float peak = app::waveform_peak_at(cache, p).value_or(0);
      const float h = std::min(static_cast<float>(clip.volume) * peak, 1.0f) * amplitude;
      view.painter->AddLine({x, cy - h}, {x, cy + h}, wave, 1.5f);
    }
  }
  if (right - left > app::kTrackClipLabelMinPx) {
    paint_lane_text(view.painter, app::track_clip_label(clip.track, clip.muted, clip.speed), kClipLabelPoints,
                    left + 8, box_min.y + 9, palette_colour(ui::kMutedText), {left, box_min.y}, {right, box_max.y});
  }

  const float top = std::max(box_min.y, view.area.top);
  const float bottom = std::min(box_max.y, view.area.bottom);
  if (bottom <= top) return;
  const ui::HitResponse area = ui::hit_area(ImGui::GetID(("clip" + clip.id).c_str()), {left, top}, {right, bottom});
  ui::request_grab_cursor_for(area);
  const bool pointer = ImGui::IsMousePosValid();
  const float press_x = ImGui::GetIO().MouseClickedPos[0].x;
  if (pointer && area.clicked) {
    app::select_audio_clip_by_click(editor, clip.id);
    seek = lanes_time_at_x(view, area.pointer.x);
  }
  if (pointer && area.secondary_clicked) {
    editor.selected_audio_clip = clip.id;
    app::open_timeline_menu(state, {std::string(app::kAudioClipMenu), clip.id, std::nullopt},
                            lanes_time_at_x(view, area.pointer.x));
  }
  if (pointer && area.drag_started) {
    editor.selected_audio_clip = clip.id;
    if (auto drag = app::begin_audio_clip_drag(editor, clip.id, app::ItemDragMode::Move, press_x)) {
      state.audio_clip_drag = std::move(drag);
    }
  }

  if (box_max.x - box_min.x <= app::kClipHandleMinBoxPx) return;
  const ImU32 handle_fill = ui::scaled_colour(palette_colour(ui::kAccent), 0.7f);
  for (const bool start : {true, false}) {
    const float l = start ? box_min.x : box_max.x - app::kClipHandleWidthPx;
    const float r = start ? box_min.x + app::kClipHandleWidthPx : box_max.x;
    const ImGuiID id = ImGui::GetID(("h" + clip.id + (start ? "1" : "0")).c_str());
    const auto handle = paint_trim_handle(view.painter, id, {l, top}, {r, bottom}, view.area.left, view.area.right, handle_fill);
    if (!handle || !handle->drag_started || !pointer) continue;
    const app::ItemDragMode mode = start ? app::ItemDragMode::TrimStart : app::ItemDragMode::TrimEnd;
    if (auto drag = app::begin_audio_clip_drag(editor, clip.id, mode, press_x)) {
      editor.selected_audio_clip = clip.id;
      state.audio_clip_drag = std::move(drag);
    }
  }
}

}  // namespace

void track_lanes_ui(app::TimelineState& state, app::EditorState& editor, const AudioLanesView& view,
                    std::optional<double>& seek) {
  const project::Project& project = editor.session.package.project;
  ImGui::PushID("track-lanes");
  view.painter->PushClipRect({view.area.left, view.area.top}, {view.area.right, view.area.bottom}, true);
  paint_lane_backgrounds(view, moving_an_item(state));

  const float bottom = view.top + app::kAudioLanePitch * static_cast<float>(view.lane_count) - app::kLanePitchGap;
  const ui::HitResponse background =
      ui::hit_area(ImGui::GetID("background"), {view.area.left, std::max(view.top, view.area.top)},
                   {view.area.right, std::min(bottom, view.area.bottom)});
  if (ImGui::IsMousePosValid()) {
    if (background.clicked || background.dragging) seek = lanes_time_at_x(view, background.pointer.x);
    if (background.secondary_clicked) {
      app::open_timeline_menu(state, {std::string(app::kTrackLanesMenu), "", std::nullopt},
                              lanes_time_at_x(view, background.pointer.x));
    }
  }

  const std::vector<project::AudioTrackKind> present = app::recorded_audio_tracks(editor);
  if (!project.scenes.empty() && !present.empty() && *view.stored_clips) {
    app::waveform_peaks(state.waveform_cache, editor.audio, app::waveform_track_kind(present));
    for (const engine::AudioClipPlacement& clip :
         engine::scene_audio_clips(project.scenes.front(), present, project.config.audio, *view.stored_clips)) {
      track_clip(state, editor, view, clip, seek);
    }
  }
  view.painter->PopClipRect();
  ImGui::PopID();
}

}  // namespace kr::studio

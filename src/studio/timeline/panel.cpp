#include "studio/timeline/panel.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/editor/axis.hpp"
#include "app/timeline/gestures.hpp"
#include "app/timeline/audio_clip_menu_actions.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "app/timeline/lane_menu_actions.hpp"
#include "app/timeline/panel_frame.hpp"
#include "app/timeline/row_menu_actions.hpp"
#include "app/timeline/zoom_mask_menu_actions.hpp"
#include "app/editor/editor_state.hpp"
#include "project/timeline/scene_lists.hpp"
#include "studio/layers/layer_clip_menu.hpp"
#include "studio/timeline/audio_lanes.hpp"
#include "studio/timeline/chapters_lane.hpp"
#include "studio/timeline/clip_menu.hpp"
#include "studio/timeline/clip_row.hpp"
#include "studio/timeline/lane_box.hpp"
#include "studio/timeline/layer_lanes.hpp"
#include "studio/timeline/menus/chapter_menus.hpp"
#include "studio/timeline/menus/music_menu.hpp"
#include "studio/timeline/menus/track_menus.hpp"
#include "studio/timeline/menus/voice_over_menu.hpp"
#include "studio/timeline/menus/zoom_mask_menu.hpp"
#include "studio/timeline/ruler.hpp"
#include "studio/timeline/zoom_mask_rows.hpp"
#include "ui/hit_area.hpp"
#include "ui/menu_slot.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

// One notch of the toolkit's wheel, in points of scroll.
constexpr float kWheelNotch = 50;

// What every row and lane of one frame places its items by.
struct TimelineFrame {
  TimelineRect panel;
  app::TimelineLayout layout;
  app::TimelineAxis axis;
  app::TimelineScale scale;
  ImDrawList* painter = nullptr;
  std::optional<double> seek;
};

app::TimelineWheel frame_wheel(const ImGuiIO& io) {
  app::TimelineWheel wheel;
  wheel.dx = io.MouseWheelH * kWheelNotch;
  wheel.dy = io.MouseWheel * kWheelNotch;
  wheel.shift = io.KeyShift;
  wheel.alt = io.KeyAlt;
  if (ImGui::IsMousePosValid()) wheel.pointer_x = io.MousePos.x;
  return wheel;
}

// The wheel over the panel's window: over the rows it zooms and scrolls the
// time (with Alt it moves the lanes up and down), over the window's vertical
// scroll bar it moves the lanes. The lanes are the window's own vertical
// scroll, which the main view's window keeps and shows as a scroll bar when
// the rows are taller than it.
void timeline_wheel(app::TimelineState& state, ImVec2 origin, ImVec2 visible_max) {
  if (!ImGui::IsWindowHovered()) return;
  const ImGuiIO& io = ImGui::GetIO();
  float lanes = 0;
  if (ImGui::IsMouseHoveringRect(origin, visible_max, false)) {
    lanes = app::apply_timeline_wheel(state, frame_wheel(io), origin.x);
  } else if (const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
             ImGui::IsMouseHoveringRect({visible_max.x, at.y}, {at.x + size.x, at.y + size.y}, false)) {
    lanes = -io.MouseWheel * kWheelNotch;
  }
  if (lanes != 0) ImGui::SetScrollY(ImGui::GetScrollY() + lanes);
}

// The lanes the panel hosts, in their order: the recording's tracks and
// detached clips, voice-overs and music, layer lanes, the mask row, the zoom
// row, the chapter lane. Each may set `frame.seek`.
AudioLanesView audio_lanes_view(const TimelineFrame& frame, std::uint32_t lanes,
                                const app::TimelineState::SceneAudioClips& clips) {
  const float top = frame.panel.top + frame.layout.audio_block;
  return {frame.painter, {top, frame.panel.left, frame.panel.right, top + frame.layout.audio_height}, top, lanes,
          frame.scale, &frame.axis, &clips};
}
// The track lanes and the voice-over and music lanes over them, which both
// place the scene's detached clips: the list is read from the project only
// after an edit, for the two.
void track_and_audio_lanes(TimelineFrame& frame, app::TimelineState& state, app::EditorState& editor) {
  const std::uint32_t lanes = app::timeline_rows_of_frame(state, editor).audio_lanes;
  // The state replaces its list only when asked again, so it stays as it is
  // through both even if a lane's gesture refreshes the session.
  const app::TimelineState::SceneAudioClips& clips = app::scene_audio_clips_of_frame(state, editor);
  track_lanes_ui(state, editor, audio_lanes_view(frame, lanes, clips), frame.seek);
  audio_lanes_ui(state, editor, audio_lanes_view(frame, lanes, clips), frame.seek);
}
void layer_lanes(TimelineFrame& frame, app::TimelineState& state, app::EditorState& editor) {
  layer_lanes_ui(state, editor, {frame.panel, frame.axis, frame.scale, frame.painter, frame.seek},
                 frame.panel.top + frame.layout.layer_block);
}
void mask_row(TimelineFrame& frame, app::TimelineState& state, app::EditorState& editor) {
  zoom_mask_row_ui(state, editor, {frame.panel, frame.axis, frame.scale, frame.painter, frame.seek},
                   frame.panel.top + frame.layout.mask_row, true);
}
void zoom_row(TimelineFrame& frame, app::TimelineState& state, app::EditorState& editor) {
  zoom_mask_row_ui(state, editor, {frame.panel, frame.axis, frame.scale, frame.painter, frame.seek},
                   frame.panel.top + frame.layout.zoom_row, false);
}
void chapters_lane(TimelineFrame& frame, app::TimelineState& state, app::EditorState& editor) {
  chapters_lane_ui(state, editor, {frame.panel, frame.axis, frame.scale, frame.painter, frame.seek},
                   frame.panel.top + frame.layout.chapter_band);
}

// The body of the panel's context menu for what it was opened on; the rows
// and lanes that open it add their menus here as they are built.
void timeline_menu_body(const app::TimelineMenuTarget& target, app::TimelineState& state, app::EditorState& editor) {
  if (target.kind == "clip" && target.slice) {
    clip_context_menu(editor, *target.slice, state.context_menu_time_ms);
  } else if (target.kind == "layer-item") {
    layer_clip_menu(editor, target.id, state.context_menu_time_ms);
  } else if (target.kind == app::kChapterLaneMenu) {
    chapter_lane_menu(editor, state.context_menu_time_ms);
  } else if (target.kind == app::kChapterMarkerMenu) {
    chapter_marker_menu(editor, target.id);
  } else if (target.kind == app::kVoiceOverMenu) {
    voice_over_item_menu(editor, target.id, state.context_menu_time_ms);
  } else if (target.kind == app::kMusicMenu) {
    music_item_menu(editor, target.id, state.context_menu_time_ms);
  } else if (target.kind == app::kTrackLanesMenu) {
    track_lanes_menu(editor, app::recorded_audio_tracks(editor), app::audio_detached(editor));
  } else if (target.kind == app::kAudioClipMenu) {
    audio_clip_menu(editor, target.id, state.context_menu_time_ms);
  } else if (target.kind == app::kMaskItemMenu || target.kind == app::kZoomItemMenu) {
    zoom_mask_item_menu(target.kind == app::kMaskItemMenu, editor, target.id);
  } else if (target.kind == app::kMaskRowMenu) {
    mask_row_menu(editor, state.context_menu_time_ms);
  } else if (target.kind == app::kZoomRowMenu) {
    zoom_row_menu(editor, state.context_menu_time_ms);
  }
}

// Runs the panel's one context menu while it is open, whether or not the item
// it was opened on is drawn in this frame; forgets its body once it closed.
void run_timeline_menu(app::TimelineState& state, app::EditorState& editor) {
  if (!state.menu) return;
  const bool open = ui::menu_slot("##timeline-menu", state.menu_open_requested,
                                  [&] { timeline_menu_body(*state.menu, state, editor); });
  if (!open) state.menu.reset();
}

void host_lanes(TimelineFrame& frame, app::TimelineState& state, app::EditorState& editor,
                const app::TimelineRows& rows) {
  if (rows.audio_block) {
    track_and_audio_lanes(frame, state, editor);
  }
  if (frame.layout.layer_height > 0) layer_lanes(frame, state, editor);
  if (rows.masks) mask_row(frame, state, editor);
  zoom_row(frame, state, editor);
  chapters_lane(frame, state, editor);
}

// The drags in progress follow the pointer before anything draws, so this
// frame already shows their edit; while one runs the next frame comes at
// once. The toolkit reports the primary button up when the window loses the
// focus, which ends the drags as a release does. Returns whether a drag ran
// this frame.
bool run_timeline_gestures(TimelineFrame& frame, app::TimelineState& state, app::EditorState& editor) {
  const bool any = state.range_drag || state.audio_clip_drag || state.lane_item_drag;
  const ImGuiIO& io = ImGui::GetIO();
  app::GesturePointer pointer{ImGui::IsMousePosValid(), io.MousePos.x, io.MousePos.y, io.MouseDown[0],
                              io.KeyShift};
  pointer.ruler_top = frame.panel.top;
  if (app::update_timeline_gestures(state, editor, frame.scale, frame.axis, pointer)) ui::request_repaint_after(0);
  // The edit may have moved the segments.
  if (any) frame.axis = app::timeline_axis(editor.session.segments);
  return any;
}

}  // namespace

void timeline_panel(app::TimelineState& state, app::EditorState& editor) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 available = ImGui::GetContentRegionAvail();
  const app::TimelineRows rows = app::timeline_rows_of_frame(state, editor);
  TimelineFrame frame;
  frame.layout = app::timeline_layout(rows);
  const float width = available.x;
  const float height = app::timeline_panel_height(frame.layout, available.y);
  frame.panel = {origin.y, origin.x, origin.x + width, origin.y + height};
  frame.axis = app::timeline_axis(editor.session.segments);
  frame.painter = ImGui::GetWindowDrawList();

  app::fit_timeline_once(state, width, frame.axis);
  app::note_timeline_playback(state, editor.playing);
  const ImVec2 visible_max(origin.x + width, std::min(origin.y + height, ImGui::GetWindowPos().y +
                                                                            ImGui::GetWindowSize().y));
  timeline_wheel(state, origin, visible_max);
  app::clamp_timeline_scroll(state, frame.axis, width);
  frame.scale = {origin.x, state.px_per_second, state.scroll_x};
  const bool dragged = run_timeline_gestures(frame, state, editor);

  // The whole panel senses clicks and drags; rows and lanes made after it
  // take the pointer where they lie.
  const ui::HitResponse background =
      ui::hit_area(ImGui::GetID("timeline-background"), origin, {frame.panel.right, frame.panel.bottom});
  ImGui::Dummy({width, height});
  frame.painter->AddRectFilled(origin, {frame.panel.right, frame.panel.bottom},
                               ui::to_imgui_u32(ui::current_palette()[ui::kWindowBackground]));

  paint_timeline_ruler(frame.painter, frame.panel, frame.scale, frame.axis, editor.timeline_end_ms());
  if (const auto seek = clip_row(frame.painter, frame.panel, frame.scale, frame.axis, state, editor)) frame.seek = seek;
  host_lanes(frame, state, editor, rows);

  // The frame that ends a drag is no seek either.
  if (!dragged && (background.clicked || background.dragging)) {
    frame.seek = app::timeline_time_at_x(frame.scale, frame.axis, background.pointer.x);
  }
  run_timeline_menu(state, editor);
  app::apply_timeline_seek(editor, state, frame.seek, ImGui::IsMouseDown(ImGuiMouseButton_Left));
  app::tidy_timeline_selection(editor);
  paint_snap_guide(frame.painter, frame.panel, state.snap_guide);
  paint_playhead(frame.painter, frame.panel, frame.scale, frame.axis, editor.playhead_ms);
  app::follow_timeline_playhead(state, editor, frame.axis, frame.scale, frame.panel.left, frame.panel.right);
}

void editor_timeline_panel(app::EditorState& editor) {
  app::TimelineState state = std::exchange(editor.timeline, app::TimelineState{});
  timeline_panel(state, editor);
  editor.timeline = std::move(state);
}

}  // namespace kr::studio

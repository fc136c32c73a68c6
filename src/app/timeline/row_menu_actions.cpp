#include "app/timeline/row_menu_actions.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/audio_player.hpp"
#include "engine/auto_zooms.hpp"
#include "engine/timeline.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_open.hpp"
#include "app/timeline/zoom_mask.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr std::string_view kAutoZoomsHover = "Replace all zooms with automatic ones generated from clicks";
constexpr double kAutoZoomLevel = 2.0;

// One step that sets the first scene's zooms to `zooms`, the zoom
// selection let go first.
void replace_zooms(EditorState& editor, std::vector<project::Zoom> zooms) {
  editor.selected_zoom.reset();
  undoable_edit(editor, [&] { editor.session.package.project.scenes.front().zooms = std::move(zooms); });
}

}  // namespace

void add_mask_here(EditorState& editor, double menu_time_ms) {
  const double t = std::clamp(menu_time_ms, 0.0, editor.timeline_end_ms());
  editor.playhead_ms = std::isnan(t) ? 0 : t;
  audio::player_seek(editor.audio, editor.playhead_ms);
  add_blur_mask(editor);
}

std::vector<LaneMenuRow> zoom_row_menu_rows(const EditorState& editor) {
  const bool zooms = first_scene(editor) && !editor.session.package.project.scenes.front().zooms.empty();
  return {{TimelineMenuRowKind::Button, "Add zoom here", LaneMenuAction::AddZoom},
          {TimelineMenuRowKind::Button, "Add chapter here", LaneMenuAction::AddChapter},
          {TimelineMenuRowKind::Button, "Auto zooms", LaneMenuAction::AutoZooms, true, kAutoZoomsHover},
          {TimelineMenuRowKind::Button, "Remove all zooms", LaneMenuAction::RemoveAllZooms, zooms}};
}

void run_zoom_row_menu_action(EditorState& editor, double menu_time_ms, LaneMenuAction action) {
  if (!first_scene(editor)) return;
  switch (action) {
    case LaneMenuAction::AddZoom:
      add_zoom_at(editor, engine::timeline_source_time(editor.session.segments, menu_time_ms).value_or(0));
      break;
    case LaneMenuAction::AddChapter:
      add_chapter_here(editor, menu_time_ms);
      break;
    case LaneMenuAction::AutoZooms:
      replace_with_auto_zooms(editor);
      break;
    case LaneMenuAction::RemoveAllZooms:
      remove_all_zooms(editor);
      break;
    default:
      break;
  }
}

void replace_with_auto_zooms(EditorState& editor) {
  if (!first_scene(editor)) return;
  // Made from the recording's clicks: not from the empty events of a
  // project whose events are still being read.
  editor_take_input_events(editor, true);
  const bool typing = editor.session.package.project.config.zooms.krZoomOnTyping.value_or(true);
  replace_zooms(editor, engine::auto_zooms(editor.session.input_timeline, editor.session.sources.duration_ms,
                                           kAutoZoomLevel, typing));
  show_notice(editor, "Generated automatic zooms");
}

void remove_all_zooms(EditorState& editor) {
  if (!first_scene(editor)) return;
  replace_zooms(editor, {});
  show_notice(editor, "Removed all zooms");
}

}  // namespace kr::app

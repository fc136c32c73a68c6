#include "app/timeline/audio_clip_menu_actions.hpp"

#include <string>
#include <utility>

#include "core/number_text.hpp"
#include "platform/key_names.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/timeline/clip_menu_actions.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

namespace {

constexpr std::string_view kNewLayerHover =
    "Cut the clip and move the right-hand part one lane down, so the two parts can overlap";

// "Also: drag the clip down, or Alt+↓" and its upward partner, with this
// keyboard's names of the shortcuts.
std::string_view move_hover(platform::Shortcut shortcut) {
  static const std::string down =
      std::string("Also: drag the clip down, or ").append(platform::shortcut_name(platform::Shortcut::LayerDown));
  static const std::string up =
      std::string("Also: drag the clip up, or ").append(platform::shortcut_name(platform::Shortcut::LayerUp));
  return shortcut == platform::Shortcut::LayerUp ? up : down;
}

LaneMenuRow button(std::string label, LaneMenuAction action, bool enabled = true, std::string_view hover = {}) {
  return {TimelineMenuRowKind::Button, std::move(label), action, enabled, hover};
}
LaneMenuRow row_of(TimelineMenuRowKind kind, std::string label = {}) { return {kind, std::move(label)}; }

// One step in which every clip with the id `id` is changed by `change`, or
// the list by `change_list`; an absent list changes nothing (the step and
// the refresh still happen).
template <class ChangeList>
void edit_audio_clips(EditorState& editor, ChangeList&& change_list) {
  undoable_edit(editor, [&] {
    std::optional<std::vector<project::AudioClip>> clips = project::read_scene_audio_clips(*first_scene(editor));
    if (!clips) return;
    change_list(*clips);
    project::write_scene_audio_clips(*first_scene(editor), std::move(clips));
  });
}

}  // namespace

std::vector<LaneMenuRow> track_lanes_menu_rows(const std::vector<project::AudioTrackKind>& audio_sources,
                                               bool detached) {
  std::vector<LaneMenuRow> rows{button("Record voice-over at playhead…", LaneMenuAction::RecordVoiceOver)};
  if (!audio_sources.empty()) {
    rows.push_back(detached ? button("Relink audio to video", LaneMenuAction::Relink)
                            : button("Detach audio from video", LaneMenuAction::Detach));
  }
  return rows;
}

bool audio_detached(const EditorState& editor) {
  return first_scene(editor) && project::read_scene_audio_clips(editor.session.package.project.scenes.front());
}

void run_track_lanes_menu_action(EditorState& editor, const std::vector<project::AudioTrackKind>& audio_sources,
                                 LaneMenuAction action) {
  if (!first_scene(editor)) return;
  if (action == LaneMenuAction::RecordVoiceOver) refresh_capture_devices(editor);
  if (action == LaneMenuAction::Detach) {
    detach_recorded_audio(editor, audio_sources, "Audio detached — split, move and trim it independently");
  }
  if (action == LaneMenuAction::Relink) relink_recorded_audio(editor);
}

std::optional<project::AudioClip> find_audio_clip(const EditorState& editor, std::string_view id) {
  if (!first_scene(editor)) return std::nullopt;
  std::optional<std::vector<project::AudioClip>> clips =
      project::read_scene_audio_clips(editor.session.package.project.scenes.front());
  if (!clips) return std::nullopt;
  for (project::AudioClip& clip : *clips) {
    if (clip.id == id) return std::move(clip);
  }
  return std::nullopt;
}

std::vector<LaneMenuRow> audio_clip_menu_rows(const EditorState& editor, std::string_view id) {
  const std::optional<project::AudioClip> clip = find_audio_clip(editor, id);
  if (!clip) return {};
  const bool up = clip->layer != 0;
  return {
      button("Split audio here", LaneMenuAction::SplitHere),
      button("Split here to new layer", LaneMenuAction::SplitToNewLayer, true, kNewLayerHover),
      button("Move to layer below", LaneMenuAction::MoveDown, true, move_hover(platform::Shortcut::LayerDown)),
      button("Move to layer above", LaneMenuAction::MoveUp, up, up ? move_hover(platform::Shortcut::LayerUp) : ""),
      row_of(TimelineMenuRowKind::Separator),
      row_of(TimelineMenuRowKind::Speed, "Speed (" + core::format_times(clip->speed) + ")"),
      button(clip->muted ? "Unmute" : "Mute", LaneMenuAction::ToggleMute),
      row_of(TimelineMenuRowKind::Volume, "Volume"),
      button("Delete audio clip", LaneMenuAction::Delete),
      row_of(TimelineMenuRowKind::Separator),
      button("Relink audio to video", LaneMenuAction::Relink),
  };
}

void run_audio_clip_menu_action(EditorState& editor, std::string_view id, double menu_time_ms,
                                LaneMenuAction action) {
  if (!first_scene(editor)) return;
  switch (action) {
    case LaneMenuAction::SplitHere:
    case LaneMenuAction::SplitToNewLayer:
      split_audio_clip_at_playhead(editor, id, menu_time_ms, action == LaneMenuAction::SplitToNewLayer);
      break;
    case LaneMenuAction::MoveDown:
    case LaneMenuAction::MoveUp:
      move_item_to_adjacent_layer(editor, id, action == LaneMenuAction::MoveDown ? 1 : -1);
      break;
    case LaneMenuAction::ToggleMute:
      edit_audio_clips(editor, [&](std::vector<project::AudioClip>& clips) {
        for (project::AudioClip& clip : clips) {
          if (clip.id != id) continue;
          clip.muted = !clip.muted;
          break;
        }
      });
      break;
    case LaneMenuAction::Delete:
      delete_audio_clip(editor, id);
      break;
    case LaneMenuAction::Relink:
      relink_recorded_audio(editor);
      break;
    default:
      break;
  }
}

void set_audio_clip_volume(EditorState& editor, std::string_view id, double volume) {
  if (!first_scene(editor)) return;
  edit_audio_clips(editor, [&](std::vector<project::AudioClip>& clips) {
    for (project::AudioClip& clip : clips) {
      if (clip.id != id) continue;
      clip.volume = volume;
      break;
    }
  });
}

}  // namespace kr::app

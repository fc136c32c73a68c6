#include "app/voice_over/voice_over_takes.hpp"

#include <utility>
#include <variant>

#include "audio/audio_player.hpp"
#include "audio/take_file.hpp"
#include "engine/timeline.hpp"
#include "project/editing/voice_overs.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/sidebar/my_voice_rules.hpp"

namespace kr::app {
namespace {

bool export_busy(const ExportPanelState& panel) {
  return panel.job.has_value() || !std::holds_alternative<ExportOutcomeNone>(panel.outcome);
}

void set_master_volume(audio::SharedAudioPlayer& player, float volume) {
  std::lock_guard lock(player.mutex);
  player.state.volume = volume;
}

// Playback stops and the project is heard again.
void stop_take_playback(EditorState& editor) {
  editor.playing = false;
  audio::SharedAudioPlayer& player = *editor.audio.player;
  std::lock_guard lock(player.mutex);
  player.state.playing = false;
  player.state.volume = 1;
}

}  // namespace

void start_voice_over_recording(EditorState& editor, const recording::AudioServices& services) {
  if (editor.voice_over_take || export_busy(editor.export_panel)) return;
  const engine::SegmentList& segments = editor.session.segments;
  if (segments.empty() || editor.playhead_ms >= editor.timeline_end_ms() - kTakeRewindMargin) {
    editor.playhead_ms = 0;
    audio::player_seek(*editor.audio.player, 0);
  }
  const double source_start_ms = engine::timeline_source_time(segments, editor.playhead_ms).value_or(0);
  std::string label = recorder_microphone_name(editor, services.devices);
  editor.voice_over_meter.reset();
  auto take = audio::open_microphone(editor.chosen_microphone, source_start_ms, label, services);
  if (!take) {
    show_notice(editor, "Could not start the microphone: " + take.error().text());
    return;
  }
  editor.voice_over_window_open = true;
  show_notice(editor, "Recording voice-over from " + label);
  editor.voice_over_take = std::move(*take);
  set_master_volume(*editor.audio.player, 0);
  editor.playing = false;
  audio::player_pause(*editor.audio.player);
  toggle_playback(editor);
}

std::string kept_take_notice(bool silent, bool distorted, std::string_view label) {
  const std::string name(label);
  if (silent) {
    return "Voice-over is silent: " + name +
           " sent no voice (muted, input volume too low, or in use by a call?). Choose another microphone in "
           "Audio, or raise its input volume in the system sound settings.";
  }
  if (distorted) {
    return "Added voice-over, but it is distorted: " + name +
           " was too loud and cut off the peaks. Lower its input volume in the system sound settings (or move "
           "back from it) and record again.";
  }
  return "Added voice-over";
}

void add_voice_over_take(EditorState& editor) {
  if (!editor.voice_over_take) return;
  audio::MicrophoneTake take = std::move(*editor.voice_over_take);
  editor.voice_over_take.reset();
  stop_take_playback(editor);
  const std::string label = take.device_name;
  const double source_start_ms = take.anchor_ms;
  auto finished = audio::voice_over_take_file_name(std::move(take), audio::package_take_folder(editor.package_path()));
  if (!finished) {
    show_notice(editor, "Could not save the voice-over: " + finished.error().text());
    return;
  }
  if (std::holds_alternative<audio::TakeTooShort>(*finished)) {
    show_notice(editor, "Voice-over too short: discarded");
    return;
  }
  const auto& saved = std::get<audio::FinishedTake>(*finished);
  if (editor.session.package.project.scenes.empty()) {
    // The editor always opens projects with a scene; the file stays.
    show_notice(editor, "Could not add the voice-over: the project has no scene.");
    return;
  }
  project::VoiceOver take_item = project::new_recorded_voice_over(saved.file_name, source_start_ms, saved.duration_ms);
  const std::string id = take_item.id;
  undoable_edit(editor, [&] {
    editor.session.package.project.scenes.front().voiceOvers.push_back(std::move(take_item));
  });
  select_voice_over(editor, id);
  show_notice(editor, kept_take_notice(saved.silent, saved.distorted, label));
}

void end_voice_over_take_if_stopped(EditorState& editor) {
  if (editor.voice_over_take && !editor.playing) add_voice_over_take(editor);
}

std::string voice_over_meter_device(const EditorState& editor) {
  return editor.chosen_microphone ? editor.chosen_microphone->id : std::string(audio::kDefaultMicrophoneId);
}

void keep_voice_over_meter(EditorState& editor, double now_s, const MeterOpener& open) {
  if (editor.voice_over_take) return;
  keep_meter_open(editor.voice_over_meter, editor.voice_over_window.meter, voice_over_meter_device(editor), now_s,
                  open);
}

float sample_voice_over_meter(EditorState& editor, EditorClock::time_point now) {
  float level = 0;
  if (editor.voice_over_take) {
    level = editor.voice_over_take->level ? editor.voice_over_take->level->load() : 0.0f;
  } else if (editor.voice_over_meter && editor.voice_over_meter->level) {
    level = editor.voice_over_meter->level->load();
  }
  const float value = meter_bar_level(level);
  push_level_sample(editor.meter_history, editor.meter_pushed_at, value, now, kMeterHistoryLength);
  return value;
}

void close_voice_over_meter(EditorState& editor) {
  editor.voice_over_meter.reset();
  editor.meter_history.clear();
  editor.meter_pushed_at.reset();
}

const std::optional<WindowFraction>& voice_over_window_place(EditorState& editor) {
  VoiceOverWindowState& window = editor.voice_over_window;
  if (!window.place_read) {
    window.place = read_voice_over_window_place();
    window.place_read = true;
  }
  return window.place;
}

void set_voice_over_window_place(EditorState& editor, std::optional<WindowFraction> place, bool store) {
  editor.voice_over_window.place = place;
  editor.voice_over_window.place_read = true;
  if (store) write_voice_over_window_place(place);
}

}  // namespace kr::app

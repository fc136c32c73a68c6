#include "app/editor_frame.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/jobs.hpp"
#include "audio/audio_decoders.hpp"
#include "audio/audio_player.hpp"
#include "project/timeline/voice_settings.hpp"
#include "speech/cloud_voices.hpp"
#include "library/narration/my_voice_job.hpp"
#include "library/narration/narration_job.hpp"
#include "app/agent/agent_run.hpp"
#include "app/captions/transcription_job.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_save.hpp"
#include "app/editor_shortcuts.hpp"
#include "app/voice_over/voice_over_takes.hpp"
#include "app/narration/narration_panel_rules.hpp"
#include "app/sidebar/my_voice_rules.hpp"

namespace kr::app {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

bool package_folder_exists(const EditorState& editor) {
  std::error_code error;
  return std::filesystem::is_directory(editor.package_path(), error);
}

double elapsed_ms(EditorClock::time_point from, EditorClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void end_enhance(EditorState& editor) {
  editor.enhance.reset();
  editor.enhancing_voice_over.reset();
  editor.enhance_voice.reset();
  editor.enhance_progress.reset();
}

void apply_enhanced(EditorState& editor, const library::EnhanceDone& done) {
  const auto plays = [&](const project::VoiceOver& take) { return take.fileName == done.voice_over_file; };
  std::vector<project::Scene>& scenes = editor.session.package.project.scenes;
  if (scenes.empty() || std::none_of(scenes.front().voiceOvers.begin(), scenes.front().voiceOvers.end(), plays)) {
    show_notice(editor, std::string(kEnhanceTargetGone));
    return;
  }
  undoable_edit(editor, [&] {
    for (project::VoiceOver& take : editor.session.package.project.scenes.front().voiceOvers) {
      if (plays(take)) project::voice_over_apply_enhanced(take.fileName, take.source, done.new_file, done.label);
    }
  });
  audio::audio_decode_voice_overs(editor.audio, editor.session);
  const speech::CloudVoiceRef voice = speech::find_cloud_voice(done.label);
  show_notice(editor, voice ? "Re-voiced the voice-over as " + voice->name : std::string(kEnhanceCleaned));
}

void fail_enhance(EditorState& editor, std::string message) {
  if (message != library::kEnhanceCancelled) {
    editor.enhance_error.emplace(editor.enhancing_voice_over.value_or(""), std::move(message));
  }
}

}  // namespace

bool poll_enhance(EditorState& editor) {
  while (editor.enhance) {
    core::Received<library::EnhanceMessage> received = editor.enhance->messages.try_recv();
    if (received.status == core::RecvStatus::Empty) return true;
    if (received.status == core::RecvStatus::Closed) {
      fail_enhance(editor, std::string(kEnhanceStopped));
      end_enhance(editor);
      return false;
    }
    library::EnhanceMessage& message = *received.value;
    if (auto* progress = std::get_if<library::EnhanceProgress>(&message)) {
      editor.enhance_progress = *progress;
      continue;
    }
    if (auto* done = std::get_if<library::EnhanceDone>(&message)) apply_enhanced(editor, *done);
    else fail_enhance(editor, std::get<library::EnhanceFailed>(message).message);
    end_enhance(editor);
  }
  return false;
}

void autosave_step(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint) {
  if (!editor.last_edit_at || !editor.dirty) return;
  // Another window's changes are written over only when the user asks.
  if (editor.save_problem == kSaveChangedElsewhere) return;
  const auto since_last = input.now - *editor.last_edit_at;
  const auto since_first = editor.first_unsaved_edit_at ? input.now - *editor.first_unsaved_edit_at : since_last;
  auto left = std::min<EditorClock::duration>(kAutosaveDelay - since_last, kAutosaveLongest - since_first);
  if (editor.save_failed_at) left = std::max(left, kAutosaveFailedRetry - (input.now - *editor.save_failed_at));
  if (left <= EditorClock::duration::zero() && !input.pointer_held && package_folder_exists(editor)) {
    editor_save_project(editor, SaveForm::Quiet);
    // A frame more to show why it did not save (and to try again later).
    if (editor.save_problem) repaint.ask(kAutosaveRetry);
    return;
  }
  const auto wait = left <= EditorClock::duration::zero() ? milliseconds{0} : duration_cast<milliseconds>(left);
  repaint.ask(std::max(wait, kAutosaveRetry));
}

void playback_step(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint) {
  if (!editor.playing) return;
  const double elapsed = editor.playback_tick_at ? std::max(elapsed_ms(*editor.playback_tick_at, input.now), 0.0) : 0;
  editor.playback_tick_at = input.now;
  const audio::PlayheadStep step =
      audio::follow_player_playhead(editor.audio, editor.playhead_ms, elapsed, editor.timeline_end_ms(), input.now);
  editor.playhead_ms = step.playhead_ms;
  if (!step.playing) {
    editor.playing = false;
    audio::player_pause(*editor.audio.player);
  }
  repaint.ask(milliseconds{0});
}

void prepare_requested_transcription(EditorState& editor) {
  TranscriptionPanelState& state = editor.transcription;
  if (!state.requested) return;
  if (state.job) {
    state.requested.reset();
    return;
  }
  if (editor.needs_saving() && package_folder_exists(editor)) editor_save_project(editor, SaveForm::WithFeedback);
}

void editor_job_steps(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint) {
  apply_agent_events(editor);
  prepare_requested_transcription(editor);
  if (poll_transcription_job(editor)) repaint.ask(kJobRepaint);
  poll_narration(editor);
  if (library::narration_job_running(editor.narration)) repaint.ask(kJobRepaint);
  if (poll_enhance(editor)) repaint.ask(kJobRepaint);
  poll_my_voice(editor, input.now);
  const MyVoiceState& voice = editor.my_voice;
  if (voice.take || voice.meter) repaint.ask(kRecorderRepaint);
  else if (library::my_voice_job_running(voice.job)) repaint.ask(kJobRepaint);
}

void editor_frame_steps(EditorState& editor, const EditorFrameInput& input, std::vector<KeyPress>& presses,
                        FrameRepaint& repaint, platform::Dialogs& dialogs) {
  autosave_step(editor, input, repaint);
  if (audio::audio_decodes_pending(editor.audio)) repaint.ask(kDecodeRepaint);
  playback_step(editor, input, repaint);
  // Playback reaching the end (or a pause) ends a take recorded over it.
  end_voice_over_take_if_stopped(editor);
  if (editor_shortcuts_listen(editor, input.text_focused)) run_editor_shortcuts(editor, presses, dialogs);
  else if (input.text_focused)
    run_field_undo_shortcuts(editor, presses, input.field_passes_undo, input.field_passes_redo);
  editor_job_steps(editor, input, repaint);
}

}  // namespace kr::app

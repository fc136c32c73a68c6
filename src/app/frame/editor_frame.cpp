#include "app/frame/editor_frame.hpp"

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
#include "app/editor/editor_open.hpp"
#include "app/editor/editor_save.hpp"
#include "app/frame/editor_shortcuts.hpp"
#include "app/voice_over/voice_over_takes.hpp"
#include "app/narration/narration_panel_rules.hpp"
#include "app/sidebar/audio_panel_rules.hpp"
#include "app/sidebar/music_panel_rules.hpp"
#include "app/sidebar/photo_browser_rules.hpp"
#include "app/sidebar/my_voice_rules.hpp"

namespace kr::app {
namespace {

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

namespace {

// The time left until the quiet save is due at `now`; none while nothing
// waits unsaved, or while another window's changes hold it back (they are
// written over only when the user asks).
std::optional<EditorClock::duration> quiet_save_left(const EditorState& editor, EditorClock::time_point now) {
  if (!editor.last_edit_at || !editor.dirty) return std::nullopt;
  if (editor.save_problem == save_changed_elsewhere()) return std::nullopt;
  const auto since_last = now - *editor.last_edit_at;
  const auto since_first = editor.first_unsaved_edit_at ? now - *editor.first_unsaved_edit_at : since_last;
  auto left = std::min<EditorClock::duration>(kAutosaveDelay - since_last, kAutosaveLongest - since_first);
  if (editor.save_failed_at) left = std::max(left, kAutosaveFailedRetry - (now - *editor.save_failed_at));
  return left;
}

// Rounded up: a frame asked for a fraction of a millisecond early would find
// the save not yet due and wait the retry's 100 ms more.
milliseconds repaint_within(EditorClock::duration left) {
  const auto wait = left <= EditorClock::duration::zero() ? milliseconds{0} : std::chrono::ceil<milliseconds>(left);
  return std::max(wait, kAutosaveRetry);
}

}  // namespace

void autosave_step(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint) {
  const std::optional<EditorClock::duration> left = quiet_save_left(editor, input.now);
  if (!left) return;
  if (*left <= EditorClock::duration::zero() && !input.pointer_held && package_folder_exists(editor)) {
    editor_save_project(editor, SaveForm::Quiet);
    // A frame more to show why it did not save (and to try again later).
    if (editor.save_problem) repaint.ask(kAutosaveRetry);
    return;
  }
  repaint.ask(repaint_within(*left));
}

std::optional<milliseconds> quiet_save_repaint(const EditorState& editor, EditorClock::time_point now) {
  const std::optional<EditorClock::duration> left = quiet_save_left(editor, now);
  if (!left) return std::nullopt;
  return repaint_within(*left);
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

namespace {

// The downloads the sidebar started, whichever tab shows now.
void take_downloads(EditorState& editor) {
  take_photo_download(editor);
  if (const std::optional<std::string> track = take_music_track_job(editor.music_panel)) {
    const std::optional<project::MusicClip> part = selected_music_part(editor);
    choose_background_track(editor, part ? std::optional<std::string>(part->id) : std::nullopt, *track);
  }
}

}  // namespace

void editor_job_steps(EditorState& editor, const EditorFrameInput& input, FrameRepaint& repaint) {
  editor_take_input_events(editor);
  take_downloads(editor);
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

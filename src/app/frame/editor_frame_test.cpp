#include "app/frame/editor_frame.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/gui_wakes.hpp"
#include "project/document/document_test_support.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/edit_session.hpp"
#include "app/agent/agent_run.hpp"
#include "app/testing/agent_run_test_support.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_playback.hpp"
#include "app/testing/editor_app_test_support.hpp"
#include "app/editor/music_panel_state.hpp"
#include "app/sidebar/audio_panel_rules.hpp"
#include "app/sidebar/music_panel_rules.hpp"
#include "app/testing/quiet_editor.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class EditorFrame : public ::testing::Test {
 protected:
  EditorState& editor() { return shell.editor(); }
  // The project file as it is on disk.
  std::string saved() { return core::read_file(editor().package_path() / "project.json").value_or(""); }
  // One frame at `now` with nothing pressed.
  FrameRepaint frame(EditorClock::time_point now, bool pointer_held = false) {
    FrameRepaint repaint;
    std::vector<KeyPress> none;
    editor_frame_steps(editor(), {now, pointer_held, false}, none, repaint);
    return repaint;
  }
  // The save's step alone at `now`: the repaint it asks for.
  std::optional<milliseconds> autosave(EditorClock::time_point now, bool pointer_held = false) {
    FrameRepaint repaint;
    autosave_step(editor(), {now, pointer_held, false}, repaint);
    return repaint.within;
  }
  testing::EditorApp shell;
};

TEST_F(EditorFrame, SavesQuietlyOneAndAHalfSecondsAfterAnEdit) {
  const EditorClock::time_point edit = EditorClock::now();
  undoable_edit(editor(), [&] { editor().session.package.project.name = "Edited"; });
  editor().last_edit_at = edit;
  const std::string before = saved();

  EXPECT_EQ(autosave(edit + milliseconds{1400}), milliseconds{100});
  EXPECT_TRUE(editor().dirty);
  EXPECT_EQ(autosave(edit + milliseconds{200}), milliseconds{1300});
  // A button held (a drag) holds the save back and retries every 100 ms.
  EXPECT_EQ(autosave(edit + milliseconds{1600}, true), milliseconds{100});
  EXPECT_TRUE(editor().dirty);

  EXPECT_FALSE(autosave(edit + milliseconds{1500}));
  EXPECT_FALSE(editor().dirty);
  EXPECT_TRUE(editor().preview_stale);
  EXPECT_FALSE(editor().notice);  // quiet
  EXPECT_NE(saved(), before);
  EXPECT_NE(saved().find("Edited"), std::string::npos);
}

// Edits 0.6 s apart, each of which alone would hold the save back for
// 1.5 s: the save still comes 1.5 s after the first of them, and the next
// edit starts a new run.
TEST_F(EditorFrame, ARunOfEditsIsSavedSoonAfterItsFirstEdit) {
  const EditorClock::time_point first = EditorClock::now();
  for (int n = 0; n < 3; ++n) {
    undoable_edit(editor(), [&] { editor().session.package.project.name = "Edit " + std::to_string(n); });
    editor().last_edit_at = first + milliseconds{600 * n};
    if (n == 0) editor().first_unsaved_edit_at = first;
    EXPECT_TRUE(autosave(first + milliseconds{600 * n})) << n;
    EXPECT_TRUE(editor().dirty) << n;
  }
  EXPECT_EQ(editor().first_unsaved_edit_at, first);
  EXPECT_EQ(autosave(first + milliseconds{1300}), milliseconds{200});
  EXPECT_FALSE(autosave(first + milliseconds{1500}));
  EXPECT_FALSE(editor().dirty);
  EXPECT_FALSE(editor().first_unsaved_edit_at);
  EXPECT_NE(saved().find("Edit 2"), std::string::npos);

  const EditorClock::time_point next = EditorClock::now();
  undoable_edit(editor(), [&] { editor().session.package.project.name = "Edit 3"; });
  ASSERT_TRUE(editor().first_unsaved_edit_at);
  EXPECT_GE(*editor().first_unsaved_edit_at, next);
}

TEST_F(EditorFrame, AMissingFolderIsNotSavedAndRetried) {
  const EditorClock::time_point edit = EditorClock::now();
  undoable_edit(editor(), [&] { editor().session.package.project.name = "Edited"; });
  editor().last_edit_at = edit;
  const fs::path moved = editor().package_path().string() + ".moved";
  fs::rename(editor().package_path(), moved);
  EXPECT_EQ(autosave(edit + milliseconds{3000}), milliseconds{100});
  EXPECT_TRUE(editor().dirty);
  EXPECT_FALSE(fs::exists(editor().package_path()));
  fs::rename(moved, editor().package_path());
  frame(edit + milliseconds{3100});
  EXPECT_FALSE(editor().dirty);
}

TEST_F(EditorFrame, WallClockPlaybackStopsAtTheEnd) {
  const double end = editor().timeline_end_ms();
  ASSERT_GE(end, 1000);
  editor().playhead_ms = end - 500;
  ASSERT_EQ(toggle_playback(editor()), PlaybackToggle::Started);
  const EditorClock::time_point start = EditorClock::now();
  EXPECT_EQ(frame(start).within, milliseconds{0});
  EXPECT_EQ(editor().playhead_ms, end - 500);
  frame(start + milliseconds{200});
  EXPECT_NEAR(editor().playhead_ms, end - 300, 1e-6);
  EXPECT_TRUE(editor().playing);
  frame(start + milliseconds{900});
  EXPECT_EQ(editor().playhead_ms, end);
  EXPECT_FALSE(editor().playing);
  std::lock_guard lock(editor().audio.player->mutex);
  EXPECT_FALSE(editor().audio.player->state.playing);
}

TEST_F(EditorFrame, WithoutSegmentsPlaybackStopsAtOnce) {
  editor().session.package.project.scenes.front().slices.clear();
  editor_after_edit(editor());
  editor().dirty = false;
  ASSERT_EQ(editor().timeline_end_ms(), 0);
  toggle_playback(editor());
  frame(EditorClock::now());
  EXPECT_FALSE(editor().playing);
  EXPECT_EQ(editor().playhead_ms, 0);
}

TEST_F(EditorFrame, TheAgentsTranscriptionSavesFirstUnlessOneRuns) {
  editor().transcription.requested = std::optional<std::string>{"de"};
  // One runs: the request goes, its language with it.
  auto [sender, receiver] = core::make_channel<speech::TranscriptionEvent>();
  editor().transcription.job.emplace(TranscriptionPanelState::Running{std::move(receiver), nullptr});
  prepare_requested_transcription(editor());
  EXPECT_FALSE(editor().transcription.requested);
  EXPECT_EQ(editor().transcription.language, "");
  editor().transcription.job.reset();

  // Idle with unsaved edits: saved with feedback before the job starts.
  undoable_edit(editor(), [&] { editor().session.package.project.name = "Before transcribing"; });
  editor().transcription.requested = std::optional<std::string>{};
  prepare_requested_transcription(editor());
  EXPECT_FALSE(editor().dirty);
  EXPECT_NE(saved().find("Before transcribing"), std::string::npos);
  EXPECT_TRUE(editor().transcription.requested);  // the poll starts it
}

// An enhancement job of the first scene's first take whose channel the test
// holds.
core::Sender<library::EnhanceMessage> start_fake_enhance(EditorState& editor) {
  auto [sender, receiver] = core::make_channel<library::EnhanceMessage>();
  editor.enhance = library::EnhanceHandle{std::move(receiver), core::CancelFlag{}};
  editor.enhancing_voice_over = "take";
  return std::move(sender);
}

TEST_F(EditorFrame, EnhancementsApplyInOneStepUnlessTheirTakeWent) {
  const project::VoiceOver take = project::testing::voice_over_take("take", 0, 0);
  editor().session.package.project.scenes.front().voiceOvers = {take, take};
  editor().session.package.project.scenes.front().voiceOvers[1].id = "copy";
  editor_after_edit(editor());
  editor().undo_history.clear();

  // The take goes while the job works: the result is dropped.
  {
    core::Sender<library::EnhanceMessage> sender = start_fake_enhance(editor());
    sender.send(library::EnhanceProgress{1, 2});
    EXPECT_TRUE(poll_enhance(editor()));
    EXPECT_EQ(editor().enhance_progress->done, 1u);
    sender.send(library::EnhanceDone{"gone.wav", "gone-clean.wav", "clean"});
    EXPECT_FALSE(poll_enhance(editor()));
    EXPECT_EQ(editor().notice->text, kEnhanceTargetGone);
    EXPECT_TRUE(editor().undo_history.empty());
    EXPECT_FALSE(editor().enhance);
    EXPECT_FALSE(editor().enhance_progress);
  }
  // Both takes playing the file get the new one, as one undo step.
  {
    core::Sender<library::EnhanceMessage> sender = start_fake_enhance(editor());
    sender.send(library::EnhanceDone{"take.wav", "take-clean.wav", "clean"});
    EXPECT_FALSE(poll_enhance(editor()));
    EXPECT_EQ(editor().notice->text, kEnhanceCleaned);
    EXPECT_EQ(editor().undo_history.size(), 1u);
    for (const project::VoiceOver& v : editor().session.package.project.scenes.front().voiceOvers) {
      EXPECT_EQ(v.fileName, "take-clean.wav");
    }
  }
}

TEST_F(EditorFrame, AnEnhancementWhoseChannelClosesFails) {
  start_fake_enhance(editor());  // the sender goes at once
  EXPECT_FALSE(poll_enhance(editor()));
  ASSERT_TRUE(editor().enhance_error);
  EXPECT_EQ(editor().enhance_error->first, "take");
  EXPECT_EQ(editor().enhance_error->second, kEnhanceStopped);
  EXPECT_FALSE(editor().enhance);
  // A cancelled job ends silently.
  editor().enhance_error.reset();
  start_fake_enhance(editor()).send(library::EnhanceFailed{"cancelled"});
  EXPECT_FALSE(poll_enhance(editor()));
  EXPECT_FALSE(editor().enhance_error);
}

// A project opened before its input events were read shows its first
// picture without them; their reading wakes the GUI once done, and the frame
// that follows takes them and draws the preview anew, with no input.
TEST_F(EditorFrame, InputEventsReadAfterTheFirstPictureDrawThePreviewAnew) {
  auto later = session::open_package(shell.package, render::testing::test_gpu(), session::InputEventsRead::Later);
  ASSERT_TRUE(later) << later.error().chain();
  shell.app.screen = EditorScreen{testing::open_quiet_editor(std::move(*later))};
  kr::test::GuiWakes wakes;
  ASSERT_TRUE(render_canvas_frame(editor()));  // its screen picture starts the reading
  EXPECT_TRUE(editor().session.input_timeline.mouse_points.empty());
  EXPECT_FALSE(canvas_needs_render(editor()));
  for (int seen = 0; editor().session.input_events_job;) {
    ASSERT_TRUE(wakes.wait_for_more_than(seen)) << "the events were not taken, and nothing woke the GUI again";
    seen = wakes.count();
    frame(EditorClock::now());
  }
  EXPECT_FALSE(editor().session.input_timeline.mouse_points.empty());
  EXPECT_TRUE(canvas_needs_render(editor())) << "the picture drawn without the events stays";
}

// A track downloaded while the audio panel is not drawn (another tab shows)
// becomes the video's music in the frame that follows, in one undo step.
TEST_F(EditorFrame, ATrackDownloadedBehindAnotherTabBecomesTheMusic) {
  MusicPanelState& music = editor().music_panel;
  auto [sender, receiver] = core::make_channel<library::MusicJobReply>();
  music.job_receiver = std::move(receiver);
  music.job = MusicJobDownload{"1"};
  ASSERT_TRUE(sender.send(library::MusicJobReply(std::string("Jamendo Song.mp3"))));
  frame(EditorClock::now());
  EXPECT_TRUE(music_job_idle(music));
  EXPECT_EQ(current_track_name(editor(), std::nullopt), "Jamendo Song.mp3");
  EXPECT_EQ(editor().undo_history.size(), 1u);
}

// A run of two edits and a seek before the playhead's start, applied by the
// frame as they come; the run's end leaves one undo step back to the start.
TEST(EditorFrameAgent, AScriptedRunLeavesOneUndoStep) {
  testing::AgentEditorFixture f;
  EditorState& editor = f.editor();
  const std::string name = editor.session.package.project.name;
  const auto frame = [&] {
    FrameRepaint repaint;
    std::vector<KeyPress> none;
    editor_frame_steps(editor, {EditorClock::now(), false, false}, none, repaint);
  };
  editor.playhead_ms = 2000;
  {
    core::Sender<agent::AgentEvent> events = f.manual_run();
    project::Project edited = editor.session.package.project;
    edited.name = "First";
    events.send(agent::AgentEvent{agent::AgentEvent::ProjectEdited{edited}});
    edited.name = "Second";
    events.send(agent::AgentEvent{agent::AgentEvent::ProjectEdited{edited}});
    events.send(agent::AgentEvent{agent::AgentEvent::Seek{-50}});
    frame();
    EXPECT_EQ(editor.session.package.project.name, "Second");
    EXPECT_EQ(editor.playhead_ms, 0);
    EXPECT_TRUE(f.panel().run);
  }
  frame();
  EXPECT_FALSE(f.panel().run);
  EXPECT_EQ(editor.undo_history.size(), 1u);
  EXPECT_EQ(editor.notice->text, agent_edits_applied_notice());
  editor_undo(editor);
  EXPECT_EQ(editor.session.package.project.name, name);
}

}  // namespace
}  // namespace kr::app

#include "app/screens/loading.hpp"

#include <gtest/gtest.h>

#include "app/testing/app_test_support.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

using testing::AppFixture;
using testing::open_test_session;

// Starts an open job for `source` from the picker and answers it with an
// error.
void answer_with_error(AppFixture& f, const fs::path& source, JobError error) {
  f.frame();
  f.app->pending_open = source;
  f.frame();
  ASSERT_EQ(f.screen(), "loading");
  f.jobs.answer(f.jobs.started.size() - 1, OpenOutcome(tl::unexpect, std::move(error)));
  f.frame();
}

TEST(LoadingAnswers, CancelledAndNotAPackageLeaveOnlyANotice) {
  struct Case {
    std::string name;
    JobError error;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"cancelled below a context",
       JobError(session::SessionError(core::ProjectError::cancelled()).with_context("importing the package")),
       "Import of \u201cLong Video\u201d cancelled"},
      {"cancelled in a recording error", JobError(recording::RecordingError(core::ProjectError::cancelled())),
       "Import of \u201cLong Video\u201d cancelled"},
      {"not a package", JobError(core::ProjectError::not_a_package("/x/Long Video.mp4")),
       "\u201cLong Video.mp4\u201d is not a Kestrova project or recording"},
  };
  for (const Case& c : cases) {
    AppFixture f;
    answer_with_error(f, "/x/Long Video.mp4", c.error);
    EXPECT_EQ(f.screen(), "picker") << c.name;
    EXPECT_FALSE(f.app->error_message) << c.name;
    ASSERT_TRUE(f.app->picker()->notice) << c.name;
    EXPECT_EQ(f.app->picker()->notice->text, c.notice) << c.name;
  }
}

TEST(LoadingAnswers, OtherFailuresFillTheErrorDialog) {
  struct Case {
    std::string name;
    JobError error;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a chain of causes",
       JobError(session::SessionError::message("no screen video").with_context("locating the screen recording")
                    .with_context("opening the project")),
       "Could not open /x/Demo.kestrova:\nopening the project: locating the screen recording: no screen video"},
      // A cancelled conversion without a package error is a failure like any
      // other.
      {"a capture cancel", JobError(recording::RecordingError::capture("cancelled")),
       "Could not open /x/Demo.kestrova:\ncapture: cancelled"},
      {"a message", JobError::message("the file has no video"),
       "Could not open /x/Demo.kestrova:\nthe file has no video"},
  };
  for (const Case& c : cases) {
    AppFixture f;
    answer_with_error(f, "/x/Demo.kestrova", c.error);
    EXPECT_EQ(f.screen(), "picker") << c.name;
    EXPECT_EQ(f.app->error_message, c.message) << c.name;
    EXPECT_FALSE(f.app->picker()->notice) << c.name;
  }
}

TEST(LoadingAnswers, AJobGoneWithoutAnswerAndTheErrorDialog) {
  AppFixture f;
  f.frame();
  f.app->pending_open = fs::path("/x/Demo.kestrova");
  f.frame();
  f.jobs.drop(0);
  int dialogs = 0;
  f.app->hooks.draw_error_dialog = [&](App&, Frame&, const std::string&) { return ++dialogs == 2; };
  f.frame();
  EXPECT_EQ(f.screen(), "picker");
  EXPECT_EQ(f.app->error_message, "Could not open /x/Demo.kestrova:\nthe project loader stopped unexpectedly");
  // The dialog shows in the same frame; its dismissal clears the text.
  EXPECT_EQ(dialogs, 1);
  f.frame();
  EXPECT_EQ(dialogs, 2);
  EXPECT_FALSE(f.app->error_message);
}

TEST(LoadingScreen, SpinnerUntilProgressThenTheCardAndItsCancel) {
  AppFixture f;
  f.frame();
  f.host.time = 12.5;
  f.app->pending_open = fs::path("/x/Screencast.mov");
  f.frame();
  std::optional<LoadingView> seen;
  bool click_cancel = false;
  f.app->hooks.draw_loading = [&](App&, Frame&, const LoadingView& view) {
    seen = view;
    return click_cancel;
  };
  f.frame();
  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->show_card);
  EXPECT_EQ(seen->spinner_text, "Opening Screencast");
  EXPECT_EQ(seen->started_seconds, 12.5);
  EXPECT_FALSE(seen->adding);

  const JobProgress& progress = f.jobs.started[0].progress;
  progress.progress.set_total(2000);
  progress.progress.set_done(500);
  f.host.clear_requests();
  f.frame();
  EXPECT_TRUE(seen->show_card);
  EXPECT_DOUBLE_EQ(seen->fraction, 0.25);
  EXPECT_EQ(f.host.repaint_after, std::chrono::milliseconds(100));

  click_cancel = true;
  f.frame();
  EXPECT_TRUE(progress.cancel.is_cancelled());

  // Done equal to total shows the spinner again.
  progress.progress.set_done(2000);
  f.frame();
  EXPECT_FALSE(seen->show_card);
}

TEST(LoadingScreen, ASecondOpenReplacesTheFirstAndCancelsIt) {
  AppFixture f;
  f.frame();
  f.app->pending_open = fs::path("/x/First.kestrova");
  f.frame();
  f.app->pending_open = f.folder / "Second.kestrova";
  f.frame();
  ASSERT_EQ(f.jobs.started.size(), 2u);
  EXPECT_TRUE(f.jobs.started[0].progress.cancel.is_cancelled());
  // The first answer goes to nobody; the second opens.
  f.jobs.answer(0, OpenOutcome(tl::unexpect, JobError::message("late")));
  f.jobs.answer(1, open_test_session(f.folder.path(), "Second"));
  f.frame();
  EXPECT_EQ(f.screen(), "editor");
  EXPECT_FALSE(f.app->error_message);
}

TEST(LoadingRecent, AnImportDropsUnreadableEntriesAndAnOpenDoesNot) {
  AppFixture f;
  const fs::path gone = f.folder / "Gone.kestrova";
  const fs::path kept = f.folder / "Kept.kestrova";
  fs::create_directories(kept);
  f.app->prefs.recent = {gone, kept};

  // Opening a package as it is: the unreadable entry stays.
  f.open_in_editor("Plain");
  EXPECT_EQ(load_prefs().recent, (std::vector<fs::path>{f.folder / "Plain.kestrova", gone, kept}));

  // An import (the opened package differs from the source) drops it.
  f.app->pending_open = f.folder / "Clip.mp4";
  f.frame();
  f.jobs.answer(1, open_test_session(f.folder.path(), "Clip"));
  f.frame();
  EXPECT_EQ(f.screen(), "editor");
  EXPECT_EQ(load_prefs().recent,
            (std::vector<fs::path>{f.folder / "Clip.kestrova", f.folder / "Plain.kestrova", kept}));
}

TEST(LoadingAppend, TheEditorReopensAndShowsTheAppendNotice) {
  AppFixture f;
  EditorState& editor = f.open_in_editor("Base");
  const double timeline_end = editor.timeline_end_ms();
  EXPECT_GT(timeline_end, 0);
  editor.dirty = true;
  int saves = 0;
  f.app->services.save_editor = [&](EditorState& state) {
    ++saves;
    state.dirty = false;
  };
  const fs::path added = f.folder / "Extra.mp4";
  f.app->hooks.files = [&](App& app, Frame& frame) {
    if (app.editor()) start_append_job(app, frame, added);
  };
  f.frame();
  f.app->hooks.files = nullptr;
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(f.screen(), "loading");
  EXPECT_TRUE(f.app->loading_is_append);
  ASSERT_EQ(f.appends.size(), 1u);
  AppendJob& job = f.appends[0];
  EXPECT_EQ(job.package_path, f.folder / "Base.kestrova");
  EXPECT_EQ(job.added_path, added);
  EXPECT_EQ(job.current_length_ms, timeline_end) << "the append's progress starts from the timeline's end";

  std::optional<LoadingView> seen;
  f.app->hooks.draw_loading = [&](App&, Frame&, const LoadingView& view) {
    seen = view;
    return false;
  };
  f.frame();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->adding);
  EXPECT_TRUE(seen->video_like);

  // The job could not append but reopened the project.
  {
    std::lock_guard lock(job.append_notice->mutex);
    job.append_notice->text = "the video has no picture";
  }
  std::move(job.reply).send(testing::open_package_session(f.folder / "Base.kestrova"));
  f.frame();
  EXPECT_EQ(f.screen(), "editor");
  EXPECT_EQ(f.app->error_message,
            "Could not add " + added.string() + " to this project:\nthe video has no picture");
  std::lock_guard lock(f.app->append_notice->mutex);
  EXPECT_FALSE(f.app->append_notice->text);
}

}  // namespace
}  // namespace kr::app

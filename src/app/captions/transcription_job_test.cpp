#include "app/captions/transcription_job.hpp"

#include <chrono>
#include <future>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/editor_app_test_support.hpp"
#include "app/testing/polling.hpp"
#include "app/testing/tiny_whisper_model.hpp"
#include "app/captions/transcription_stage.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TranscriptionJobs : public ::testing::Test {
 protected:
  TranscriptionJobs() { editor().transcription.settings = testing::tiny_whisper_settings(); }
  EditorState& editor() { return shell.editor(); }
  TranscriptionPanelState& state() { return editor().transcription; }
  // Polls as the frames do until the job ends.
  bool finishes() { return testing::poll_while([&] { return poll_transcription_job(editor()); }, 60s); }
  testing::EditorApp shell;
};

TEST_F(TranscriptionJobs, AJobRunsToItsResultAndRebuildsTheCaptions) {
  state().last_result = Result<std::uint64_t, std::string>(fail(std::string("old")));
  start_transcription(state(), editor().package_path());
  ASSERT_TRUE(state().job);
  EXPECT_FALSE(state().last_result) << "cleared by the start";
  EXPECT_TRUE(std::holds_alternative<speech::TranscriptionPreparing>(state().progress));
  // A second start while one runs is dropped.
  core::Receiver<speech::TranscriptionEvent>* first = &state().job->events;
  start_transcription(state(), editor().package_path());
  EXPECT_EQ(&state().job->events, first);
  editor().rendered_preview_time = 1.0;
  ASSERT_TRUE(finishes());
  ASSERT_TRUE(state().last_result);
  ASSERT_TRUE(*state().last_result) << state().last_result->error();
  EXPECT_FALSE(state().job);
  EXPECT_FALSE(editor().rendered_preview_time);
  EXPECT_TRUE(fs::exists(editor().package_path() / "transcripts" / "microphone-session-0.json"));
  const std::uint64_t words = **state().last_result;
  std::size_t caption_words = 0;
  for (const auto& line : editor().session.captions.lines) caption_words += line.words.size();
  EXPECT_LE(caption_words, words);
  EXPECT_TRUE(editor().undo_history.empty()) << "a transcription edits no project field";
}

TEST_F(TranscriptionJobs, ResultLines) {
  struct Case {
    Result<std::uint64_t, std::string> result;
    std::string text;
    bool failed;
  };
  const Case cases[] = {
      {std::uint64_t{12}, "Transcribed 12 words.", false},
      {std::uint64_t{0}, "No speech was found in the microphone recording or voice-overs.", false},
      {fail(std::string("cancelled")), "Cancelled.", false},
      {fail(std::string("loading x: bad magic")), "Transcription failed: loading x: bad magic", true},
  };
  EXPECT_FALSE(transcription_result_line(state()));
  for (const Case& c : cases) {
    state().last_result = c.result;
    const auto line = transcription_result_line(state());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, c.text);
    EXPECT_EQ(line->failed, c.failed);
  }
}

TEST_F(TranscriptionJobs, CancelEndsWithCancelled) {
  // The model is held back until the cancel is set, so the job sees it.
  std::promise<void> go;
  state().settings = testing::tiny_whisper_settings(go.get_future().share());
  start_transcription(state(), editor().package_path());
  cancel_transcription(state());
  EXPECT_TRUE(poll_transcription_job(editor())) << "running until the job stops";
  go.set_value();
  ASSERT_TRUE(finishes());
  ASSERT_TRUE(state().last_result);
  EXPECT_EQ(transcription_result_line(state())->text, "Cancelled.");
}

TEST_F(TranscriptionJobs, AClosedChannelEndsTheJob) {
  auto [sender, receiver] = core::make_channel<speech::TranscriptionEvent>();
  sender.send(speech::TranscriptionTranscribing{40, 0, 2});
  state().job = TranscriptionPanelState::Running{std::move(receiver), std::make_shared<std::atomic<bool>>(false)};
  { auto gone = std::move(sender); }
  EXPECT_FALSE(poll_transcription_job(editor()));
  EXPECT_FALSE(state().job);
  ASSERT_TRUE(state().last_result);
  EXPECT_EQ(state().last_result->error(), kTranscriptionStopped);
  EXPECT_EQ(transcription_stage_text(state().progress), "Transcribing part 1 of 2\u2026 40%");
}

TEST_F(TranscriptionJobs, ADeletedPackageStaysGone) {
  const fs::path package = editor().package_path();
  const fs::path moved = package.string() + ".moved";
  fs::rename(package, moved);
  start_transcription(state(), package);
  ASSERT_TRUE(finishes());
  ASSERT_TRUE(state().last_result);
  EXPECT_FALSE(*state().last_result);
  EXPECT_FALSE(fs::exists(package)) << "the job made the package again";
  fs::rename(moved, package);
}

TEST_F(TranscriptionJobs, TheAgentsRequestStartsWithItsLanguage) {
  state().language = "fr";
  state().requested = std::optional<std::string>("de");
  EXPECT_TRUE(poll_transcription_job(editor()));
  EXPECT_FALSE(state().requested);
  ASSERT_TRUE(finishes());
  ASSERT_TRUE(state().last_result);
}

}  // namespace
}  // namespace kr::app

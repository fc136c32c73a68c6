#include "app/editor/my_voice_form.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

TEST(MyVoiceForm, ChoosingKeepsOneEntryPerTickInTickOrder) {
  std::vector<fs::path> chosen = {"/s/a.wav", "/s/b.wav"};
  set_recording_chosen(chosen, "/s/a.wav", false);
  set_recording_chosen(chosen, "/s/a.wav", true);
  EXPECT_EQ(chosen, (std::vector<fs::path>{"/s/b.wav", "/s/a.wav"}));
  // Paths compare as paths: "/s//b.wav" is "/s/b.wav"; both copies go.
  chosen = {"/s/b.wav", "/s/c.wav", "/s//b.wav"};
  EXPECT_TRUE(recording_chosen(chosen, "/s//c.wav"));
  set_recording_chosen(chosen, "/s/b.wav", false);
  EXPECT_EQ(chosen, (std::vector<fs::path>{"/s/c.wav"}));
}

TEST(MyVoiceForm, LengthsReadAsMinutesAndHundredths) {
  const std::vector<std::pair<double, std::string>> cases = {
      {7'250, "0:07.25"}, {65'000, "1:05.00"}, {125'400, "2:05.40"}, {-5, "0:00.00"},
      {59'999, "1:00.00"}, {59'994, "0:59.99"}, {0, "0:00.00"},   {3'600'000, "60:00.00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(take_length_text(ms), text) << ms;
}

TEST(MyVoiceForm, MakingWaitsForTheRecordingTheLengthAndTheConsent) {
  struct Case {
    bool recording;
    bool consent;
    double ms;
    std::optional<std::string_view> reason;
  };
  const std::vector<Case> cases = {
      {false, true, 9'999, "Record at least 10 seconds"},
      {false, true, 10'000, std::nullopt},
      {true, true, 30'000, "Stop the recording first"},
      {true, false, 0, "Stop the recording first"},
      {false, false, 10'000, "Confirm that it is your own voice"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make_my_voice_blocker(c.recording, c.consent, c.ms), c.reason) << c.ms;
  }
  MyVoiceState form;
  form.recordings = {{"/s/a.wav", std::nullopt, 4'000}, {"/s/b.wav", std::nullopt, 6'000},
                     {"/s/c.wav", std::nullopt, 9'000}};
  form.chosen = {"/s/a.wav", "/s/c.wav"};
  EXPECT_DOUBLE_EQ(chosen_length_ms(form), 13'000);
}

// A take with no stream holding `seconds` of captured audio at 16 kHz, with
// the counters that judge it.
audio::MicrophoneTake captured_take(double seconds, std::uint32_t voiced, std::uint32_t clipped) {
  audio::MicrophoneTake take;
  take.sample_rate = 16000;
  take.capture = std::make_shared<audio::TakeCaptureCell>();
  take.capture->capture.samples.assign(static_cast<std::size_t>(seconds * 16000), 0.1f);
  take.capture->capture.voiced_windows = voiced;
  take.capture->capture.clipped_samples = clipped;
  take.started_at = steady_clock::now();
  return take;
}

TEST(MyVoiceForm, ASampleIsJudgedSavedAndChosen) {
  test::TempFolder temp;
  const fs::path folder = temp.path() / "cache/my-voice-recordings";
  constexpr std::string_view kSilent =
      "That recording is silent: the microphone sent no voice (muted, or its input volume is too low?).";
  constexpr std::string_view kLoud =
      "That recording is distorted: the microphone was too loud. Lower its input volume or move back, and record "
      "again.";
  struct Case {
    const char* what;
    double seconds;
    std::uint32_t voiced;
    std::uint32_t clipped;
    std::optional<std::string_view> message;
    bool listed;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"250 ms", 0.25, 5, 0, "Too short: hold on and read the text aloud, then press Stop.", false, false},
      {"silent", 5, 3, 0, kSilent, true, false},
      {"distorted", 5, 80, 20, kLoud, true, true},
      {"silent and distorted", 5, 0, 40, kSilent, true, false},
      {"good", 5, 80, 15, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MyVoiceState form;
    form.message = "left from before";
    form.take = captured_take(c.seconds, c.voiced, c.clipped);
    check_voice_sample(form, folder);
    EXPECT_FALSE(form.take);
    EXPECT_EQ(form.message, c.message);
    ASSERT_EQ(form.recordings.size(), c.listed ? 1u : 0u);
    EXPECT_EQ(form.chosen.size(), c.chosen ? 1u : 0u);
    if (!c.listed) continue;
    const VoiceSample& sample = form.recordings[0];
    EXPECT_TRUE(fs::is_regular_file(sample.path));
    EXPECT_EQ(sample.path.parent_path(), folder);
    EXPECT_EQ(fs::file_size(sample.path), 44 + 2 * static_cast<std::uintmax_t>(c.seconds * 16000));
    EXPECT_DOUBLE_EQ(sample.duration_ms, c.seconds * 1000);
    EXPECT_EQ(sample.silent, c.voiced < 4);
    EXPECT_EQ(sample.distorted, c.clipped >= 16);
    EXPECT_FALSE(sample.label);
  }
  // Only the four saved samples are in the folder: the short one left none.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

TEST(MyVoiceForm, ASampleWithoutAFolderOrUnwritableIsNotListed) {
  test::TempFolder temp;
  MyVoiceState form;
  form.message = "kept";
  form.take = captured_take(2, 40, 0);
  check_voice_sample(form, std::nullopt);
  EXPECT_FALSE(form.take);
  EXPECT_EQ(form.message, "kept");
  // A file where the folder must go.
  std::ofstream(temp.path() / "blocked") << "x";
  form.take = captured_take(2, 40, 0);
  check_voice_sample(form, temp.path() / "blocked");
  ASSERT_TRUE(form.message);
  EXPECT_TRUE(form.message->starts_with("Could not save the recording: ")) << *form.message;
  EXPECT_TRUE(form.recordings.empty());
  // Without a take nothing happens.
  check_voice_sample(form, temp.path());
  EXPECT_TRUE(form.recordings.empty());
}

TEST(MyVoiceForm, ATakeEndsAfterAMinuteAndClosingDropsItButKeepsTheChoices) {
  MyVoiceState form;
  EXPECT_FALSE(sample_take_due(form, steady_clock::now()));
  form.take = captured_take(1, 20, 0);
  const auto started = form.take->started_at;
  EXPECT_FALSE(sample_take_due(form, started + std::chrono::milliseconds(59'999)));
  EXPECT_TRUE(sample_take_due(form, started + std::chrono::seconds(60)));

  form.open = true;
  form.remake_id = "my_voice:abc";
  form.chosen = {"/s/a.wav"};
  form.consent = true;
  form.level_history = {0.1f, 0.2f};
  close_own_voice_form(form);
  EXPECT_FALSE(form.open);
  EXPECT_FALSE(form.remake_id);
  EXPECT_FALSE(form.take);
  EXPECT_TRUE(form.level_history.empty());
  EXPECT_EQ(form.chosen.size(), 1u);
  EXPECT_TRUE(form.consent);
}

TEST(MyVoiceForm, TheJobGetsTheChoicesAndABlankNameBecomesMyVoice) {
  MyVoiceState form;
  form.chosen = {"/s/b.wav", "/s/a.wav"};
  form.remake_id = "my_voice:n1";
  for (const auto& [typed, name, noisy] :
       std::vector<std::tuple<std::string, std::string, bool>>{{"   ", "My voice", false}, {"Anna", "Anna", true}}) {
    form.name_text = typed;
    form.no_noise_reduction = noisy;
    const library::MyVoiceRequest request = my_voice_request(form);
    EXPECT_EQ(request.name, name);
    EXPECT_EQ(request.recordings, form.chosen);
    EXPECT_EQ(request.remake_id, "my_voice:n1");
    EXPECT_EQ(request.reduce_noise, !noisy);
  }
}

TEST(MyVoiceForm, MakingItAgainReplacesTheTypedName) {
  MyVoiceState form;
  form.name_text = "Something typed";
  remake_my_voice(form, library::MyVoice{"my_voice:n1", "Narrator", "", 12});
  EXPECT_TRUE(form.open);
  EXPECT_EQ(form.name_text, "Narrator");
  EXPECT_EQ(form.remake_id, "my_voice:n1");
}

}  // namespace
}  // namespace kr::app

namespace kr::app {
namespace {

TEST(MyVoiceForm, CancelMidJobClosesTheFormAndTheJobStillFinishes) {
  test::TempFolder temp;
  MyVoiceState form;
  form.open = true;
  form.name_text = "   ";
  form.making_error = "old";
  form.chosen = {temp.path() / "gone.wav"};
  ASSERT_TRUE(start_make_my_voice(form));
  EXPECT_FALSE(start_make_my_voice(form)) << "one job at a time";
  EXPECT_FALSE(form.making_error);
  EXPECT_EQ(form.job.stage, 0);
  close_own_voice_form(form);
  EXPECT_FALSE(form.open);
  ASSERT_TRUE(library::my_voice_job_running(form.job));
  // The editor's frames drain it; a take left running meanwhile ends at 60 s.
  form.take = captured_take(2, 40, 0);
  const auto started = form.take->started_at;
  std::optional<Result<std::string>> finished;
  const auto deadline = steady_clock::now() + kr::test::kEventWaitLimit;
  while (!finished && steady_clock::now() < deadline) {
    finished = poll_own_voice_form(form, started + std::chrono::seconds(60), temp.path() / "samples");
    if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(finished);
  ASSERT_FALSE(*finished);
  EXPECT_TRUE(finished->error().text().starts_with("Could not read ")) << finished->error().text();
  EXPECT_EQ(form.making_error, finished->error().text());
  EXPECT_FALSE(form.take);
  EXPECT_EQ(form.recordings.size(), 1u);
}

}  // namespace
}  // namespace kr::app

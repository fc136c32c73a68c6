#include "library/narration/narration_commands.hpp"

#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/watched.hpp"
#include "project/document/slice.hpp"
#include "library/narration/narration_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NarrationCommands, PlayheadLabel) {
  const std::vector<std::pair<double, std::string>> cases = {
      {65250, "Add at 1:05.25"},
      {0, "Add at 0:00.00"},
      {-500, "Add at 0:00.00"},
      {3723400, "Add at 62:03.40"},
      {59999, "Add at 1:00.00"},
      {59994, "Add at 0:59.99"},
      {std::numeric_limits<double>::quiet_NaN(), "Add at 0:00.00"},
      {1e30, "Add at 4294967295:59.99"},
  };
  for (const auto& [ms, label] : cases) EXPECT_EQ(read_script_label(ms), label) << ms;
}

TEST(NarrationCommands, SpeedIsClampedOrNormal) {
  EXPECT_DOUBLE_EQ(narration_speed(2.0), 1.3);
  EXPECT_DOUBLE_EQ(narration_speed(0.5), 0.7);
  EXPECT_DOUBLE_EQ(narration_speed(1.1), 1.1);
  EXPECT_DOUBLE_EQ(narration_speed(std::nullopt), 1.0);
  EXPECT_DOUBLE_EQ(narration_speed(std::numeric_limits<double>::infinity()), 1.0);
}

engine::SegmentList cut_timeline() {
  // Source 10 s .. 20 s at normal speed, then 40 s .. 50 s at half speed.
  project::Slice first;
  first.sourceStartMs = 10000;
  first.sourceEndMs = 20000;
  project::Slice second;
  second.sourceStartMs = 40000;
  second.sourceEndMs = 50000;
  second.timeScale = 2;
  const std::vector<project::Slice> slices = {first, second};
  return engine::timeline_segments(slices);
}

TEST(NarrationCommands, ReadScriptTrimsAndStartsAtTheSourceTime) {
  NarrationJob idle;
  EXPECT_FALSE(read_script_enabled(idle, " \n\t\u00a0"));
  EXPECT_TRUE(read_script_enabled(idle, " a "));
  NarrationJob busy;
  begin_narration_job(busy, NarrationActivity::Preview);
  EXPECT_FALSE(read_script_enabled(busy, "a"));

  const auto segments = cut_timeline();
  const NarrationRequest at = read_script_request(12000, segments, "  Hello.\u00a0\n", "af_heart", "de", 1.2);
  EXPECT_EQ(at.text, "Hello.");
  EXPECT_EQ(at.voice, "af_heart");
  EXPECT_EQ(at.language, "de");
  EXPECT_FALSE(at.replaces);
  EXPECT_DOUBLE_EQ(at.speed, 1.2);
  EXPECT_DOUBLE_EQ(at.start_ms, 41000);  // 2 s into the half-speed piece
  EXPECT_DOUBLE_EQ(read_script_request(-500, segments, "a", "v", {}, 1).start_ms, 10000);
  EXPECT_DOUBLE_EQ(read_script_request(5000, engine::SegmentList(), "a", "v", {}, 1).start_ms, 0);
}

TEST(NarrationCommands, ReadAllRereadsEveryTakeInItsPlace) {
  EXPECT_EQ(read_all_label("Heart"), "Read all with Heart");
  std::vector<TakeToReread> takes = {
      {"t1", "el_eric", " One. ", 100}, {"t2", "af_bella", "Two.", 2000}, {"t3", "my_voice", "Three.", 3000}};
  const auto requests = read_all_requests(takes, "af_heart", "fr", 0.9);
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].text, takes[i].text);  // as stored
    EXPECT_EQ(requests[i].voice, "af_heart");    // the voices the takes had are ignored
    EXPECT_EQ(requests[i].language, "fr");
    EXPECT_EQ(requests[i].replaces, takes[i].id);
    EXPECT_DOUBLE_EQ(requests[i].speed, 0.9);
    EXPECT_DOUBLE_EQ(requests[i].start_ms, takes[i].start_ms);
  }

  testing::NarrationFixture f;
  f.answer_speech(test::Reply::status_only(500));
  NarrationJob job;
  read_all_takes(job, f.package, takes, "el_eric", std::nullopt, 1.0, f.services());
  EXPECT_TRUE(narration_job_running(job));
  EXPECT_EQ(job.take_count, 3u);
  EXPECT_FALSE(job.busy_take_id);
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (narration_job_running(job) && std::chrono::steady_clock::now() < deadline) {
    poll_narration_job(job);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(job.error);  // the server refuses: the first take's failure ends the job
}

TEST(NarrationCommands, ReadAgainNeedsAChangedScript) {
  NarrationJob idle;
  EXPECT_FALSE(read_again_enabled(idle, "  Hello.\n", "Hello."));
  EXPECT_EQ(read_again_hover(false), "Change the script to read it again");
  EXPECT_FALSE(read_again_enabled(idle, "   ", "Hello."));
  EXPECT_TRUE(read_again_enabled(idle, "Hello you.", "Hello."));
  EXPECT_EQ(read_again_hover(true), "Replace this take with the new script, in the same place");
  NarrationJob busy;
  begin_narration_job(busy, NarrationActivity::Reading);
  EXPECT_FALSE(read_again_enabled(busy, "Hello you.", "Hello."));

  const std::vector<std::pair<std::optional<double>, double>> speeds = {{2.0, 1.3}, {0.5, 0.7}, {std::nullopt, 1.0}};
  for (const auto& [stored, read] : speeds) {
    const NarrationRequest r = read_again_request({"el_eric", " New text. "}, "vo-1", 4200, "es", stored);
    EXPECT_DOUBLE_EQ(r.speed, read);
    EXPECT_EQ(r.text, " New text. ");  // as typed
    EXPECT_EQ(r.voice, "el_eric");
    EXPECT_EQ(r.replaces, "vo-1");
    EXPECT_EQ(r.language, "es");
    EXPECT_DOUBLE_EQ(r.start_ms, 4200);
  }
}

TEST(NarrationCommands, LanguageMenuReportsOnlyAChange) {
  const auto entries = narration_language_entries("de");
  ASSERT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries[0].code, "en");
  EXPECT_EQ(entries[3].name, "German");
  EXPECT_EQ(entries[13].code, "zh");
  for (const auto& entry : entries) EXPECT_EQ(entry.ticked, entry.code == "de") << entry.code;
  EXPECT_TRUE(narration_language_entries(std::nullopt)[0].ticked);
  EXPECT_EQ(language_menu_choice(std::nullopt, "de"), "de");
  EXPECT_EQ(language_menu_choice(std::nullopt, "en"), std::nullopt);  // none is English
  EXPECT_EQ(language_menu_choice("de", "de"), std::nullopt);
  EXPECT_EQ(language_menu_choice("de", "en"), "en");
  EXPECT_EQ(stored_narration_language("en"), std::nullopt);
  EXPECT_EQ(stored_narration_language("ja"), "ja");
}

TEST(VoiceModelDownload, SendsProgressThenDone) {
  testing::NarrationFixture f;
  auto [sender, receiver] = core::make_channel<NarrationMessage>();
  voice_model_download_job(std::move(sender), {}, f.services().models);
  const auto messages = receiver.drain();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<NarrationDone>(messages.back()));
  // The set counts by its pinned lengths, here the stand-in's.
  std::uint64_t total = 0;
  for (const auto& file : speech::kokoro_model_files(f.services().models)) total += file.size;
  std::uint64_t done = 0;
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    const auto* progress = std::get_if<NarrationProgress>(&messages[i]);
    ASSERT_TRUE(progress) << i;
    EXPECT_EQ(progress->total, total);
    EXPECT_GE(progress->done, done);
    done = progress->done;
  }
  EXPECT_TRUE(speech::kokoro_model_installed());

  // Started from the panel: the slot runs it and ends without an error.
  NarrationJob job;
  start_voice_model_download(job, f.services().models);
  EXPECT_EQ(job.activity, NarrationActivity::ModelDownload);
  EXPECT_TRUE(narration_job_running(job));
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (narration_job_running(job) && std::chrono::steady_clock::now() < deadline) {
    poll_narration_job(job);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(narration_job_running(job));
  EXPECT_FALSE(job.error) << *job.error;

  // Removing it leaves nothing behind, twice over.
  EXPECT_EQ(remove_voice_model(), std::nullopt);
  EXPECT_FALSE(fs::exists(f.models / "kokoro-v1.0"));
  EXPECT_EQ(remove_voice_model(), std::nullopt);
}

TEST(VoiceModelDownload, AFailureEndsTheJobWithItsCauses) {
  testing::NarrationFixture f;
  auto settings = f.services().models;
  // The mirror is gone and the publisher answers 404: every address fails.
  f.server.route("GET", "/models-v1/kokoro-model.onnx", test::Reply::status_only(503));
  auto [sender, receiver] = core::make_channel<NarrationMessage>();
  voice_model_download_job(std::move(sender), {}, settings);
  auto messages = receiver.drain();
  ASSERT_FALSE(messages.empty());
  const auto* failed = std::get_if<NarrationFailed>(&messages.back());
  ASSERT_TRUE(failed);
  // A sentence that names the voice model and the answer, without addresses.
  EXPECT_TRUE(failed->message.starts_with("Could not download the voice model")) << failed->message;
  EXPECT_NE(failed->message.find("(status 503)"), std::string::npos) << failed->message;
  EXPECT_EQ(failed->message.find("https://"), std::string::npos) << failed->message;

  // Cancelled before it begins: "cancelled", ended silently by the poll.
  core::CancelFlag cancel;
  cancel.cancel();
  auto [tx, rx] = core::make_channel<NarrationMessage>();
  voice_model_download_job(std::move(tx), cancel, settings);
  auto cancelled = rx.drain();
  ASSERT_FALSE(cancelled.empty());
  ASSERT_TRUE(std::holds_alternative<NarrationFailed>(cancelled.back()));
  EXPECT_EQ(std::get<NarrationFailed>(cancelled.back()).message, "cancelled");
}

}  // namespace
}  // namespace kr::library

#include "library/narration/narration_read.hpp"

#include <ctime>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "project/editing/transcript_files.hpp"
#include "library/narration/narration_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::body_of;
using testing::cloud_reply;
using testing::NarrationFixture;

NarrationRequest request(std::string voice, std::string text = "Hello there.",
                         std::optional<std::string> replaces = std::nullopt) {
  NarrationRequest r;
  r.text = std::move(text);
  r.voice = std::move(voice);
  r.replaces = std::move(replaces);
  r.start_ms = 1250;
  return r;
}

// Every message of a job run on the calling thread.
std::vector<NarrationMessage> run_here(std::vector<NarrationRequest> requests, const fs::path& package,
                                       const NarrationServices& services, core::CancelFlag cancel = {}) {
  auto [sender, receiver] = core::make_channel<NarrationMessage>();
  run_narration_read(std::move(sender), std::move(requests), package, cancel, services);
  return receiver.drain();
}

const NarrationFailed* failure_of(const std::vector<NarrationMessage>& messages) {
  return messages.empty() ? nullptr : std::get_if<NarrationFailed>(&messages.back());
}
const NarrationTakes* takes_of(const std::vector<NarrationMessage>& messages) {
  return messages.empty() ? nullptr : std::get_if<NarrationTakes>(&messages.back());
}

project::TranscriptFile transcript_of(const fs::path& package, const std::string& file) {
  auto loaded = project::load_voice_over_transcript(package, file);
  EXPECT_TRUE(loaded && *loaded) << file;
  return loaded && *loaded ? **loaded : project::TranscriptFile{};
}

// Polls the slot until its job has ended (at most 60 s).
std::optional<std::vector<NarrationTake>> poll_until_done(NarrationJob& job) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (narration_job_running(job) && std::chrono::steady_clock::now() < deadline) {
    if (auto takes = poll_narration_job(job)) return takes;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

TEST(NarrationRead, OneJobReadsAStockAnOwnAndACloudVoice) {
  NarrationFixture f;
  f.add_own_voice();
  f.answer_speech(cloud_reply(36000, "Hi"));
  NarrationJob job;
  spawn_narration_read(job, f.package,
                       {request("af_heart"), request("my_voice:a", "Hello there.", "take-2"), request("el_eric")},
                       f.services());
  EXPECT_EQ(job.activity, NarrationActivity::Reading);
  EXPECT_EQ(job.take_count, 3u);
  EXPECT_FALSE(job.all_cloud);
  EXPECT_FALSE(job.busy_take_id);
  const auto takes = poll_until_done(job);
  ASSERT_TRUE(takes) << job.error.value_or("no takes");
  ASSERT_EQ(takes->size(), 3u);
  EXPECT_FALSE(narration_job_running(job));

  const std::vector<std::string> engines = {"kokoro", "chatterbox", "elevenlabs"};
  const std::vector<std::string> voices = {"af_heart", "my_voice:a", "el_eric"};
  for (std::size_t i = 0; i < 3; ++i) {
    const NarrationTake& take = (*takes)[i];
    EXPECT_TRUE(take.file_name.starts_with("narration-")) << take.file_name;
    EXPECT_TRUE(fs::is_regular_file(f.voiceovers() / take.file_name)) << take.file_name;
    EXPECT_GT(take.duration_ms, 0);
    EXPECT_EQ(take.voice, voices[i]);
    EXPECT_EQ(take.text, "Hello there.");
    EXPECT_DOUBLE_EQ(take.start_ms, 1250);
    const auto transcript = transcript_of(f.package, take.file_name);
    EXPECT_EQ(transcript.location.type, "voice-over-file");
    EXPECT_EQ(transcript.location.fileName, take.file_name);
    EXPECT_EQ(transcript.generator.type, engines[i]);
    EXPECT_EQ(transcript.generator.model, voices[i]);
    EXPECT_EQ(transcript.generator.language, "en");
    EXPECT_FALSE(transcript.generator.prompt);
    ASSERT_FALSE(transcript.transcript.empty()) << engines[i];
    EXPECT_EQ(transcript.transcript[0].index, 0u);
  }
  EXPECT_EQ((*takes)[1].replaces, "take-2");
  // Three files: the same millisecond never lands two takes in one file.
  std::set<std::string> names;
  for (const auto& take : *takes) names.insert(take.file_name);
  EXPECT_EQ(names.size(), 3u);
  EXPECT_DOUBLE_EQ((*takes)[2].duration_ms, 1500);  // 36,000 samples
  // The local voice model came from the model server, file by file.
  EXPECT_EQ(f.model_requests().size(), speech::kokoro_model_files().size());
}

TEST(NarrationVoiceLabel, NamesEachKindOfVoice) {
  testing::VoiceFolders folders;
  folders.add_voice("a", R"({"name":"Ann","seconds":6,"createdAt":"2025-01-01T10:00:00Z"})");
  speech::set_cloned_cloud_voice("Tolva", folders.catalogue);
  const std::pair<std::string, std::string> cases[] = {
      {"af_heart", "Heart"},           {"my_voice", "Ann"},        {"my_voice:a", "Ann"},
      {"my_voice:zz", "My voice"},     {"el_eric", "Eric"},        {"el_my_voice", "Tolva"},
      {"my_voicex", "my_voicex"},      {"unknown_voice", "unknown_voice"},
  };
  for (const auto& [voice, label] : cases) EXPECT_EQ(narration_voice_label(voice, folders.catalogue), label) << voice;
}

TEST(NarrationRead, StartingFillsTheSlotOrLeavesItAlone) {
  NarrationFixture f;
  f.answer_speech(test::Reply::status_only(500));
  {
    NarrationJob job;
    job.error = "older";
    spawn_narration_read(job, f.package, {}, f.services());
    EXPECT_FALSE(narration_job_running(job));
    EXPECT_EQ(job.error, "older");
  }
  {
    NarrationJob job;
    auto running = begin_narration_job(job, NarrationActivity::ModelDownload);
    job.error = "older";
    spawn_narration_read(job, f.package, {request("el_eric")}, f.services());
    EXPECT_EQ(job.activity, NarrationActivity::ModelDownload);
    EXPECT_EQ(job.error, "older");
    EXPECT_TRUE(running.sender.receiver_alive());
  }
  struct Case {
    std::vector<NarrationRequest> requests;
    std::optional<std::string> busy;
    bool all_cloud;
  };
  const std::vector<Case> cases = {
      {{request("el_eric", "a", "abc")}, "abc", true},
      {{request("el_eric")}, std::nullopt, true},
      {{request("el_eric", "a", "abc"), request("el_brian", "b", "def")}, std::nullopt, true},
      {{request("el_eric"), request("af_heart")}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    NarrationJob job;
    job.error = "older";
    spawn_narration_read(job, f.package, c.requests, f.services());
    EXPECT_TRUE(narration_job_running(job));
    EXPECT_EQ(job.busy_take_id, c.busy);
    EXPECT_EQ(job.all_cloud, c.all_cloud);
    EXPECT_EQ(job.take_count, c.requests.size());
    EXPECT_FALSE(job.error);
    cancel_narration_job(job);
    poll_until_done(job);
  }
}

TEST(NarrationRead, ChecksTheModelsTheVoicesNeed) {
  NarrationFixture f;
  f.answer_speech(cloud_reply(2400));
  // Own voices need the voice-cloning model, which this table cannot fetch.
  {
    const auto messages = run_here({request("af_heart"), request("my_voice:a")}, f.package, f.services());
    ASSERT_TRUE(failure_of(messages));
    EXPECT_TRUE(failure_of(messages)->message.starts_with("this build has no checksum for ")) << failure_of(messages)->message;
    // The local voice model was made complete first, with progress.
    EXPECT_EQ(f.model_requests().size(), speech::kokoro_model_files().size());
    EXPECT_TRUE(std::holds_alternative<NarrationProgress>(messages.front()));
    EXPECT_TRUE(speech::kokoro_model_installed());
  }
  // Cloud voices only: no model is looked at.
  {
    const fs::path folder = f.models / "kokoro-v1.0";
    fs::remove_all(folder);
    const auto messages = run_here({request("el_eric"), request("el_es_alberto")}, f.package, f.services());
    ASSERT_TRUE(takes_of(messages));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(fs::exists(folder));
  }
  // "my_voice2" is no own voice: it is looked up among the local voices.
  {
    const auto messages = run_here({request("my_voice2")}, f.package, f.services());
    ASSERT_TRUE(failure_of(messages));
    EXPECT_EQ(failure_of(messages)->message, "unknown voice my_voice2");
  }
  EXPECT_TRUE(is_own_voice_id("my_voice"));
  EXPECT_TRUE(is_own_voice_id("my_voice:abc"));
  EXPECT_FALSE(is_own_voice_id("my_voice2"));
  EXPECT_FALSE(is_own_voice_id("el_my_voice"));
}

// Cloud takes; the speech request numbered `at` (from 1) sets the cancel flag.
struct CancelledRun {
  std::vector<NarrationMessage> messages;
  std::size_t wav_files = 0;
  std::size_t transcripts = 0;
};
CancelledRun cancel_at(std::size_t at) {
  NarrationFixture f;
  core::CancelFlag cancel;
  auto count = std::make_shared<std::atomic<std::size_t>>(0);
  f.answer_speech([cancel, count, at](const test::RecordedRequest&) {
    if (count->fetch_add(1) + 1 == at) cancel.cancel();
    return cloud_reply(2400);
  });
  CancelledRun run;
  run.messages = run_here({request("el_eric"), request("el_brian"), request("el_george")}, f.package,
                          f.services(), cancel);
  for (const auto& entry : fs::directory_iterator(f.voiceovers())) run.wav_files += entry.path().extension() == ".wav";
  for (const auto& entry : fs::directory_iterator(f.package / "transcripts")) {
    run.transcripts += entry.path().extension() == ".json";
  }
  return run;
}

TEST(NarrationRead, CancelFinishesTheTakeUnderWay) {
  const CancelledRun second = cancel_at(2);
  ASSERT_TRUE(failure_of(second.messages));
  EXPECT_EQ(failure_of(second.messages)->message, "cancelled");
  EXPECT_EQ(second.wav_files, 2u);
  EXPECT_EQ(second.transcripts, 2u);

  const CancelledRun last = cancel_at(3);
  ASSERT_TRUE(takes_of(last.messages));
  EXPECT_EQ(takes_of(last.messages)->takes.size(), 3u);
  EXPECT_EQ(last.wav_files, 3u);
}

TEST(NarrationTake, LanguageOfTheTranscriptAndTheRequest) {
  NarrationFixture f;
  f.answer_speech(cloud_reply(36000));
  struct Case {
    const char* voice;
    std::optional<std::string_view> language;
    std::optional<std::string> sent;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"el_es_alberto", "de", "es", "es"},   // the voice's own language wins
      {"el_eric", std::nullopt, std::nullopt, "en"},
      {"el_eric", "fr", "fr", "fr"},
      {"af_heart", "de", std::nullopt, "en"},  // local voices read English
  };
  std::size_t cloud_calls = 0;
  for (const Case& c : cases) {
    auto take = synthesize_narration_take(f.package, "Hello there.", c.voice, 1.3, c.language, f.services());
    ASSERT_TRUE(take) << c.voice << ": " << take.error().text();
    EXPECT_EQ(transcript_of(f.package, take->file_name).generator.language, c.written) << c.voice;
    if (std::string_view(c.voice).starts_with("el_")) {
      const auto requests = f.server.requests_to(testing::kVoicePath);
      ASSERT_EQ(requests.size(), ++cloud_calls);
      const core::Json body = body_of(requests.back());
      EXPECT_EQ(body.contains("language"), c.sent.has_value()) << c.voice;
      if (c.sent) {
        EXPECT_EQ(body["language"].get<std::string>(), *c.sent);
      }
      EXPECT_EQ(body["speed"].get<double>(), 1.3);
      EXPECT_DOUBLE_EQ(take->duration_ms, 1500);
    }
  }
}

TEST(NarrationTake, AFailedTranscriptKeepsTheWav) {
  NarrationFixture f;
  f.answer_speech(cloud_reply(2400));
  ASSERT_TRUE(core::atomic_write(f.package / "transcripts", "a file where the folder goes"));
  auto take = synthesize_narration_take(f.package, "Hi.", "el_eric", 1.0, std::nullopt, f.services());
  ASSERT_FALSE(take);
  EXPECT_NE(take.error().text().find("transcripts"), std::string::npos) << take.error().text();
  std::size_t wavs = 0;
  for (const auto& entry : fs::directory_iterator(f.voiceovers())) wavs += entry.path().extension() == ".wav";
  EXPECT_EQ(wavs, 1u);

  // A file where `voiceovers` goes fails before anything is read.
  NarrationFixture g;
  g.answer_speech(cloud_reply(2400));
  ASSERT_TRUE(core::atomic_write(g.voiceovers(), "x"));
  auto blocked = synthesize_narration_take(g.package, "Hi.", "el_eric", 1.0, std::nullopt, g.services());
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().text().starts_with("could not create ")) << blocked.error().text();
}

// The package goes while the voice reads: no take is written and nothing
// makes the package again.
TEST(NarrationTake, APackageDeletedWhileReadingStaysDeleted) {
  NarrationFixture f;
  const fs::path package = f.package;
  const test::Reply reply = cloud_reply(2400);
  f.answer_speech([=](const test::RecordedRequest&) {
    fs::remove_all(package);
    return reply;
  });
  auto take = synthesize_narration_take(f.package, "Hi.", "el_eric", 1.0, std::nullopt, f.services());
  ASSERT_FALSE(take);
  EXPECT_EQ(take.error().text(), "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(f.package));
}

// Takes of one millisecond, in UTC.
void two_takes_of_one_millisecond() {
  test::ScopedEnv zone("TZ", "UTC");
  tzset();
  const auto instant = std::chrono::sys_days(std::chrono::year(2025) / 1 / 2) + 3h + 4min + 5s + 67ms;
  EXPECT_EQ(narration_take_stem(instant), "narration-20250102-030405-067");

  NarrationFixture f;
  f.answer_speech(cloud_reply(2400));
  NarrationServices services = f.services();
  services.now = [instant] { return instant; };
  fs::create_directories(f.voiceovers() / "narration-20250102-030405-067-2.wav");  // a folder takes a name too
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    auto take = synthesize_narration_take(f.package, "Hi.", "el_eric", 1.0, std::nullopt, services);
    ASSERT_TRUE(take) << take.error().text();
    names.push_back(take->file_name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"narration-20250102-030405-067.wav", "narration-20250102-030405-067-3.wav"}));
  EXPECT_NE(transcript_of(f.package, names[0]).location.fileName, transcript_of(f.package, names[1]).location.fileName);
}

TEST(NarrationTakeNames, NamedAfterTheLocalMillisecondAndNeverShared) {
  two_takes_of_one_millisecond();
  tzset();  // back to the zone of the environment
}

}  // namespace
}  // namespace kr::library

#include "library/narration/my_voice_job.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "core/testing/scoped_env.hpp"
#include "media/audio.hpp"
#include "speech/clone_speech.hpp"
#include "speech/model_files.hpp"
#include "speech/testing/stand_in_pins.hpp"
#include "library/voices/my_voice.hpp"
#include "library/narration/voice_preview.hpp"
#include "library/voices/voice_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The instant new voices are made at: 2026-03-04 05:06:07.089 UTC.
system_clock::time_point made_at() {
  return sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7} + milliseconds{89};
}
constexpr std::string_view kNewId = "my_voice:20260304050607089";

struct VoiceRun {
  Result<std::string> result = fail_with("no result");
  std::vector<MyVoiceJobMessage> messages;
};

// Private folders, the voice-cloning stand-in (linked, or served by a
// loopback model hub) and recordings that ffmpeg makes.
struct MakeVoiceFixture {
  testing::VoiceFolders voices;
  test::HttpsServer hub{{"huggingface.co"}};
  fs::path models = voices.temp.path() / "models";
  test::ScopedEnv models_env{"KR_WHISPER_MODELS", models.string()};
  // The stand-in's files pinned as the model store must accept them.
  std::unique_ptr<speech::testing::StandInPins> pins = pins_of("standard");
  std::map<std::string, fs::path> made;

  MakeVoiceFixture() { fs::create_directories(models); }

  static fs::path stand_in(const std::string& kind) {
    return fs::path(KR_CLONE_MODELS_DIR) / kind / "chatterbox-turbo-q4";
  }
  static std::unique_ptr<speech::testing::StandInPins> pins_of(const std::string& kind) {
    auto pinned = std::make_unique<speech::testing::StandInPins>();
    pinned->add_folder("chatterbox-turbo-q4", stand_in(kind));
    return pinned;
  }
  void link_model(const std::string& kind = "standard") {
    fs::create_directory_symlink(stand_in(kind), models / "chatterbox-turbo-q4");
    pins = pins_of(kind);
  }
  // The stand-in's files served where the model hub's addresses point.
  void serve_model() {
    for (const auto& file : speech::clone_model_files()) {
      auto bytes = core::read_file(stand_in("standard") / file.relative_name);
      ASSERT_TRUE(bytes) << file.relative_name;
      hub.route("GET", file.source_url.substr(file.source_url.find('/', 8)), test::Reply::bytes(*bytes));
    }
  }

  // A 24 kHz mono WAV file: one second of silence, `voice_s` of a ±0.5
  // square wave at 220 Hz, one second of silence.
  fs::path recording(double voice_s) {
    const std::string key = std::to_string(voice_s);
    if (auto found = made.find(key); found != made.end()) return found->second;
    const fs::path path = voices.temp.path() / ("take-" + key + ".wav");
    const std::string end = std::to_string(1 + voice_s);
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=exprs=0.5*(2*lt(mod(t*220\\,1)\\,0.5)-1)*gte(t\\,1)*lt(t\\," +
                                end + "):s=24000:d=" + std::to_string(voice_s + 2) + "' -ac 1 -c:a pcm_s16le '" +
                                path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    made[key] = path;
    return path;
  }

  VoiceRun make(std::vector<fs::path> recordings, std::optional<std::string> remake = std::nullopt,
           bool reduce_noise = false) {
    auto [sender, receiver] = core::make_channel<MyVoiceJobMessage>();
    MyVoiceRequest request;
    request.recordings = std::move(recordings);
    request.name = "Ann";
    request.remake_id = std::move(remake);
    request.reduce_noise = reduce_noise;
    request.services.now = made_at;
    request.services.models.pinned = pins->table();
    make_my_voice_worker(std::move(request), std::move(sender));
    VoiceRun run;
    run.messages = receiver.drain();
    EXPECT_FALSE(run.messages.empty());
    if (!run.messages.empty()) {
      auto* finished = std::get_if<MyVoiceFinished>(&run.messages.back());
      EXPECT_TRUE(finished) << "the last message is not Finished";
      if (finished) run.result = finished->result;
      run.messages.pop_back();
    }
    return run;
  }

  fs::path folder_of(std::string_view id) const { return voices.voices() / std::string(id.substr(9)); }
};

std::vector<float> read_wav(const fs::path& path) {
  auto audio = media::decode_audio(path, 24000, 1, std::nullopt);
  EXPECT_TRUE(audio) << path;
  return audio ? *audio->samples : std::vector<float>{};
}

float peak_of(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

std::string error_of(const VoiceRun& run) { return run.result ? "(succeeded)" : run.result.error().message; }

// The messages as short words: "S0", "D", "S1", "P", for order checks.
std::vector<std::string> shape_of(const std::vector<MyVoiceJobMessage>& messages) {
  std::vector<std::string> shape;
  for (const auto& message : messages) {
    if (auto* stage = std::get_if<MyVoiceStage>(&message)) {
      shape.push_back("S" + std::to_string(stage->step));
    } else if (std::holds_alternative<MyVoiceModelDownload>(message)) {
      if (shape.empty() || shape.back() != "D") shape.push_back("D");
    } else if (std::holds_alternative<MyVoicePreviewProgress>(message)) {
      if (shape.empty() || shape.back() != "P") shape.push_back("P");
    }
  }
  return shape;
}

TEST(MyVoiceJob, ThreeRecordingsOfFourSecondsMakeAVoice) {
  MakeVoiceFixture f;
  f.serve_model();
  const fs::path take = f.recording(4);
  const VoiceRun run = f.make({take, take, take});
  ASSERT_TRUE(run.result) << error_of(run);
  EXPECT_EQ(*run.result, kNewId);
  EXPECT_EQ(shape_of(run.messages), (std::vector<std::string>{"S0", "D", "S1", "P"}));

  // Downloads count the whole set (by its pinned lengths, here the
  // stand-in's), always with a total; previews rise to 1.
  std::uint64_t total = 0;
  for (const auto& file : speech::clone_model_files({.pinned = f.pins->table()})) total += file.size;
  std::uint64_t last_done = 0;
  std::vector<float> fractions;
  for (const auto& message : run.messages) {
    if (auto* download = std::get_if<MyVoiceModelDownload>(&message)) {
      EXPECT_EQ(download->kind, 0);
      EXPECT_EQ(download->total, total);
      EXPECT_GE(download->done, last_done);
      last_done = download->done;
    } else if (auto* progress = std::get_if<MyVoicePreviewProgress>(&message)) {
      fractions.push_back(progress->fraction);
    }
  }
  ASSERT_GE(fractions.size(), 3u);
  EXPECT_EQ(fractions.front(), 0.0f);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_FLOAT_EQ(fractions.back(), 1.0f);

  const fs::path folder = f.folder_of(kNewId);
  const auto recordings = read_wav(folder / "recordings.wav");
  EXPECT_EQ(recordings.size(), 302400u);  // 3 x 4 s and two gaps of 0.3 s
  EXPECT_NEAR(peak_of(recordings), 0.89f, 2.0f / 32767);  // 16-bit precision
  // Noise reduction off: the square wave comes through unfiltered.
  EXPECT_TRUE(std::all_of(recordings.begin(), recordings.end(),
                          [](float s) { return s == 0.0f || std::fabs(std::fabs(s) - 0.89f) < 2.0f / 32767; }));
  EXPECT_EQ(read_wav(folder / "reference.wav").size(), 302400u);

  const auto voice = read_my_voice(kNewId);
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->name, "Ann");
  EXPECT_EQ(voice->seconds, 12.6);
  EXPECT_EQ(voice->createdAt, "2026-03-04T05:06:07.089+00:00");
  const auto preview = own_voice_preview_path(*voice);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->filename(), "my_voice_20260304050607089-20260304T0506070890000.pcm");
  EXPECT_TRUE(read_cached_preview(*preview));

  // With the model in place, no download is reported; noise reduction
  // filters the recordings.
  const std::size_t model_requests = f.hub.requests().size();
  const VoiceRun again = f.make({take, take, take}, std::string(kNewId), true);
  ASSERT_TRUE(again.result) << error_of(again);
  EXPECT_EQ(shape_of(again.messages), (std::vector<std::string>{"S0", "S1", "P"}));
  EXPECT_EQ(f.hub.requests().size(), model_requests);
  const auto filtered = read_wav(folder / "recordings.wav");
  EXPECT_FALSE(std::all_of(filtered.begin(), filtered.end(),
                           [](float s) { return s == 0.0f || std::fabs(std::fabs(s) - 0.89f) < 2.0f / 32767; }));
}

TEST(MyVoiceJob, TooLittleVoiceFailsWithTheRoundedSeconds) {
  MakeVoiceFixture f;
  f.link_model();
  const fs::path short_take = f.recording(0.9);
  const fs::path silent = f.recording(0);
  const struct {
    std::vector<fs::path> recordings;
    std::string seconds;
  } cases[] = {
      {{}, "0"},
      {{short_take, silent, short_take}, "0"},
      {{f.recording(4.8), f.recording(4.8)}, "10"},  // 9.6 s
  };
  for (const auto& c : cases) {
    const VoiceRun run = f.make(c.recordings);
    EXPECT_EQ(error_of(run), "These recordings have " + c.seconds +
                                 " s of voice; at least 10 s are needed (about 20 s sounds best). Record more, or "
                                 "pick more takes.");
    EXPECT_TRUE(run.messages.empty());
  }
  EXPECT_FALSE(fs::exists(f.voices.voices()));
}

TEST(MyVoiceJob, ShortClipsAreLeftOutWithoutAGap) {
  MakeVoiceFixture f;
  f.link_model();
  const VoiceRun run = f.make({f.recording(6), f.recording(0.9), f.recording(6)});
  ASSERT_TRUE(run.result) << error_of(run);
  EXPECT_EQ(read_wav(f.folder_of(*run.result) / "recordings.wav").size(), 2u * 144000 + 7200);
}

TEST(MyVoiceJob, NinetySecondsAreTheMostAndLaterFilesAreNotRead) {
  MakeVoiceFixture f;
  f.link_model();
  const fs::path take = f.recording(50);
  const VoiceRun run = f.make({take, take, f.voices.temp.path() / "deleted.wav"});
  ASSERT_TRUE(run.result) << error_of(run);
  const fs::path folder = f.folder_of(*run.result);
  EXPECT_EQ(read_wav(folder / "recordings.wav").size(), 2160000u);
  EXPECT_EQ(read_wav(folder / "reference.wav").size(), 360000u);
  EXPECT_EQ(read_my_voice(*run.result)->seconds, 15.0);
}

TEST(MyVoiceJob, ADeletedRecordingFailsBeforeTheModelIsLookedFor) {
  MakeVoiceFixture f;
  f.serve_model();
  const fs::path gone = f.voices.temp.path() / "gone.wav";
  const VoiceRun run = f.make({f.recording(6), gone, f.recording(6)});
  EXPECT_TRUE(error_of(run).starts_with("Could not read " + gone.string() + ": ")) << error_of(run);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(f.hub.requests().empty());
}

TEST(MyVoiceJob, RemakesKeepAnAcceptedIdAndReplaceAllThreeFiles) {
  MakeVoiceFixture f;
  f.link_model();
  const fs::path take = f.recording(6);
  f.voices.add_voice("abc1", R"({"name":"Old","seconds":3,"createdAt":"2024-01-01T00:00:00Z"})", 3, 3);
  f.voices.add_preview("my_voice_abc1-20240101T000000Z.pcm");
  const VoiceRun run = f.make({take, take}, "my_voice:abc1");
  ASSERT_TRUE(run.result) << error_of(run);
  EXPECT_EQ(*run.result, "my_voice:abc1");
  EXPECT_EQ(read_wav(f.folder_of("my_voice:abc1") / "recordings.wav").size(), 2u * 144000 + 7200);
  EXPECT_EQ(read_wav(f.folder_of("my_voice:abc1") / "reference.wav").size(), 295200u);
  EXPECT_EQ(read_my_voice("my_voice:abc1")->name, "Ann");
  EXPECT_EQ(read_my_voice("my_voice:abc1")->seconds, 12.3);
  EXPECT_FALSE(fs::exists(f.voices.previews() / "my_voice_abc1-20240101T000000Z.pcm"));

  // An id the store does not accept gets a new one.
  const VoiceRun renamed = f.make({take, take}, "my_voice:abc_1");
  ASSERT_TRUE(renamed.result) << error_of(renamed);
  EXPECT_EQ(*renamed.result, kNewId);
}

TEST(MyVoiceJob, AFailedRemakeKeepsTheOldFiles) {
  MakeVoiceFixture f;
  f.link_model();
  const fs::path folder = f.voices.add_voice("abc1", R"({"name":"Old","seconds":3})", 3);
  fs::create_directory(folder / "recordings.wav");
  const std::string reference = testing::text_of(folder / "reference.wav");
  const VoiceRun run = f.make({f.recording(6), f.recording(6)}, "my_voice:abc1");
  EXPECT_TRUE(error_of(run).starts_with("Could not save your voice: ")) << error_of(run);
  EXPECT_EQ(testing::text_of(folder / "reference.wav"), reference);
  EXPECT_EQ(testing::text_of(folder / "voice.json"), R"({"name":"Old","seconds":3})");
  EXPECT_TRUE(fs::is_directory(folder / "recordings.wav"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 3u);  // no temporary file left
}

TEST(MyVoiceJob, APreviewFailureLeavesNoVoice) {
  MakeVoiceFixture f;
  f.link_model("bad-encoder");
  const VoiceRun run = f.make({f.recording(6), f.recording(6)});
  EXPECT_TRUE(error_of(run).starts_with("Could not read with your voice: ")) << error_of(run);
  EXPECT_FALSE(fs::exists(f.folder_of(kNewId)));
}

TEST(MyVoiceJob, TheSlotKeepsTheProgressUntilTheVoiceIsMade) {
  MakeVoiceFixture f;
  f.link_model();
  MyVoiceJob job;
  MyVoiceRequest input;
  input.recordings = {f.recording(6), f.recording(6)};
  input.name = "Ann";
  input.services.now = made_at;
  input.services.models.pinned = f.pins->table();
  spawn_make_my_voice(job, std::move(input));
  ASSERT_TRUE(my_voice_job_running(job));
  std::optional<Result<std::string>> finished;
  const auto deadline = steady_clock::now() + seconds(120);
  while (!finished && steady_clock::now() < deadline) {
    finished = poll_my_voice_job(job);
    std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_TRUE(finished);
  ASSERT_TRUE(*finished) << finished->error().message;
  EXPECT_EQ(**finished, kNewId);
  EXPECT_FALSE(my_voice_job_running(job));
  EXPECT_FALSE(job.stage);
  EXPECT_FALSE(job.preview_fraction);

  // A job whose thread ended without its last message does not keep the slot.
  auto [sender, receiver] = core::make_channel<MyVoiceJobMessage>();
  job.receiver = std::move(receiver);
  sender.send(MyVoiceStage{0});
  { auto gone = std::move(sender); }
  auto stopped = poll_my_voice_job(job);
  ASSERT_TRUE(stopped && !*stopped);
  EXPECT_EQ(stopped->error().message, "the voice job stopped unexpectedly");
  EXPECT_FALSE(my_voice_job_running(job));
}

TEST(MyVoiceJob, PreviewProgressIsTheShareOfTheSentenceRead) {
  EXPECT_FLOAT_EQ(speech::clone_reading_fraction(30, 40, 60, 100), 0.8f);
  EXPECT_FLOAT_EQ(speech::clone_reading_fraction(100, 40, 60, 100), 0.992f);
  auto [sender, receiver] = core::make_channel<MyVoiceJobMessage>();
  report_speech_progress(sender, 0.5f);
  auto messages = receiver.drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::get<MyVoicePreviewProgress>(messages[0]).fraction, 0.5f);
  { auto gone = std::move(receiver); }
  report_speech_progress(sender, 0.7f);  // a gone receiver is ignored
}

}  // namespace
}  // namespace kr::library

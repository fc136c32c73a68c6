#include "library/voices/enhance.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>

#include <gtest/gtest.h>

#include "core/base64.hpp"
#include "media/audio.hpp"
#include "project/editing/transcript_files.hpp"
#include "library/voices/studio_voice.hpp"
#include "library/voices/voice_test_support.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;
using testing::body_of;
using testing::keys_of;
using testing::VoiceFolders;
using testing::VoiceServer;

constexpr std::size_t kSecond = kEnhanceSampleRate;

std::vector<float> noise(std::size_t n, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> samples(n);
  for (auto& s : samples) s = value(random);
  return samples;
}

void expect_covering(const std::vector<EnhancePiece>& pieces, std::size_t total) {
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().start, 0u);
  EXPECT_EQ(pieces.back().end, total);
  for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].start, pieces[i - 1].end);
}

TEST(EnhancePlan, CutsOnlyTakesLongerThanFortyEightSeconds) {
  std::vector<float> take(kEnhanceLongestPiece, 0.1f);
  EXPECT_EQ(plan_enhance_chunks(take), (std::vector<EnhancePiece>{{0, kEnhanceLongestPiece}}));
  take.push_back(0.1f);
  const auto pieces = plan_enhance_chunks(take);
  ASSERT_EQ(pieces.size(), 2u);
  expect_covering(pieces, take.size());
  EXPECT_TRUE(plan_enhance_chunks({}).empty());
}

TEST(EnhancePlan, TheFirstQuietestWindowWins) {
  std::vector<float> take(60 * kSecond, 0.3f);
  std::fill(take.begin() + kEnhanceSearchStart, take.begin() + kEnhanceSearchEnd, 0.0f);
  const auto pieces = plan_enhance_chunks(take);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].end, kEnhanceSearchStart + kEnhanceCutOffset);

  // A quieter moment later in the stretch is where the cut goes.
  std::vector<float> dip(60 * kSecond, 0.3f);
  const std::size_t quiet = kEnhanceSearchStart + 300 * kEnhanceWindowStep;
  std::fill(dip.begin() + quiet, dip.begin() + quiet + kEnhanceWindow, 0.01f);
  EXPECT_EQ(plan_enhance_chunks(dip)[0].end, quiet + kEnhanceCutOffset);
}

TEST(EnhancePlan, PiecesLastTwentyEightToFortySecondsAndTheLastEightToFortyEight) {
  for (const double seconds : {49.0, 75.0, 100.0, 300.0, 3600.0 / 7}) {
    const auto take = noise(static_cast<std::size_t>(seconds * kSecond));
    const auto pieces = plan_enhance_chunks(take);
    expect_covering(pieces, take.size());
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      const std::size_t length = pieces[i].end - pieces[i].start;
      EXPECT_GE(length, kEnhanceSearchStart + kEnhanceCutOffset) << seconds;
      EXPECT_LT(length, kEnhanceSearchEnd) << seconds;
    }
    const std::size_t last = pieces.back().end - pieces.back().start;
    EXPECT_GE(last, kEnhanceTailKeep) << seconds;
    EXPECT_LE(last, kEnhanceLongestPiece) << seconds;
  }
}

TEST(EnhanceSeams, FadeOnlyAtInnerSeams) {
  const std::vector<float> flat(1000, 1.0f);
  std::vector<float> only = flat;
  apply_seam_fades(only, true, true);
  EXPECT_EQ(only, flat);

  std::vector<float> first = flat;
  apply_seam_fades(first, true, false);
  EXPECT_EQ(first.front(), 1.0f);
  EXPECT_EQ(first.back(), 0.0f);
  EXPECT_FLOAT_EQ(first[first.size() - 1 - 110], 0.5f);
  EXPECT_EQ(first[first.size() - 1 - 220], 1.0f);

  std::vector<float> middle = flat;
  apply_seam_fades(middle, false, false);
  EXPECT_EQ(middle.front(), 0.0f);
  EXPECT_FLOAT_EQ(middle[110], 0.5f);
  EXPECT_EQ(middle[220], 1.0f);
  EXPECT_EQ(middle.back(), 0.0f);

  std::vector<float> tiny(4, 1.0f);  // the fade is as long as the piece
  apply_seam_fades(tiny, false, true);
  EXPECT_EQ(tiny, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));

  std::vector<float> longer = flat;
  fit_to_length(longer, 10);
  EXPECT_EQ(longer.size(), 10u);
  std::vector<float> shorter(3, 1.0f);
  fit_to_length(shorter, 5);
  EXPECT_EQ(shorter, (std::vector<float>{1, 1, 1, 0, 0}));
}

TEST(EnhanceNames, StemLabelAndLocalTime) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 27;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  struct Case {
    std::string source;
    std::optional<std::string> voice;
    std::string stem;
  };
  const std::vector<Case> cases = {
      {"voiceover-T1.wav", std::nullopt, "voiceover-T1-clean-20261227-030405"},
      {"voiceover-T1.wav", "el_eric", "voiceover-T1-eric-20261227-030405"},
      {"voiceover-T1.wav", "el_my_voice", "voiceover-T1-my_voice-20261227-030405"},
      {"take.v2.wav", "el_el_x", "take.v2-x-20261227-030405"},
      {"take", std::nullopt, "take-clean-20261227-030405"},
      {"\xff\xfe.wav", std::nullopt, "voiceover-clean-20261227-030405"},
      {"", std::nullopt, "voiceover-clean-20261227-030405"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enhanced_take_stem(c.source, enhance_file_label(c.voice), t), c.stem) << c.source;
  }
}

TEST(EnhanceNames, ANewTakeNeverReplacesAFile) {
  test::TempFolder temp;
  ASSERT_TRUE(core::atomic_write(temp.path() / "x.wav", "earlier take"));
  fs::create_directories(temp.path() / "x 2.wav");
  auto name = write_enhanced_take(temp.path(), "x", std::vector<float>(10, 0.5f));
  ASSERT_TRUE(name) << name.error().text();
  EXPECT_EQ(*name, "x 3.wav");
  EXPECT_EQ(testing::text_of(temp.path() / "x.wav"), "earlier take");
  EXPECT_EQ(fs::file_size(temp.path() / "x 3.wav"), 44u + 20);
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 3);

  auto failed = write_enhanced_take(temp.path() / "missing", "x", std::vector<float>(10, 0.5f));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text().starts_with("could not write ")) << failed.error().text();
}

// A package with one recorded take in `voiceovers`, the backend answering
// "voice-enhance" with MP3 files that ffmpeg makes.
struct EnhanceSetup {
  VoiceFolders f;
  VoiceServer server;
  fs::path package = f.temp.path() / "Demo.kestrova";
  fs::path voiceovers = package / "voiceovers";
  fs::path tmp = f.temp.path() / "tmp";
  test::ScopedEnv tmpdir{"TMPDIR", tmp.string()};

  EnhanceSetup() {
    fs::create_directories(voiceovers);
    fs::create_directories(tmp);
  }

  void add_take(const std::string& name, const std::vector<float>& samples) {
    ASSERT_TRUE(audio::save_wav_file(voiceovers / name, kEnhanceSampleRate, samples));
  }

  // The Base64 text of an MP3 file of `seconds` of a 330 Hz tone.
  std::string mp3_base64(double seconds) {
    const fs::path path = f.temp.path() / ("answer-" + std::to_string(seconds) + ".mp3");
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=330:duration=" +
                                std::to_string(seconds) + " -ar 44100 -ac 1 -c:a libmp3lame -b:a 64k '" +
                                path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return core::base64_encode(testing::text_of(path));
  }
};

struct JobChannel {
  core::Receiver<EnhanceMessage> receiver;
  EnhanceJob job;
};

JobChannel make_job(const EnhanceSetup& s, std::string source, std::optional<std::string> voice) {
  auto [sender, receiver] = core::make_channel<EnhanceMessage>();
  return {std::move(receiver), EnhanceJob{std::move(sender), s.package, source, source, std::move(voice), {}}};
}

std::vector<EnhanceMessage> run_job(EnhanceSetup& s, JobChannel channel) {
  voice_enhance(std::move(channel.job), s.f.backend);
  return channel.receiver.drain();
}

std::string failure_of(const std::vector<EnhanceMessage>& messages) {
  if (messages.empty()) return "no message";
  if (auto* failed = std::get_if<EnhanceFailed>(&messages.back())) return failed->message;
  return "not a failure";
}

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(VoiceEnhance, AHundredSecondTakeInThreePiecesKeepsItsLengthAndCaptions) {
  EnhanceSetup s;
  const std::vector<float> take = testing::tone(kEnhanceSampleRate, 100);
  s.add_take("voiceover-T1.wav", take);
  project::Generator generator;
  generator.type = "whisper";
  ASSERT_TRUE(project::save_transcript(
      project::new_voice_over_transcript("voiceover-T1.wav", generator, {{0, 120, 900, "Hello there", {}, {}}}),
      s.package));
  // Answers shorter and longer than the pieces, in turn.
  const std::string short_answer = s.mp3_base64(20);
  const std::string long_answer = s.mp3_base64(50);
  s.server.answer_in_turn(testing::kEnhancePath,
                          {test::Reply::json(R"({"audio":")" + short_answer + "\"}"),
                           test::Reply::json(R"({"audio":")" + long_answer + "\"}"),
                           test::Reply::json(R"({"audio":")" + short_answer + "\"}")});

  const auto messages = run_job(s, make_job(s, "voiceover-T1.wav", std::nullopt));
  ASSERT_EQ(messages.size(), 4u) << failure_of(messages);
  for (std::size_t i = 0; i < 3; ++i) {
    auto* progress = std::get_if<EnhanceProgress>(&messages[i]);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->done, i);
    EXPECT_EQ(progress->total, 3u);
  }
  auto* done = std::get_if<EnhanceDone>(&messages[3]);
  ASSERT_TRUE(done) << failure_of(messages);
  EXPECT_EQ(done->label, "clean");
  EXPECT_EQ(done->voice_over_file, "voiceover-T1.wav");
  EXPECT_TRUE(done->new_file.starts_with("voiceover-T1-clean-")) << done->new_file;
  EXPECT_TRUE(done->new_file.ends_with(".wav")) << done->new_file;

  // Every piece went as a 44100 Hz WAV; together they are the take.
  const auto requests = s.server.requests_to(testing::kEnhancePath);
  ASSERT_EQ(requests.size(), 3u);
  std::size_t sent = 0;
  for (const auto& request : requests) {
    const core::Json body = body_of(request);
    EXPECT_EQ(keys_of(body), (std::vector<std::string>{"device", "mode", "audio"}));
    EXPECT_EQ(body["mode"], "clean");
    auto wav = core::base64_decode(body["audio"].get<std::string>());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->substr(24, 4), std::string("\x44\xac\x00\x00", 4));  // 44100
    sent += (wav->size() - 44) / 2;
  }
  EXPECT_EQ(sent, take.size());

  EXPECT_EQ(fs::file_size(s.voiceovers / done->new_file), 44 + 2 * take.size());
  // The first answer (20 s) was padded with silence to its piece (28 s or
  // more); the second (50 s) was cut, so its piece sounds to the end.
  auto written = media::decode_audio(s.voiceovers / done->new_file, kEnhanceSampleRate, 1, std::nullopt);
  ASSERT_TRUE(written);
  const std::vector<float>& out = *written->samples;
  ASSERT_EQ(out.size(), take.size());
  auto loudest = [&](std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(out[i]));
    return peak;
  };
  EXPECT_GT(loudest(5 * kSecond, 15 * kSecond), 0.1f);  // the lavfi tone peaks at 1/8
  EXPECT_EQ(loudest(21 * kSecond, 28 * kSecond), 0.0f);
  const std::size_t second_end = [&] {
    const auto plan = plan_enhance_chunks(take);
    return plan[1].end;
  }();
  EXPECT_GT(loudest(second_end - kSecond, second_end - kEnhanceFade), 0.1f);
  auto copied = project::load_voice_over_transcript(s.package, done->new_file);
  ASSERT_TRUE(copied && *copied);
  EXPECT_EQ((*copied)->location.fileName, done->new_file);
  ASSERT_EQ((*copied)->transcript.size(), 1u);
  EXPECT_EQ((*copied)->transcript[0].text, "Hello there");
  EXPECT_EQ((*copied)->transcript[0].startMs, 120);
  EXPECT_TRUE(fs::exists(s.voiceovers / "voiceover-T1.wav"));
  // No temporary file is left in the temporary folder or beside the takes.
  EXPECT_EQ(folder_names(s.voiceovers), (std::vector<std::string>{done->new_file, "voiceover-T1.wav"}));
  EXPECT_TRUE(folder_names(s.tmp).empty());
}

TEST(VoiceEnhance, ACancelBetweenPiecesWritesNothing) {
  EnhanceSetup s;
  s.add_take("voiceover-T1.wav", testing::tone(kEnhanceSampleRate, 100));
  JobChannel channel = make_job(s, "voiceover-T1.wav", "el_eric");
  const core::CancelFlag cancel = channel.job.cancel;
  const std::string answer = R"({"audio":")" + s.mp3_base64(1) + "\"}";
  auto count = std::make_shared<std::atomic<int>>(0);
  s.server.answer(testing::kEnhancePath, [=](const test::RecordedRequest&) {
    if (count->fetch_add(1) == 1) cancel.cancel();  // while the second piece is under way
    return test::Reply::json(answer);
  });
  const auto messages = run_job(s, std::move(channel));
  EXPECT_EQ(failure_of(messages), "cancelled");
  EXPECT_EQ(messages.size(), 3u);  // two Progress, then Failed
  EXPECT_EQ(s.server.requests_to(testing::kEnhancePath).size(), 2u);
  EXPECT_EQ(folder_names(s.voiceovers), (std::vector<std::string>{"voiceover-T1.wav"}));
}

// The package goes while the backend works on the take: no take and no
// captions are written, and nothing makes the package again.
TEST(VoiceEnhance, APackageDeletedMeanwhileStaysDeleted) {
  EnhanceSetup s;
  s.add_take("voiceover-T1.wav", testing::tone(kEnhanceSampleRate, 2));
  project::TranscriptFile captions =
      project::new_voice_over_transcript("voiceover-T1.wav", project::Generator{}, {});
  ASSERT_TRUE(project::save_transcript(captions, s.package));
  const std::string answer = R"({"audio":")" + s.mp3_base64(2) + "\"}";
  const fs::path package = s.package;
  s.server.answer(testing::kEnhancePath, [=](const test::RecordedRequest&) {
    fs::remove_all(package);
    return test::Reply::json(answer);
  });
  const auto messages = run_job(s, make_job(s, "voiceover-T1.wav", std::nullopt));
  EXPECT_EQ(failure_of(messages), "the project folder no longer exists");
  EXPECT_FALSE(fs::exists(s.package));
}

TEST(VoiceEnhance, TheStudioVoiceIsSentAsMyVoiceAndNamedSo) {
  EnhanceSetup s;
  s.add_take("take.wav", testing::tone(kEnhanceSampleRate, 2));
  s.server.answer(testing::kEnhancePath, test::Reply::json(R"({"audio":")" + s.mp3_base64(3) + "\"}"));
  const auto messages = run_job(s, make_job(s, "take.wav", "el_my_voice"));
  ASSERT_EQ(messages.size(), 2u) << failure_of(messages);
  auto* done = std::get_if<EnhanceDone>(&messages[1]);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->label, "el_my_voice");
  EXPECT_TRUE(done->new_file.starts_with("take-my_voice-")) << done->new_file;
  EXPECT_EQ(fs::file_size(s.voiceovers / done->new_file), 44u + 2 * 2 * kSecond);
  const core::Json body = body_of(s.server.requests_to(testing::kEnhancePath)[0]);
  EXPECT_EQ(keys_of(body), (std::vector<std::string>{"device", "mode", "audio", "voice"}));
  EXPECT_EQ(body["mode"], "revoice");
  EXPECT_EQ(body["voice"], "my_voice");
}

TEST(VoiceEnhance, APutAwayStudioVoiceWithoutItsRecordMakesNoSecondRequest) {
  EnhanceSetup s;
  s.add_take("take.wav", testing::tone(kEnhanceSampleRate, 1));
  s.server.answer(testing::kEnhancePath, test::Reply::json(R"({"error":"archived"})", 409));
  EXPECT_EQ(failure_of(run_job(s, make_job(s, "take.wav", "el_my_voice"))),
            "Your studio voice was put away after a while unused, and the voice it was made from is not on this "
            "computer. Make it again under Narration → My voice.");
  EXPECT_EQ(s.server.requests_to(testing::kEnhancePath).size(), 1u);
}

TEST(VoiceEnhance, FailuresEndWithOneMessageAndNoTake) {
  EnhanceSetup s;
  s.add_take("take.wav", testing::tone(kEnhanceSampleRate, 1));
  s.add_take("empty.wav", {});
  struct Case {
    std::string source;
    test::Reply reply;
    std::string message;  // the start of it
  };
  const std::vector<Case> cases = {
      {"missing.wav", test::Reply::json("{}"), "Could not read the voice-over: "},
      {"../take.wav", test::Reply::json("{}"), "Could not read the voice-over: "},
      {"empty.wav", test::Reply::json("{}"), "The voice-over has no audio."},
      {"take.wav", test::Reply::json(R"({"text":"x"})"), "ElevenLabs returned no audio"},
      {"take.wav", test::Reply::json(R"({"audio":"A"})"), "The Base64 text is not a multiple of 4 characters long."},
      {"take.wav", test::Reply::json(R"({"audio":"AAAA"})"), "Could not read ElevenLabs' audio: "},
      {"take.wav", test::Reply::json(R"({"error":"Too loud"})", 400), "Too loud"},
      {"take.wav", test::Reply::status_only(404), "the voice-enhance service is not available yet"},
  };
  for (const Case& c : cases) {
    s.server.answer(testing::kEnhancePath, c.reply);
    const std::string message = failure_of(run_job(s, make_job(s, c.source, std::nullopt)));
    EXPECT_TRUE(message.starts_with(c.message)) << c.source << ": " << message;
  }
  VoiceBackend no_device{std::nullopt, &s.f.catalogue};
  JobChannel channel = make_job(s, "take.wav", std::nullopt);
  voice_enhance(std::move(channel.job), no_device);
  EXPECT_EQ(failure_of(channel.receiver.drain()), "ElevenLabs needs this computer's id, which could not be read");
  EXPECT_EQ(folder_names(s.voiceovers), (std::vector<std::string>{"empty.wav", "take.wav"}));
}

TEST(VoiceEnhance, SpawnedJobReportsOnItsChannel) {
  EnhanceSetup s;
  s.add_take("take.wav", testing::tone(kEnhanceSampleRate, 1));
  s.server.answer(testing::kEnhancePath, test::Reply::json(R"({"audio":")" + s.mp3_base64(1) + "\"}"));
  EnhanceHandle handle = spawn_voice_enhance(s.package, "take.wav", "take.wav", std::nullopt, s.f.backend);
  std::optional<EnhanceMessage> last;
  while (auto message = handle.messages.recv()) last = std::move(message);
  ASSERT_TRUE(last);
  EXPECT_TRUE(std::holds_alternative<EnhanceDone>(*last));
}

}  // namespace
}  // namespace kr::library

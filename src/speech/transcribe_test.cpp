#include "speech/transcribe.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/utf8.hpp"
#include "fixtures/https_server.hpp"
#include "media/audio.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package/package_test_support.hpp"
#include "project/package/save_package.hpp"
#include "speech/testing/whisper_peer.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Json;

const fs::path kTinyModel = KR_WHISPER_TEST_MODEL;
const fs::path kWhisperCli = KR_WHISPER_CLI;

// A few seconds of a tone under noise, encoded by ffmpeg into `path` (the
// container follows the extension).
void write_tone(const fs::path& path, int frequency, double seconds) {
  fs::create_directories(path.parent_path());
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=" + std::to_string(frequency) +
                              ":d=" + std::to_string(seconds) + "' -f lavfi -i 'anoisesrc=d=" +
                              std::to_string(seconds) + ":a=0.05:s=" + std::to_string(frequency) +
                              "' -filter_complex amix=inputs=2 -ac 1 -ar 44100 '" + path.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

project::VoiceOver voice_over(std::string id, std::string file_name, bool synthesised = false) {
  project::VoiceOver take;
  take.id = std::move(id);
  take.fileName = std::move(file_name);
  take.voiceoverDurationMs = 2000;
  take.source = synthesised ? Json{{"type", "kokoro"}, {"voiceId", "af_heart"}} : Json{{"type", "microphone"}};
  return take;
}

// A microphone recorder whose sessions name these files (none: no file).
std::string microphone_metadata(const std::vector<std::optional<std::string>>& files) {
  std::string sessions;
  for (const auto& file : files) {
    if (!sessions.empty()) sessions += ",";
    sessions += R"({"durationMs": 3000, "processTimeStartMs": 0, "processTimeEndMs": 3000,
                    "unixStartMs": 0, "unixEndMs": 3000)";
    if (file) sessions += R"(, "outputFilename": ")" + *file + "\"";
    sessions += "}";
  }
  return R"({"recorders": [{"id": "mic-1", "type": "microphone", "sessions": [)" + sessions +
         R"(]}], "sessions": []})";
}

// A package made from the fixture project: its first scene takes
// `scene_one`'s voice-overs, a copy of it `scene_two`'s, and the recording
// folder gets `metadata` when given.
fs::path write_package(const fs::path& parent, const std::vector<project::VoiceOver>& scene_one,
                       const std::vector<project::VoiceOver>& scene_two,
                       const std::optional<std::string>& metadata) {
  const fs::path folder = project::testing::copy_fixture_package(parent);
  auto package = project::read_package_files(folder);
  EXPECT_TRUE(package) << package.error().display();
  auto& scenes = package->project.scenes;
  scenes.resize(1);
  scenes[0].voiceOvers = scene_one;
  scenes.push_back(scenes[0]);
  scenes[1].id = "SceneTwo01";
  scenes[1].voiceOvers = scene_two;
  const auto saved = project::save_package(*package);
  EXPECT_TRUE(saved) << saved.error().display();
  if (metadata) {
    fs::create_directories(folder / "recording");
    std::ofstream(folder / "recording/metadata.json") << *metadata;
  }
  return folder;
}

std::string error_text(const Result<std::vector<WrittenTranscript>>& result) {
  return result ? std::string("ok") : result.error().text();
}

// The engine's threads in these tests: ctest runs many tests at once, and
// threads that wait on each other slow down badly on a crowded machine.
constexpr int kTestThreads = 1;

// Hands the job the tiny model and counts how often it was asked for.
struct TinyModel {
  int asked = 0;
  fs::path file = kTinyModel;
  TranscriptionSettings settings() {
    TranscriptionSettings settings;
    settings.threads = kTestThreads;
    settings.ensure_model = [this](WhisperModelSize, const std::atomic<bool>&, const DownloadProgressFn&) {
      ++asked;
      return Result<fs::path>(file);
    };
    return settings;
  }
};

// The package of the finished feature: microphone sessions 0 to 2, session 1
// without a file; two recorded voice-overs, one of them in both scenes, and
// one synthesised.
struct FixturePackage {
  test::TempFolder temp{"kr-transcribe"};
  fs::path folder;
  FixturePackage() {
    folder = write_package(temp.path(), {voice_over("v1", "take-b.wav"), voice_over("v2", "narration.wav", true)},
                           {voice_over("v3", "take-a.m4a"), voice_over("v4", "take-b.wav")},
                           microphone_metadata({"microphone-0.m4a", "microphone-1.m4a", "microphone-2.m4a"}));
    write_tone(folder / "recording/microphone-0.m4a", 220, 3);
    write_tone(folder / "recording/microphone-2.m4a", 330, 4);
    write_tone(folder / "voiceovers/take-a.m4a", 440, 2.5);
    write_tone(folder / "voiceovers/take-b.wav", 550, 3.5);
    write_tone(folder / "voiceovers/narration.wav", 660, 2);
  }
};

TEST(TranscriptionWork, ListsSessionsThenRecordedVoiceOversOnce) {
  FixturePackage fixture;
  auto package = project::read_package_files(fixture.folder);
  ASSERT_TRUE(package);
  // A name that leaves the folder and a missing file are no inputs.
  package->project.scenes[1].voiceOvers.push_back(voice_over("v5", "../recording/microphone-0.m4a"));
  package->project.scenes[1].voiceOvers.push_back(voice_over("v6", "missing.wav"));
  package->project.scenes[1].voiceOvers.push_back(voice_over("v7", ""));

  const TranscriptionWork work = transcription_work(*package);
  const fs::path recording = fixture.folder / "recording";
  const fs::path voiceovers = fixture.folder / "voiceovers";
  const std::vector<TranscriptionInput> expected = {
      MicrophoneSessionInput{0, recording / "microphone-0.m4a"},
      MicrophoneSessionInput{2, recording / "microphone-2.m4a"},
      VoiceOverFileInput{"take-a.m4a", voiceovers / "take-a.m4a"},
      VoiceOverFileInput{"take-b.wav", voiceovers / "take-b.wav"},
  };
  EXPECT_EQ(work.inputs, expected);
  EXPECT_TRUE(work.microphone_recorded);
  EXPECT_TRUE(work.has_synthesised_narration);
}

TEST(TranscriptionWork, AFolderOrALinkToAFolderIsNoVoiceOverFile) {
  test::TempFolder temp;
  const fs::path folder = write_package(temp.path(), {voice_over("v1", "folder.wav"), voice_over("v2", "link.wav")},
                                        {}, std::nullopt);
  fs::create_directories(folder / "voiceovers/folder.wav");
  fs::create_directory_symlink(folder / "voiceovers/folder.wav", folder / "voiceovers/link.wav");
  auto package = project::read_package_files(folder);
  ASSERT_TRUE(package);
  EXPECT_TRUE(transcription_work(*package).inputs.empty());
}

TEST(TranscribePackage, EmptyWorkListsEndWithoutTheModel) {
  struct Case {
    const char* name;
    std::vector<project::VoiceOver> voice_overs;
    std::optional<std::string> metadata;
    std::string expected;
  };
  const Case cases[] = {
      {"only synthesised narration", {voice_over("v1", "n.wav", true)}, std::nullopt, "ok"},
      {"microphone files all missing",
       {voice_over("v1", "n.wav", true)},
       microphone_metadata({"microphone-0.m4a", std::nullopt}),
       "the microphone recording is missing"},
      {"a microphone without sessions", {}, microphone_metadata({}), "the microphone recording is missing"},
      {"nothing", {}, std::nullopt,
       "nothing to transcribe: no microphone was recorded and there are no voice-overs"},
      {"a missing voice-over file", {voice_over("v1", "gone.wav")}, std::nullopt,
       "nothing to transcribe: no microphone was recorded and there are no voice-overs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder temp;
    const fs::path folder = write_package(temp.path(), c.voice_overs, {}, c.metadata);
    TinyModel model;
    std::atomic<bool> cancel{false};
    const auto result = transcribe_package(folder, {}, cancel, {}, model.settings());
    EXPECT_EQ(error_text(result), c.expected);
    if (result) {
      EXPECT_TRUE(result->empty());
    }
    EXPECT_EQ(model.asked, 0);
    EXPECT_FALSE(fs::exists(folder / "transcripts"));
  }
}

TEST(TranscribePackage, AnUnreadablePackageGivesThePackageError) {
  test::TempFolder temp;
  std::atomic<bool> cancel{false};
  const auto result = transcribe_package(temp.path() / "none.kestrova", {}, cancel, {});
  EXPECT_EQ(error_text(result), "not a project package: " + (temp.path() / "none.kestrova").string());
}

TEST(TranscriptItems, KeepsSpeechAndLabelsWithTimesAndIndexesWithoutGaps) {
  const std::vector<EngineSegment> segments = {
      {" Hello", 0, 40},          {" [BLANK_AUDIO] ", 40, 90}, {"  \t ", 90, 95},
      {std::nullopt, 95, 96},     {" [Music]", 100, 180},      {"(laughs)", 180, 200},
      {" *coughs*", 200, 230},    {" *", 230, 240},            {"(laughs", 240, 250},
      {" world", 260, 250},       {"caf\xC3\xA9\xFF", 300, 310}, {"[blank_audio]", 310, 320},
  };
  const auto items = transcript_items(segments);
  struct Expected {
    const char* text;
    double start;
    double end;
    bool label;
  };
  const Expected expected[] = {
      {"Hello", 0, 400, false},    {"[Music]", 1000, 1800, true},  {"(laughs)", 1800, 2000, true},
      {"*coughs*", 2000, 2300, true}, {"*", 2300, 2400, false},    {"(laughs", 2400, 2500, false},
      {"world", 2600, 2600, false}, {"caf\xC3\xA9\xEF\xBF\xBD", 3000, 3100, false},
      {"[blank_audio]", 3100, 3200, true},
  };
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(items[i].index, i);
    EXPECT_EQ(items[i].text, expected[i].text);
    EXPECT_EQ(items[i].startMs, expected[i].start);
    EXPECT_EQ(items[i].endMs, expected[i].end);
    EXPECT_EQ(items[i].type, expected[i].label ? std::optional<std::string>("sound-label") : std::nullopt);
    EXPECT_TRUE(items[i].extra.empty());
  }
}

TEST(TranscriptItems, SoundLabels) {
  const std::pair<const char*, bool> cases[] = {
      {"[Music]", true}, {" (laughs) ", true}, {"*coughs*", true}, {"**", true},   {"()", true},
      {"*", false},      {"(laughs", false},  {"laughs)", false},  {"[x)", false}, {"", false},
      {"   ", false},    {"\xE3\x80\x80[x]\xE3\x80\x80", true},    {"word", false},
  };
  for (const auto& [text, label] : cases) EXPECT_EQ(is_sound_label(text), label) << text;
}

TEST(TranscriptionProgress, ClampsThePercentAndNamesThePart) {
  std::vector<TranscriptionEvent> events;
  const TranscriptionEventSink sink = [&](TranscriptionEvent event) { events.push_back(std::move(event)); };
  for (int percent : {-5, 0, 42, 100, 130}) report_transcription_progress(sink, 1, 3, percent);
  report_transcription_progress({}, 0, 1, 50);  // no sink: nothing to do
  const std::vector<TranscriptionEvent> expected = {
      TranscriptionTranscribing{0, 1, 3}, TranscriptionTranscribing{0, 1, 3}, TranscriptionTranscribing{42, 1, 3},
      TranscriptionTranscribing{100, 1, 3}, TranscriptionTranscribing{100, 1, 3}};
  EXPECT_EQ(events, expected);
}

TEST(TranscriptionEngine, AModelThatDoesNotLoadIsAnError) {
  test::TempFolder temp;
  const fs::path garbage = temp.path() / "ggml-base.bin";
  std::ofstream(garbage) << "not a model at all";
  const auto model = load_whisper_model(garbage);
  ASSERT_FALSE(model);
  EXPECT_TRUE(model.error().text().starts_with("loading " + garbage.string() + ": ")) << model.error().text();

  const auto missing = load_whisper_model(temp.path() / "missing.bin");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text().starts_with("loading ")) << missing.error().text();

  EXPECT_EQ(load_whisper_model(fs::path("/tmp/\xFF.bin")).error().text(), "model path is not UTF-8");
}

TEST(TranscriptionEngine, NoSamplesIsAnError) {
  const auto model = load_whisper_model(kTinyModel);
  ASSERT_TRUE(model) << model.error().text();
  const auto run = run_whisper(*model, {}, {});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().text(), "running the speech model: the audio holds no samples");
}

// What whisper-cli makes of `audio`'s 16 kHz samples with the job's options,
// as transcript items.
std::vector<project::TranscriptItem> whisper_cli_items(const fs::path& audio, const fs::path& work,
                                                       const std::string& language) {
  const auto decoded = media::decode_audio(audio, 16000, 1, std::nullopt);
  EXPECT_TRUE(decoded) << decoded.error().display();
  if (!decoded) return {};
  const fs::path wav = work / (audio.stem().string() + ".wav");
  testing::write_float_wav(wav, *decoded->samples);
  const fs::path prefix = work / audio.stem();
  const std::string command =
      testing::whisper_cli_command(kWhisperCli, kTinyModel, wav, prefix, language, kTestThreads);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  // Random weights spell odd bytes: read the text as the job reads the
  // engine's.
  const auto text = core::read_file(prefix.string() + ".json");
  EXPECT_TRUE(text);
  if (!text) return {};
  auto value = core::parse_json(core::utf8_lossy(*text));
  EXPECT_TRUE(value) << value.error().display();
  if (!value) return {};
  std::vector<EngineSegment> segments;
  for (const auto& segment : (*value)["transcription"]) {
    segments.push_back({segment["text"].get<std::string>(), segment["offsets"]["from"].get<std::int64_t>() / 10,
                        segment["offsets"]["to"].get<std::int64_t>() / 10});
  }
  return transcript_items(segments);
}

void expect_same_items(const std::vector<project::TranscriptItem>& actual,
                       const std::vector<project::TranscriptItem>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].index, expected[i].index);
    EXPECT_EQ(actual[i].text, expected[i].text);
    EXPECT_EQ(actual[i].startMs, expected[i].startMs);
    EXPECT_EQ(actual[i].endMs, expected[i].endMs);
    EXPECT_EQ(actual[i].type, expected[i].type);
  }
}

TEST(TranscribePackage, WritesATranscriptPerInputAsTheEngineSegmentsIt) {
  FixturePackage fixture;
  TinyModel model;
  auto [sender, receiver] = core::make_channel<TranscriptionEvent>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  TranscriptionOptions options;
  options.language = "en";
  transcription_worker(fixture.folder, options, cancel, std::move(sender), model.settings());
  std::vector<TranscriptionEvent> events;
  for (auto event = receiver.try_recv(); event.status == core::RecvStatus::Value; event = receiver.try_recv()) {
    events.push_back(std::move(*event.value));
  }
  ASSERT_FALSE(events.empty());
  const auto* done = std::get_if<TranscriptionDone>(&events.back());
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(done->outcome) << done->outcome.error();
  EXPECT_EQ(model.asked, 1);

  // The engine's progress for each part, from 0, after the model was loaded.
  EXPECT_TRUE(std::holds_alternative<TranscriptionPreparing>(events.front()));
  std::vector<std::uint64_t> started;
  for (const auto& event : events) {
    if (const auto* t = std::get_if<TranscriptionTranscribing>(&event)) {
      EXPECT_EQ(t->parts, 4U);
      if (t->percent == 0 && (started.empty() || started.back() != t->part)) started.push_back(t->part);
    }
    EXPECT_FALSE(std::holds_alternative<TranscriptionDone>(event) && &event != &events.back());
  }
  EXPECT_EQ(started, (std::vector<std::uint64_t>{0, 1, 2, 3}));

  const fs::path transcripts = fixture.folder / "transcripts";
  struct Expected {
    fs::path file;
    fs::path audio;
  };
  const Expected expected[] = {
      {transcripts / "microphone-session-0.json", fixture.folder / "recording/microphone-0.m4a"},
      {transcripts / "microphone-session-2.json", fixture.folder / "recording/microphone-2.m4a"},
      {transcripts / "voice-over-take-a.json", fixture.folder / "voiceovers/take-a.m4a"},
      {transcripts / "voice-over-take-b.json", fixture.folder / "voiceovers/take-b.wav"},
  };
  std::uint64_t total = 0;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file.filename().string());
    const auto transcript = project::load_transcript(e.file);
    ASSERT_TRUE(transcript && *transcript);
    const auto& file = **transcript;
    EXPECT_EQ(file.generator.type, "whisper");
    EXPECT_EQ(file.generator.model, "base");
    EXPECT_EQ(file.generator.language, "en");
    EXPECT_EQ(file.generator.prompt, std::nullopt);
    total += file.transcript.size();
    expect_same_items(file.transcript, whisper_cli_items(e.audio, fixture.temp.path(), "en"));
  }
  EXPECT_EQ(*done->outcome, total);
  EXPECT_FALSE(fs::exists(transcripts / "microphone-session-1.json"));
  EXPECT_FALSE(fs::exists(transcripts / "voice-over-narration.json"));
}

TEST(TranscribePackage, ADetectedLanguageIsNotRecorded) {
  test::TempFolder temp;
  const fs::path folder = write_package(temp.path(), {voice_over("v1", "take.wav")}, {}, std::nullopt);
  write_tone(folder / "voiceovers/take.wav", 440, 2);
  TinyModel model;
  std::atomic<bool> cancel{false};
  TranscriptionOptions options;
  options.size = WhisperModelSize::Small;
  options.prompt = "Kestrova";
  const auto result = transcribe_package(folder, options, cancel, {}, model.settings());
  ASSERT_TRUE(result) << result.error().text();
  ASSERT_EQ(result->size(), 1U);
  EXPECT_EQ((*result)[0].path, folder / "transcripts/voice-over-take.json");
  const auto transcript = project::load_transcript((*result)[0].path);
  ASSERT_TRUE(transcript && *transcript);
  EXPECT_EQ((*transcript)->generator.model, "small");
  EXPECT_EQ((*transcript)->generator.language, std::nullopt);
  EXPECT_EQ((*transcript)->generator.prompt, "Kestrova");
  EXPECT_EQ((*transcript)->transcript.size(), (*result)[0].items);
}

TEST(TranscribePackage, ACancelWhileDecodingStopsTheRun) {
  FixturePackage fixture;
  TinyModel model;
  std::atomic<bool> cancel{false};
  std::vector<TranscriptionTranscribing> progress;
  // The job announces each input just before decoding it: the user cancels
  // then, and the decode still runs to its end.
  const TranscriptionEventSink sink = [&](TranscriptionEvent event) {
    if (const auto* t = std::get_if<TranscriptionTranscribing>(&event)) {
      progress.push_back(*t);
      cancel = true;
    }
  };
  const auto result = transcribe_package(fixture.folder, {}, cancel, sink, model.settings());
  EXPECT_EQ(error_text(result), "cancelled");
  ASSERT_FALSE(progress.empty());
  for (const auto& t : progress) {
    EXPECT_EQ(t.part, 0U);
    EXPECT_LT(t.percent, 100);
  }
  EXPECT_FALSE(fs::exists(fixture.folder / "transcripts"));
}

// The package goes while the engine runs (the user moved it to the Trash):
// the transcript that follows is not written, and the package stays gone.
TEST(TranscribePackage, APackageDeletedDuringTheRunStaysDeleted) {
  test::TempFolder temp;
  const fs::path folder = write_package(temp.path(), {voice_over("v1", "take.wav")}, {}, std::nullopt);
  write_tone(folder / "voiceovers/take.wav", 440, 1);
  TinyModel model;
  std::atomic<bool> cancel{false};
  // The first report comes before the input is decoded, the next ones from
  // the engine's run over the decoded samples.
  std::atomic<int> reports{0};
  std::atomic<bool> deleted{false};
  const TranscriptionEventSink sink = [&](TranscriptionEvent event) {
    if (!std::holds_alternative<TranscriptionTranscribing>(event) || ++reports != 2) return;
    fs::remove_all(folder);
    deleted = true;
  };
  const auto result = transcribe_package(folder, {}, cancel, sink, model.settings());
  ASSERT_TRUE(deleted) << "the engine reported no progress";
  EXPECT_EQ(error_text(result), "I/O error at " + folder.string() + ": the project folder no longer exists");
  EXPECT_FALSE(fs::exists(folder));
}

TEST(TranscribePackage, ACancelBeforeLoadingEndsTheJob) {
  test::TempFolder temp;
  const fs::path folder = write_package(temp.path(), {voice_over("v1", "take.wav")}, {}, std::nullopt);
  write_tone(folder / "voiceovers/take.wav", 440, 1);
  std::atomic<bool> cancel{false};
  TranscriptionSettings settings;
  settings.ensure_model = [&](WhisperModelSize, const std::atomic<bool>&, const DownloadProgressFn&) {
    cancel = true;
    return Result<fs::path>(kTinyModel);
  };
  EXPECT_EQ(error_text(transcribe_package(folder, {}, cancel, {}, settings)), "cancelled");
}

TEST(TranscribePackage, AModelThatFailsToLoadEndsTheJob) {
  test::TempFolder temp;
  const fs::path folder = write_package(temp.path(), {voice_over("v1", "take.wav")}, {}, std::nullopt);
  write_tone(folder / "voiceovers/take.wav", 440, 1);
  TinyModel model;
  model.file = temp.path() / "broken.bin";
  std::ofstream(model.file) << std::string(4096, 'x');
  std::atomic<bool> cancel{false};
  const auto result = transcribe_package(folder, {}, cancel, {}, model.settings());
  EXPECT_TRUE(error_text(result).starts_with("loading " + model.file.string() + ": ")) << error_text(result);
}

TEST(TranscribePackage, AFileThatDoesNotDecodeEndsTheJob) {
  test::TempFolder temp;
  const fs::path folder = write_package(temp.path(), {voice_over("v1", "take.wav")}, {}, std::nullopt);
  fs::create_directories(folder / "voiceovers");
  std::ofstream(folder / "voiceovers/take.wav") << "no sound here";
  TinyModel model;
  std::atomic<bool> cancel{false};
  const auto result = transcribe_package(folder, {}, cancel, {}, model.settings());
  EXPECT_TRUE(error_text(result).starts_with("decoding " + (folder / "voiceovers/take.wav").string() + ": ffmpeg"))
      << error_text(result);
}

TEST(TranscribePackage, ACancelDuringTheDownloadLeavesNoPartFile) {
  test::TempFolder temp;
  const fs::path folder = write_package(temp.path(), {voice_over("v1", "take.wav")}, {}, std::nullopt);
  write_tone(folder / "voiceovers/take.wav", 440, 1);
  const fs::path models = temp.path() / "models";
  test::ScopedEnv models_env{"KR_WHISPER_MODELS", models.string()};
  test::HttpsServer server{{"models.kestrova.app", "huggingface.co"}};
  test::Reply stalls = test::Reply::bytes(std::string(3 << 20, 'm'));
  stalls.stall_after = 1 << 20;
  stalls.stall = 10s;
  server.route("GET", "/models-v1/ggml-base.bin", stalls);

  std::atomic<bool> cancel{false};
  std::vector<DownloadProgress> downloads;
  const TranscriptionEventSink sink = [&](TranscriptionEvent event) {
    if (const auto* d = std::get_if<TranscriptionDownloading>(&event)) {
      downloads.push_back(d->progress);
      cancel = true;  // the first megabyte is in: the user cancels
    }
  };
  static const std::string digest(64, 'a');
  static const PinnedModelFile pinned[] = {{"ggml-base.bin", digest, 3 << 20}};
  TranscriptionSettings settings;
  settings.store.pinned = pinned;
  const auto started = std::chrono::steady_clock::now();
  const auto result = transcribe_package(folder, {}, cancel, sink, settings);
  EXPECT_EQ(error_text(result), "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_FALSE(downloads.empty());
  EXPECT_EQ(downloads[0].total, std::uint64_t{3 << 20});
  EXPECT_FALSE(fs::exists(models / "ggml-base.part"));
  EXPECT_FALSE(fs::exists(models / "ggml-base.bin"));
  EXPECT_EQ(server.requests().size(), 1U);  // the second source is not tried
}

}  // namespace
}  // namespace kr::speech

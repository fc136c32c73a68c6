#include "project/editing/transcript_files.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/temporary_files.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;
using kr::test::TempFolder;

using testing::read_text;
using testing::write_text;

TranscriptFile sample_transcript() {
  TranscriptFile t = new_microphone_transcript(
      3, Generator{.type = "whisper", .model = "base"},
      {TranscriptItem{.index = 0, .startMs = 1500.0, .endMs = 2750.5, .text = "Hello there"},
       TranscriptItem{.index = 1, .startMs = 3000, .endMs = 3200, .text = "(laughs)", .type = "sound-label"}});
  t.generatedAt = core::Instant{1714979289, 123456700};
  return t;
}

TEST(TranscriptPaths, SessionAndVoiceOverNames) {
  const fs::path package = "/p/Demo.kestrova";
  EXPECT_EQ(microphone_transcript_path(package, 12), package / "transcripts" / "microphone-session-12.json");
  EXPECT_EQ(microphone_transcript_path(package, 0), package / "transcripts" / "microphone-session-0.json");
  const struct {
    std::string_view file_name;
    const char* transcript;
  } cases[] = {
      {"voiceovers/take 2.m4a", "voice-over-take 2.json"},
      {"a.b.wav", "voice-over-a.b.json"},
      {"take", "voice-over-take.json"},
      {".wav", "voice-over-.wav.json"},
      {"", "voice-over-.json"},
      {"voiceovers\\old\\take.wav", "voice-over-take.json"},
      {"v.b/clip", "voice-over-clip.json"},
      {"../../../home/x/.bashrc", "voice-over-.bashrc.json"},
      {"..", "voice-over-.json"},
      {"voiceovers/..", "voice-over-.json"},
      {".", "voice-over-.json"},
      {"voiceovers/", "voice-over-.json"},
      {"a..wav", "voice-over-a..json"},
      {std::string_view("x\0y.wav", 7), "voice-over-.json"},
  };
  for (const auto& c : cases) {
    const fs::path path = voice_over_transcript_path(package, c.file_name);
    EXPECT_EQ(path.parent_path(), package / "transcripts") << c.file_name;
    EXPECT_EQ(path.filename().string(), c.transcript) << c.file_name;
  }
}

TEST(TranscriptPaths, SaveTargetFollowsTheLocationType) {
  const fs::path package = "/p";
  const struct {
    Location location;
    const char* file;
  } cases[] = {
      {{.type = "microphone-session", .sessionIndex = 4}, "microphone-session-4.json"},
      {{.type = "microphone-session", .fileName = "take.m4a"}, "microphone-session-0.json"},
      {{.type = "voice-over-file", .fileName = "vo/take 2.m4a"}, "voice-over-take 2.json"},
      // A voice-over never lands on a session's transcript, even without its name.
      {{.type = "voice-over-file", .sessionIndex = 0}, "voice-over-.json"},
      {{.type = "Voice-over-file", .sessionIndex = 2, .fileName = "x.wav"}, "microphone-session-2.json"},
  };
  for (const auto& c : cases) {
    TranscriptFile t;
    t.location = c.location;
    EXPECT_EQ(transcript_target_path(t, package), package / "transcripts" / c.file) << c.location.type;
  }
}

TEST(TranscriptConstructors, StampTheCurrentTimeAndNameTheSource) {
  const core::Instant before = core::Instant::now();
  TranscriptFile mic = new_microphone_transcript(2, Generator{.type = "whisper"}, {TranscriptItem{.text = "a"}});
  TranscriptFile vo = new_voice_over_transcript("take.wav", Generator{.type = "kokoro"}, {});
  TranscriptFile empty = empty_microphone_transcript(Generator{.type = "whisper", .language = "de"});
  const core::Instant after = core::Instant::now();
  for (const TranscriptFile* t : {&mic, &vo, &empty}) {
    EXPECT_LE(before, t->generatedAt);
    EXPECT_LE(t->generatedAt, after);
  }
  EXPECT_EQ(testing::compact(serialize_transcript_file(mic)["location"]),
            R"({"type":"microphone-session","sessionIndex":2})");
  EXPECT_EQ(mic.transcript.size(), 1u);
  EXPECT_EQ(testing::compact(serialize_transcript_file(vo)["location"]),
            R"({"type":"voice-over-file","fileName":"take.wav"})");
  EXPECT_EQ(testing::compact(serialize_transcript_file(empty)["location"]),
            R"({"type":"microphone-session","sessionIndex":0})");
  EXPECT_EQ(empty.generator.language, "de");
  EXPECT_TRUE(empty.transcript.empty());
}

TEST(TranscriptFiles, SavesTheEnvelopeAndReloadsByteStable) {
  TempFolder folder;
  const fs::path package = folder.path() / "Demo.kestrova";  // without a transcripts folder yet
  fs::create_directories(package);
  auto saved = save_transcript(sample_transcript(), package);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(*saved, package / "transcripts" / "microphone-session-3.json");
  const std::string text = read_text(*saved);
  const char* expected = R"text({
  "json": {
    "location": {
      "type": "microphone-session",
      "sessionIndex": 3
    },
    "generatedAt": "2024-05-06T07:08:09.123456700Z",
    "generator": {
      "type": "whisper",
      "model": "base"
    },
    "transcript": [
      {
        "index": 0,
        "startMs": 1500,
        "endMs": 2750.5,
        "text": "Hello there"
      },
      {
        "index": 1,
        "startMs": 3000,
        "endMs": 3200,
        "text": "(laughs)",
        "type": "sound-label"
      }
    ]
  },
  "meta": {
    "values": {
      "generatedAt": [
        "Date"
      ]
    },
    "v": 1
  }
})text";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(kr::test::temporary_files_in(package / "transcripts"), std::vector<std::string>{});

  auto loaded = load_transcript(*saved);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->transcript[0].startMs, 1500.0);
  EXPECT_EQ((*loaded)->transcript[0].endMs, 2750.5);
  ASSERT_TRUE(save_transcript(**loaded, package));
  EXPECT_EQ(read_text(*saved), text);
}

TEST(TranscriptFiles, VoiceOverTranscriptRoundTripsByItsName) {
  TempFolder folder;
  TranscriptFile t = new_voice_over_transcript("voiceovers/take 2.m4a", Generator{.type = "kokoro"}, {});
  auto saved = save_transcript(t, folder.path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->filename(), "voice-over-take 2.json");
  auto loaded = load_voice_over_transcript(folder.path(), "other/take 2.wav");
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->location.fileName, "voiceovers/take 2.m4a");
  EXPECT_EQ((*loaded)->generatedAt, t.generatedAt);
}

TEST(TranscriptFiles, TranscriptsFolderThatIsAFileFailsAndWritesNothing) {
  TempFolder folder;
  write_text(folder.path() / "transcripts", "not a folder");
  auto saved = save_transcript(sample_transcript(), folder.path());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), core::ProjectError::Kind::Io);
  EXPECT_EQ(saved.error().path(), folder.path() / "transcripts");
  EXPECT_EQ(read_text(folder.path() / "transcripts"), "not a folder");
}

// A job that ends after its package was deleted never makes it again.
TEST(TranscriptFiles, ADeletedPackageStaysDeleted) {
  TempFolder folder;
  const fs::path package = folder.path() / "Gone.kestrova";
  auto saved = save_transcript(sample_transcript(), package);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(), "I/O error at " + package.string() + ": the project folder no longer exists");
  EXPECT_FALSE(fs::exists(package));
}

TEST(TranscriptFiles, FailedRenameKeepsTheEarlierFile) {
  TempFolder folder;
  const fs::path target = microphone_transcript_path(folder.path(), 3);
  write_text(target / "blocker", "x");  // a non-empty folder stands where the file goes
  auto saved = save_transcript(sample_transcript(), folder.path());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), core::ProjectError::Kind::Io);
  EXPECT_EQ(saved.error().path(), target);
  EXPECT_EQ(read_text(target / "blocker"), "x");
}

TEST(TranscriptFiles, LoadOutcomes) {
  TempFolder folder;
  const fs::path dir = folder.path();
  fs::create_directories(dir / "a folder");
  for (const char* nothing : {"a folder", "missing.json"}) {
    auto loaded = load_transcript(dir / nothing);
    ASSERT_TRUE(loaded) << loaded.error().display();
    EXPECT_FALSE(*loaded) << nothing;
  }

  const struct {
    const char* name;
    std::string content;
    core::ProjectError::Kind kind;
    const char* message;  // the error's text
  } cases[] = {
      {"empty.json", "", core::ProjectError::Kind::Json, "EOF while parsing a value at line 1 column 0"},
      {"bare.json", R"({"location": {"type": "m"}})", core::ProjectError::Kind::Json,
       "missing field `json` at line 1 column 27"},
      {"array.json", R"({"json": []})", core::ProjectError::Kind::Json,
       "invalid type: sequence, expected struct TranscriptFile"},
      {"item.json", R"({"json": {"location": {"type": "m"}, "generatedAt": "2024-01-01T00:00:00Z",
          "generator": {"type": "w"}, "transcript": [{"index": -1}]}})",
       core::ProjectError::Kind::Json, "invalid value: integer `-1`, expected u32"},
      {"latin1.json", "{\"json\": \"caf\xe9\"}", core::ProjectError::Kind::Io,
       "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    write_text(dir / c.name, c.content);
    auto loaded = load_transcript(dir / c.name);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().kind(), c.kind) << c.name;
    EXPECT_EQ(loaded.error().path(), dir / c.name);
    EXPECT_EQ(loaded.error().text(), c.message) << c.name;
  }
  EXPECT_EQ(load_transcript(dir / "array.json").error().display(),
            "JSON error in " + (dir / "array.json").string() +
                ": invalid type: sequence, expected struct TranscriptFile");
}

}  // namespace
}  // namespace kr::project

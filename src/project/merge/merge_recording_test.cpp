#include "project/merge/merge_recording.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/id.hpp"
#include "core/testing/temp_folder.hpp"
#include "project/editing/transcript_files.hpp"
#include "project/package/package_test_support.hpp"
#include "project/test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;
using testing::compact;
using testing::parse;
using testing::read_text;
using testing::snapshot;
using kr::test::TempFolder;
using testing::write_text;

// A target and a source package in a fresh folder, each with one scene; the
// target's recording folder holds the metadata the join left there.
struct Packages {
  TempFolder folder;
  PackageFiles target;
  PackageFiles source;

  // `target_folder`: where the target lies inside the test folder.
  explicit Packages(const fs::path& target_folder = {}) {
    target.path = folder.path() / target_folder / "Target.kestrova";
    source.path = folder.path() / "Source.kestrova";
    write_text(target.path / "recording/metadata.json", R"({"recorders": [], "state": "joined"})");
    fs::create_directories(source.path);
    target.project.scenes.push_back(new_recording_scene("Default", 0));
    source.project.scenes.push_back(new_recording_scene("Default", 0));
  }
  Scene& target_scene() { return target.project.scenes.front(); }
  Scene& source_scene() { return source.project.scenes.front(); }
};

VoiceOver take(std::string file_name, Json source = Json(nullptr)) {
  return VoiceOver{.id = core::new_id(), .fileName = std::move(file_name), .source = std::move(source)};
}

TranscriptItem item(double start, double end, std::string text) {
  return TranscriptItem{.startMs = start, .endMs = end, .text = std::move(text)};
}

// "index start-end text" per item.
std::string items_text(const TranscriptFile& transcript) {
  std::ostringstream out;
  for (const TranscriptItem& i : transcript.transcript) {
    out << i.index << ' ' << i.startMs << '-' << i.endMs << ' ' << i.text << "; ";
  }
  return out.str();
}

TEST(MergeRecording, WithoutScenesNothingChanges) {
  for (bool target_empty : {true, false}) {
    Packages p;
    write_text(p.source.path / "voiceovers/take.wav", "audio");
    p.source_scene().voiceOvers = {take("take.wav")};
    p.source.markers = {parse(R"({"date":"2024-05-01T10:00:00Z"})")};
    (target_empty ? p.target : p.source).project.scenes.clear();
    fs::remove_all(p.target.path / "recording");  // not even read
    const auto before = snapshot(p.folder.path());
    const std::string document = compact(serialize_project(p.target.project));

    ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{.frame_replanned = true}));
    EXPECT_EQ(snapshot(p.folder.path()), before);
    EXPECT_EQ(compact(serialize_project(p.target.project)), document);
    EXPECT_TRUE(p.target.markers.empty());
  }
}

TEST(MergeRecording, VoiceOverFilesAreCopiedUnderFreeNames) {
  Packages p;
  for (const char* name : {"take.wav", "take-2.wav", "take", "shared.wav"}) {
    write_text(p.target.path / "voiceovers" / name, "target's own");
  }
  for (const char* name : {"take.wav", "take", "shared.wav", "orig.wav", "enhanced.wav"}) {
    write_text(p.source.path / "voiceovers" / name, std::string("source ") + name);
  }
  TranscriptFile said = new_voice_over_transcript("shared.wav", Generator{.type = "whisper"}, {item(0, 500, "hi")});
  ASSERT_TRUE(save_transcript(said, p.source.path));
  p.source_scene().voiceOvers = {
      take("take.wav"),
      take("take"),
      take("shared.wav"),
      take("shared.wav"),
      take("enhanced.wav", parse(R"({"type":"microphone","krOriginal":"orig.wav","krEnhanced":"studio"})")),
      take("gone.wav"),
  };

  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{}));

  std::vector<std::string> names;
  for (const VoiceOver& v : p.target_scene().voiceOvers) names.push_back(v.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"take-3.wav", "take-2", "shared-2.wav", "shared-2.wav", "enhanced.wav",
                                             "gone.wav"}));
  EXPECT_EQ(compact(p.target_scene().voiceOvers[4].source),
            R"({"type":"microphone","krOriginal":"orig.wav","krEnhanced":"studio"})");

  const fs::path folder = p.target.path / "voiceovers";
  EXPECT_EQ(read_text(folder / "take.wav"), "target's own");
  EXPECT_EQ(read_text(folder / "take-3.wav"), "source take.wav");
  EXPECT_EQ(read_text(folder / "take-2"), "source take");
  EXPECT_EQ(read_text(folder / "shared-2.wav"), "source shared.wav");
  EXPECT_EQ(read_text(folder / "orig.wav"), "source orig.wav");
  EXPECT_EQ(read_text(folder / "enhanced.wav"), "source enhanced.wav");
  EXPECT_FALSE(fs::exists(folder / "shared-3.wav"));
  EXPECT_FALSE(fs::exists(folder / "gone.wav"));

  auto copied = load_voice_over_transcript(p.target.path, "shared-2.wav");
  ASSERT_TRUE(copied && *copied);
  EXPECT_EQ((*copied)->location.fileName, "shared-2.wav");
  EXPECT_EQ(items_text(**copied), "0 0-500 hi; ");
  EXPECT_FALSE(fs::exists(voice_over_transcript_path(p.target.path, "shared.wav")));
}

TEST(MergeRecording, KrOriginalIsRemappedWhenItsFileCollides) {
  Packages p;
  write_text(p.target.path / "voiceovers/orig.wav", "target's own");
  write_text(p.source.path / "voiceovers/orig.wav", "source");
  write_text(p.source.path / "voiceovers/enhanced.wav", "source enhanced");
  p.source_scene().voiceOvers = {take("enhanced.wav", parse(R"({"krOriginal":"orig.wav","krEnhanced":"studio"})"))};
  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{}));
  EXPECT_EQ(compact(p.target_scene().voiceOvers[0].source), R"({"krOriginal":"orig-2.wav","krEnhanced":"studio"})");
  EXPECT_EQ(read_text(p.target.path / "voiceovers/orig-2.wav"), "source");
}

TEST(MergeRecording, MediaFilesAreCopiedWhereTheTargetHasNone) {
  Packages p;
  write_text(p.source.path / "media/a.png", "source a");
  write_text(p.source.path / "media/b.png", "source b");
  write_text(p.target.path / "media/b.png", "target b");
  write_scene_media(p.target_scene(), {MediaItem{.id = "m2", .path = "media/b.png"}});
  write_scene_media(p.source_scene(), {MediaItem{.id = "m1", .path = "media/a.png"},
                                       MediaItem{.id = "m2", .path = "media/b.png"},
                                       MediaItem{.id = "m3", .path = "media/missing.png"},
                                       MediaItem{.id = "m4", .path = "media\\sub/./a.png"}});
  write_text(p.source.path / "media/sub/a.png", "source sub");

  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{}));
  EXPECT_EQ(read_text(p.target.path / "media/a.png"), "source a");
  EXPECT_EQ(read_text(p.target.path / "media/b.png"), "target b");
  EXPECT_EQ(read_text(p.target.path / "media/sub/a.png"), "source sub");
  EXPECT_FALSE(fs::exists(p.target.path / "media/missing.png"));
  std::vector<std::string> ids;
  for (const MediaItem& m : read_scene_media(p.target_scene())) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"m2", "m1", "m3", "m4"}));
}

TEST(MergeRecording, MicrophoneTranscriptsAreJoinedAtTheOffset) {
  const Generator whisper{.type = "whisper", .model = "base"};
  struct Case {
    const char* name;
    bool target_has_one;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"both", true, "0 0-4000 a; 1 9000-10000 b; 2 10000-12000 x; "},
      {"source only", false, "0 10000-12000 x; "},
  };
  for (const Case& c : cases) {
    Packages p;
    if (c.target_has_one) {
      ASSERT_TRUE(save_transcript(
          new_microphone_transcript(0, Generator{.type = "elevenlabs"},
                                    {item(0, 4000, "a"), item(9000, 11000, "b"), item(10000, 10500, "at offset")}),
          p.target.path));
    }
    ASSERT_TRUE(save_transcript(new_microphone_transcript(0, whisper, {item(0, 2000, "x")}), p.source.path));
    ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{.microphone_offset_ms = 10000}));
    auto joined = load_transcript(microphone_transcript_path(p.target.path, 0));
    ASSERT_TRUE(joined && *joined) << c.name;
    EXPECT_EQ(items_text(**joined), c.expected) << c.name;
    EXPECT_EQ((*joined)->generator.type, c.target_has_one ? "elevenlabs" : "whisper") << c.name;
  }

  // Without an offset the transcripts are left alone.
  Packages p;
  ASSERT_TRUE(save_transcript(new_microphone_transcript(0, whisper, {item(0, 2000, "x")}), p.source.path));
  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{}));
  EXPECT_FALSE(fs::exists(microphone_transcript_path(p.target.path, 0)));
}

TEST(MergeRecording, MarkersCropAndRecordingMetadata) {
  Packages p;
  p.target.markers = {parse(R"({"date":"2024-05-01T09:00:00Z","id":"own"})")};
  p.source.markers = {parse(R"({"date":"2024-05-01T10:00:00Z","id":7})"), parse("1500")};
  p.target.project.config.crop.rect01 = Rect{0.1, 0.2, 0.5, 0.5};

  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{.marker_date_shift_ms = 90000.4}));
  ASSERT_EQ(p.target.markers.size(), 3u);
  EXPECT_EQ(compact(p.target.markers[0]), R"({"date":"2024-05-01T09:00:00Z","id":"own"})");
  EXPECT_EQ(compact(p.target.markers[1]["date"]), R"("2024-05-01T10:01:30.000Z")");
  EXPECT_TRUE(p.target.markers[1]["id"].is_string());
  EXPECT_EQ(p.target.markers[1]["id"].get_ref<const std::string&>().size(), 10u);
  EXPECT_EQ(compact(p.target.markers[2]), "1500");
  EXPECT_EQ(p.target.project.config.crop.rect01, (Rect{0.1, 0.2, 0.5, 0.5}));
  ASSERT_TRUE(p.target.recording);
  EXPECT_EQ(p.target.recording->state, "joined");

  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{.frame_replanned = true}));
  EXPECT_EQ(p.target.project.config.crop.rect01, (Rect{0, 0, 1, 1}));
}

TEST(MergeRecording, UnreadableTargetMarkersAreKeptAsTheyAre) {
  Packages p;
  p.target.markers_unreadable = true;
  p.source.markers = {parse(R"({"date":"2024-05-01T10:00:00Z"})")};
  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{}));
  EXPECT_TRUE(p.target.markers.empty());
  EXPECT_TRUE(p.target.markers_unreadable);
}

TEST(MergeRecording, AHostilePackageWritesNothingOutsideTheTarget) {
  // The target lies deeper than the source, so a name that climbs out of the
  // source package names a different place on the target's side.
  Packages p("nest/deeper");
  const fs::path outside = p.folder.path() / "outside";
  write_text(outside / "secret.wav", "secret");
  write_text(p.source.path / "voiceovers/fine.wav", "fine");
  fs::create_symlink(outside / "secret.wav", p.source.path / "voiceovers/link.wav");
  fs::create_directories(p.source.path / "media");
  fs::create_directory_symlink(outside, p.source.path / "media/linked");
  write_text(p.source.path / "evil.wav", "evil");
  const fs::path absolute = outside / "absolute.png";
  write_text(absolute, "absolute");
  // A voice-over transcript that claims to be the microphone's: saved under
  // the session's name, then moved to the voice-over's.
  TranscriptFile claims = new_voice_over_transcript("fine.wav", Generator{.type = "whisper"}, {item(0, 1, "v")});
  claims.location.type = "microphone-session";
  ASSERT_TRUE(save_transcript(claims, p.source.path));
  fs::rename(microphone_transcript_path(p.source.path, 0), voice_over_transcript_path(p.source.path, "fine.wav"));

  p.source_scene().voiceOvers = {
      take("../evil.wav"),
      take("../../outside/secret.wav"),
      take(absolute.string()),
      take("sub\\evil.wav", parse(R"({"krOriginal":"../evil.wav"})")),
      take("link.wav"),
      take("fine.wav", parse(R"({"krOriginal":".."})")),
  };
  write_scene_media(p.source_scene(), {
                                          MediaItem{.id = "up", .path = "../outside/secret.wav"},
                                          MediaItem{.id = "abs", .path = absolute.string()},
                                          MediaItem{.id = "hidden-up", .path = "media/../../outside/secret.wav"},
                                          MediaItem{.id = "back", .path = "media\\..\\evil.wav"},
                                          MediaItem{.id = "linked", .path = "media/linked/secret.wav"},
                                      });
  const auto before = snapshot(p.folder.path());

  ASSERT_TRUE(merge_recording_into_project(p.target, p.source, JoinResult{}));

  // Outside the target every file and folder is as it was.
  const std::string target_prefix = "nest/deeper/Target.kestrova/";
  auto after = snapshot(p.folder.path());
  std::vector<std::string> target_files;
  for (auto entry = after.begin(); entry != after.end();) {
    if (entry->first.rfind(target_prefix, 0) == 0 && !before.count(entry->first)) {
      target_files.push_back(entry->first.substr(target_prefix.size()));
      entry = after.erase(entry);
    } else {
      ++entry;
    }
  }
  EXPECT_EQ(after, before);
  // Only the plain, real file came in, with its transcript; every item is
  // kept with its name.
  EXPECT_EQ(target_files, (std::vector<std::string>{"transcripts", "transcripts/voice-over-fine.json", "voiceovers",
                                                    "voiceovers/fine.wav"}));
  auto moved = load_voice_over_transcript(p.target.path, "fine.wav");
  ASSERT_TRUE(moved && *moved);
  EXPECT_EQ((*moved)->location.type, "voice-over-file");
  EXPECT_FALSE(fs::exists(microphone_transcript_path(p.target.path, 0)));
  ASSERT_EQ(p.target_scene().voiceOvers.size(), 6u);
  EXPECT_EQ(p.target_scene().voiceOvers[0].fileName, "../evil.wav");
  EXPECT_EQ(p.target_scene().voiceOvers[4].fileName, "link.wav");
  EXPECT_EQ(read_scene_media(p.target_scene()).size(), 5u);
}

TEST(MergeRecording, FailuresNameThePath) {
  struct Case {
    const char* name;
    std::function<void(Packages&)> arrange;
    core::ProjectError::Kind kind;
    std::string path;  // relative to the test folder
  };
  const std::vector<Case> cases = {
      {"voiceovers is a file",
       [](Packages& p) {
         write_text(p.source.path / "voiceovers/take.wav", "a");
         p.source_scene().voiceOvers = {take("take.wav")};
         write_text(p.target.path / "voiceovers", "in the way");
       },
       core::ProjectError::Kind::Io, "Target.kestrova/voiceovers"},
      {"media folder is a file",
       [](Packages& p) {
         write_text(p.source.path / "media/deep/a.png", "a");
         write_scene_media(p.source_scene(), {MediaItem{.id = "m", .path = "media/deep/a.png"}});
         write_text(p.target.path / "media", "in the way");
       },
       core::ProjectError::Kind::Io, "Target.kestrova/media/deep"},
      {"unreadable voice-over transcript",
       [](Packages& p) {
         write_text(p.source.path / "voiceovers/take.wav", "a");
         write_text(voice_over_transcript_path(p.source.path, "take.wav"), "{not json");
         p.source_scene().voiceOvers = {take("take.wav")};
       },
       core::ProjectError::Kind::Json, "Source.kestrova/transcripts/voice-over-take.json"},
      {"transcripts folder is a file",
       [](Packages& p) {
         ASSERT_TRUE(save_transcript(new_microphone_transcript(0, Generator{.type = "whisper"}, {}), p.source.path));
         write_text(p.target.path / "transcripts", "in the way");
       },
       core::ProjectError::Kind::Io, "Target.kestrova/transcripts"},
      {"target package gone",
       [](Packages& p) {
         write_text(p.source.path / "voiceovers/take.wav", "a");
         write_text(p.source.path / "media/a.png", "a");
         p.source_scene().voiceOvers = {take("take.wav")};
         write_scene_media(p.source_scene(), {MediaItem{.id = "m", .path = "media/a.png"}});
         fs::remove_all(p.target.path);
       },
       core::ProjectError::Kind::Io, "Target.kestrova"},
      {"no recording metadata", [](Packages& p) { fs::remove(p.target.path / "recording/metadata.json"); },
       core::ProjectError::Kind::Io, "Target.kestrova/recording/metadata.json"},
  };
  for (const Case& c : cases) {
    Packages p;
    c.arrange(p);
    auto merged = merge_recording_into_project(p.target, p.source, JoinResult{.microphone_offset_ms = 0});
    ASSERT_FALSE(merged) << c.name;
    EXPECT_EQ(merged.error().kind(), c.kind) << c.name << ": " << merged.error().display();
    EXPECT_EQ(merged.error().path(), p.folder.path() / c.path) << c.name << ": " << merged.error().display();
    // A target that went is not made again by the copies.
    if (c.path == std::string("Target.kestrova")) {
      EXPECT_FALSE(fs::exists(p.target.path));
    }
  }
}

}  // namespace
}  // namespace kr::project

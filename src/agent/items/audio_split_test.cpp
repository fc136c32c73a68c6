#include "agent/items/audio_split.hpp"

#include <string>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "agent/tools/dispatch.hpp"
#include "project/document/document_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::Json;
using testing::list_of;
using testing::parse;
using testing::said;

// The fixture of tool_test_support (42 s; source 0..10,000 shows at 1x on
// 0..10,000) with
//   detached audio: x1 (microphone, output 10,000 for 4,000 ms, source
//     20,000..24,000, layer 1), x2 (2x, output 30,000, source 0..4,000,
//     2,000 ms long), x3 (output 60,000, source 0..10,000), and "shared";
//   voice-overs: v1 anchored at 5,000 for 3,000 ms (5,000..8,000), and
//     "shared", which the audio clip of that id hides;
//   music "Calm.mp3" with the part p1 (0 for 10,000 ms, file offset 500).
ToolContext items() {
  ToolContext context = testing::context_on(testing::fixture_project());
  project::Project& p = context.project;
  project::Scene& scene = p.scenes.front();
  using project::AudioClip;
  project::write_scene_audio_clips(
      scene, std::vector<AudioClip>{
                 {.id = "x1", .outputStartMs = 10000, .sourceStartMs = 20000, .sourceEndMs = 24000, .layer = 1},
                 {.id = "x2", .outputStartMs = 30000, .sourceStartMs = 0, .sourceEndMs = 4000, .speed = 2},
                 {.id = "x3", .outputStartMs = 60000, .sourceStartMs = 0, .sourceEndMs = 10000},
                 {.id = "shared", .outputStartMs = 0, .sourceStartMs = 0, .sourceEndMs = 1000}});
  for (const char* id : {"v1", "shared"})
    scene.voiceOvers.push_back(project::testing::voice_over_take(id, 5000, 3000));
  p.config.audio.backgroundAudioFileName = "Calm.mp3";
  project::write_scene_music_clips(
      scene, std::vector<project::MusicClip>{{.id = "p1", .durationMs = 10000, .fileOffsetMs = 500}});
  return context;
}

// The music without parts of its own: one implicit part over the video.
ToolContext implicit_music() {
  ToolContext context = items();
  project::write_scene_music_clips(context.project.scenes.front(), std::nullopt);
  return context;
}

std::string audio_of(const ToolContext& context) {
  return "clips " +
         list_of(context, "/scenes/0/krAudioClips",
                 {"id", "outputStartMs", "sourceStartMs", "sourceEndMs", "speed", "layer"}) +
         "\nvoice-overs " +
         list_of(context, "/scenes/0/voiceOvers",
                 {"id", "sourceStartMs", "voiceoverDurationMs", "krFileOffsetMs"}) +
         "\nmusic " +
         list_of(context, "/scenes/0/krMusicClips",
                 {"id", "outputStartMs", "durationMs", "fileOffsetMs", "fadeInMs", "fadeOutMs"});
}

// Splits through the split tool, as the model does.
ToolAnswer split(ToolContext& context, std::string_view name, std::string_view input) {
  const Json value = parse(input);
  return testing::run_checked(context, [&](ToolContext& c) { return dispatch_tool(c, name, value); });
}

// Each row names the line of audio_of that changes, as it is afterwards.
void run_rows(std::span<const testing::ItemRow> rows) {
  std::vector<testing::ItemRow> full(rows.begin(), rows.end());
  for (testing::ItemRow& row : full) {
    if (!row.after.empty()) row.after = testing::with_line(audio_of(row.make()), row.after);
  }
  testing::run_item_rows("split", full, audio_of,
                         {"/scenes/0/krAudioClips", "/scenes/0/voiceOvers", "/scenes/0/krMusicClips"},
                         split);
}

constexpr const char* kOtherClips = "x2 30000 0 4000 2 0 | x3 60000 0 10000 1 0 | shared 0 0 1000 1 0";

TEST(SplitAudioItem, SplitsADetachedAudioClip) {
  const std::string at_10051 =
      std::string("clips x1 10000 20000 20051 1 1 | 0123456789 10051 20051 24000 1 1 | ") + kOtherClips;
  const std::string at_12000 =
      std::string("clips x1 10000 20000 22000 1 1 | 0123456789 12000 22000 24000 1 1 | ") + kOtherClips;
  const testing::ItemRow rows[] = {
      {items, R"({"at_ms": 10050, "id": "x1"})", "",
       "0:10.1 is not inside that audio clip, or too close to its edge"},
      {items, R"({"at_ms": 13950, "id": "x1"})", "",
       "0:14.0 is not inside that audio clip, or too close to its edge"},
      {items, R"({"at_ms": 10051, "id": "x1"})", at_10051,
       R"({"right":"0123456789"} Split audio at 0:10.1)"},
      // The right part stays on the clip's layer.
      {items, R"({"at_ms": 12000, "id": "x1"})", at_12000,
       R"({"right":"0123456789"} Split audio at 0:12.0)"},
      // At 2x, 1,000 ms of the timeline are 2,000 ms of the recording.
      {items, R"({"at_ms": 31000, "id": "x2"})",
       "clips x1 10000 20000 24000 1 1 | x2 30000 0 2000 2 0 | 0123456789 31000 2000 4000 2 0 | "
       "x3 60000 0 10000 1 0 | shared 0 0 1000 1 0",
       R"({"right":"0123456789"} Split audio at 0:31.0)"},
      {items, R"({"at_ms": 65300, "id": "x3"})",
       "clips x1 10000 20000 24000 1 1 | x2 30000 0 4000 2 0 | x3 60000 0 5300 1 0 | "
       "0123456789 65300 5300 10000 1 0 | shared 0 0 1000 1 0",
       R"({"right":"0123456789"} Split audio at 1:05.3)"},
      // The audio clip decides: the voice-over of the same id is not tried.
      {items, R"({"at_ms": 6500, "id": "shared"})", "",
       "0:06.5 is not inside that audio clip, or too close to its edge"},
  };
  run_rows(rows);
}

TEST(SplitAudioItem, SplitsAVoiceOverWhereItPlays) {
  const testing::ItemRow rows[] = {
      {items, R"({"at_ms": 5200, "id": "v1"})",
       "voice-overs v1 5000 200 - | 0123456789 5200 2800 200 | shared 5000 3000 -",
       R"({"right":"0123456789"} Split voice-over at 0:05.2)"},
      {items, R"({"at_ms": 7800, "id": "v1"})",
       "voice-overs v1 5000 2800 - | 0123456789 7800 200 2800 | shared 5000 3000 -",
       R"({"right":"0123456789"} Split voice-over at 0:07.8)"},
      {items, R"({"at_ms": 5199, "id": "v1"})", "", "0:05.2 is not inside that voice-over"},
      {items, R"({"at_ms": 7801, "id": "v1"})", "", "0:07.8 is not inside that voice-over"},
  };
  run_rows(rows);
}

TEST(SplitAudioItem, SplitsAMusicPartAndStoresTheImplicitOne) {
  const testing::ItemRow rows[] = {
      {items, R"({"at_ms": 200, "id": "p1"})",
       "music p1 0 200 500 1000 1000 | 0123456789 200 9800 700 1000 1000",
       R"({"right":"0123456789"} Split music at 0:00.2)"},
      {items, R"({"at_ms": 9801, "id": "p1"})", "",
       "0:09.8 is not inside that music part, or too close to its edge"},
      {items, R"({"at_ms": 199, "id": "p1"})", "",
       "0:00.2 is not inside that music part, or too close to its edge"},
      {implicit_music, R"({"at_ms": 10000, "id": "music"})",
       "music music 0 10000 0 1000 1000 | 0123456789 10000 32000 10000 1000 1000",
       R"({"right":"0123456789"} Split music at 0:10.0)"},
      {items, R"({"at_ms": 65300, "id": "zz"})", "", "no audio clip, voice-over or music part zz"},
      {items, R"({"at_ms": "65300", "id": "p1"})", "", "`at_ms` must be a number"},
  };
  run_rows(rows);
}

TEST(SplitAudioItem, AnIdThatIsNoTextSplitsTheVideo) {
  ToolContext context = items();
  EXPECT_EQ(said(split(context, "split", R"({"at_ms": 5000, "id": 5})")), R"({"ok":true} Split at 0:05.0)");
  EXPECT_EQ(context.project.scenes.front().slices.size(), 5u);
}

}  // namespace
}  // namespace kr::agent

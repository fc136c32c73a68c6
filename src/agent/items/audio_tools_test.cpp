#include "agent/items/audio_tools.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "agent/tools/dispatch.hpp"
#include "project/document/document_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::call_item;
using testing::ItemRow;
using testing::Json;
using testing::list_of;
using testing::parse;
using testing::said;
using testing::video_slice;

constexpr auto kMicrophone = project::AudioTrackKind::Microphone;
constexpr auto kSystemAudio = project::AudioTrackKind::SystemAudio;

// The fixture of tool_test_support (a 0..10,000 at 1x; b 12,000..40,000 at
// 2x on 10,000..24,000; card c; d 40,000..56,000 on 26,000..42,000) with a
// microphone and system audio.
ToolContext recorded() {
  ToolContext context = testing::context_on(testing::fixture_project());
  context.recorded_tracks = {kMicrophone, kSystemAudio};
  return context;
}

ToolContext no_audio_tracks() {
  ToolContext context = recorded();
  context.recorded_tracks.clear();
  return context;
}

ToolContext with_stored(Json clips) {
  ToolContext context = recorded();
  context.project.scenes.front().extra["krAudioClips"] = std::move(clips);
  return context;
}

ToolContext emptied() { return with_stored(Json::array()); }
ToolContext unreadable() { return with_stored(Json("clips")); }

std::string clips_of(const ToolContext& context) {
  return list_of(context, "/scenes/0/krAudioClips",
                 {"track", "outputStartMs", "sourceStartMs", "sourceEndMs", "speed", "layer"});
}

constexpr const char* kDetached =
    "microphone 0 0 10000 1 0 | systemAudio 0 0 10000 1 0 | "
    "microphone 10000 12000 40000 2 0 | systemAudio 10000 12000 40000 2 0 | "
    "microphone 26000 40000 56000 1 0 | systemAudio 26000 40000 56000 1 0";

TEST(SetAudioDetached, DetachesAndRelinksTheRecordedAudio) {
  const ItemRow rows[] = {
      // Two clips per recording slice, none for the card.
      {recorded, R"({"detached": true})", kDetached,
       R"({"ok":true,"note":"call get_project for the audio clip ids"} Detached the audio)"},
      {recorded, R"({"detached": false})", "",
       R"({"ok":true,"note":"already so"} Audio already follows the video (no change))"},
      {emptied, R"({"detached": true})", "",
       R"({"ok":true,"note":"already so"} Audio is already detached (no change))"},
      {emptied, R"({"detached": false})", "absent", R"({"ok":true} Relinked the audio to the video)"},
      // A stored entry that does not read is no list: detaching replaces it.
      {unreadable, R"({"detached": true})", kDetached,
       R"({"ok":true,"note":"call get_project for the audio clip ids"} Detached the audio)"},
      {no_audio_tracks, R"({"detached": true})", "", "this recording has no microphone or system audio"},
      {no_audio_tracks, R"({"detached": false})", "",
       R"({"ok":true,"note":"already so"} Audio already follows the video (no change))"},
      {recorded, R"({"detached": "true"})", "", "`detached` must be true or false"},
      {recorded, R"({})", "", "`detached` must be true or false"},
  };
  testing::run_item_rows("set_audio_detached", rows, clips_of, {"/scenes/0/krAudioClips"});
}

TEST(SetAudioDetached, ASliceOfNoScalePlaysAtNormalSpeed) {
  ToolContext context = testing::context_on(testing::project_with_slices(
      {video_slice("a", 0, 1000, 0), video_slice("b", 1000, 3000, 0.5)}));
  context.recorded_tracks = {kSystemAudio};
  ASSERT_TRUE(call_item(context, "set_audio_detached", R"({"detached": true})"));
  EXPECT_EQ(clips_of(context), "systemAudio 0 0 1000 1 0 | systemAudio 1000 1000 3000 2 0");
  EXPECT_EQ(said(call_item(context, "set_audio_detached", R"({"detached": true})")),
            R"({"ok":true,"note":"already so"} Audio is already detached (no change))");
}

// Relinking drops the clips' own edits; undoing the answer brings them back.
TEST(SetAudioDetached, UndoBringsBackTheEditsARelinkDropped) {
  ToolContext context = recorded();
  ASSERT_TRUE(call_item(context, "set_audio_detached", R"({"detached": true})"));
  const std::string id =
      project::read_scene_audio_clips(context.project.scenes.front())->front().id;
  ASSERT_TRUE(call_item(context, "update_audio", R"({"id": ")" + id + R"(", "muted": true})"));
  const std::string edited = list_of(context, "/scenes/0/krAudioClips", {"id", "muted"});
  // The loop keeps the project before each answer that changes it.
  context.answer_snapshots.push_back(std::make_shared<const project::Project>(context.project));
  ASSERT_TRUE(call_item(context, "set_audio_detached", R"({"detached": false})"));
  EXPECT_EQ(clips_of(context), "absent");
  ASSERT_TRUE(dispatch_tool(context, "undo_answers", Json::object()));
  EXPECT_EQ(list_of(context, "/scenes/0/krAudioClips", {"id", "muted"}), edited);
  EXPECT_NE(edited.find(id + " true"), std::string::npos);
}

using project::testing::voice_over_take;

// recorded() with the audio detached into a1 (microphone, output 1,000,
// source 0..10,000), a voice-over v1 anchored at source 2,000 and music
// "Calm.mp3" without parts of its own (the implicit part "music").
ToolContext audio_items() {
  ToolContext context = recorded();
  project::Project& p = context.project;
  project::Scene& scene = p.scenes.front();
  project::write_scene_audio_clips(
      scene, std::vector<project::AudioClip>{
                 {.id = "a1", .outputStartMs = 1000, .sourceStartMs = 0, .sourceEndMs = 10000}});
  scene.voiceOvers = {voice_over_take("v1", 2000, 3000)};
  p.config.audio.backgroundAudioFileName = "Calm.mp3";
  return context;
}

// The same with the audio following the video.
ToolContext attached_items() {
  ToolContext context = audio_items();
  project::write_scene_audio_clips(context.project.scenes.front(), std::nullopt);
  return context;
}

// A voice-over on a scene without slices: no timeline to place it on.
ToolContext no_timeline() {
  ToolContext context = testing::context_on(testing::project_with_slices({}));
  context.project.scenes.front().voiceOvers = {voice_over_take("v1", 2000, 3000)};
  return context;
}

std::string audio_items_of(const ToolContext& context) {
  return "clips " +
         list_of(context, "/scenes/0/krAudioClips",
                 {"id", "outputStartMs", "speed", "volume", "muted", "krBoostDb"}) +
         "\nvoice-overs " +
         list_of(context, "/scenes/0/voiceOvers",
                 {"id", "sourceStartMs", "volume", "isDisabled", "krBoostDb"}) +
         "\nmusic " +
         list_of(context, "/scenes/0/krMusicClips",
                 {"id", "outputStartMs", "durationMs", "fadeInMs", "fadeOutMs", "fileName",
                  "volume", "muted"});
}

// audio_items_of(audio_items()) with one line replaced.
std::string items_but(std::string_view line) {
  return testing::with_line(audio_items_of(audio_items()), line);
}

TEST(UpdateAudio, ChangesAnAudioClip) {
  const char* changed = R"({"ok":true} Changed an audio clip)";
  const ItemRow rows[] = {
      {audio_items, R"({"id": "a1", "speed": 100, "boost_db": 30, "volume": 5, "start_ms": -500})",
       items_but("clips a1 0 16 2 false 24"), changed},
      {audio_items, R"({"id": "a1", "speed": 0.1, "boost_db": 7, "muted": true, "start_ms": 90000})",
       items_but("clips a1 90000 0.25 1 true 7"), changed},
      {audio_items, R"({"id": "a1", "speed": null, "disabled": "x", "duration_ms": "x"})", "", changed},
      {audio_items, R"({"id": "a1", "speed": "2"})", "", "`speed` must be a number"},
      {audio_items, R"({"id": "a1", "volume": 0.5, "boost_db": "x"})", "", "`boost_db` must be a number"},
  };
  testing::run_item_rows("update_audio", rows, audio_items_of,
                         {"/scenes/0/krAudioClips", "/scenes/0/voiceOvers", "/scenes/0/krMusicClips"});
}

TEST(UpdateAudio, ChangesAVoiceOver) {
  const char* changed = R"({"ok":true} Changed a voice-over)";
  const ItemRow rows[] = {
      // Voice-overs never read `speed`.
      {audio_items, R"({"id": "v1", "muted": true, "speed": "x"})",
       items_but("voice-overs v1 2000 1 true -"), changed},
      {audio_items, R"({"id": "v1", "muted": true, "disabled": false})", "", changed},
      {audio_items, R"({"id": "v1", "disabled": true, "volume": -1, "boost_db": 30})",
       items_but("voice-overs v1 2000 0 true 24"), changed},
      // 12,000 on the timeline is source 16,000 (2x); past the end is the
      // video's last moment.
      {audio_items, R"({"id": "v1", "start_ms": 12000})",
       items_but("voice-overs v1 16000 1 false -"), changed},
      {audio_items, R"({"id": "v1", "start_ms": 100000})",
       items_but("voice-overs v1 56000 1 false -"), changed},
      // A bad boost keeps the take whole.
      {audio_items, R"({"id": "v1", "start_ms": 12000, "volume": 0.5, "muted": true, "boost_db": "x"})",
       "", "`boost_db` must be a number"},
  };
  testing::run_item_rows("update_audio", rows, audio_items_of,
                         {"/scenes/0/krAudioClips", "/scenes/0/voiceOvers", "/scenes/0/krMusicClips"});
}

TEST(UpdateAudio, ChangesAMusicPartAndStoresTheImplicitOne) {
  const char* changed = R"({"ok":true} Changed the music)";
  const ItemRow rows[] = {
      {audio_items, R"({"id": "music", "volume": 1.5})",
       items_but("music music 0 42000 1000 1000 - 1 -"), changed},
      {audio_items, R"({"id": "music", "duration_ms": 50, "fade_in_ms": -10, "fade_out_ms": 2500, "start_ms": -3})",
       items_but("music music 0 200 0 2500 - - -"), changed},
      {audio_items, R"({"id": "music", "track": "Other.mp3", "muted": true})",
       items_but("music music 0 42000 1000 1000 Other.mp3 - -"), changed},
      {audio_items, R"({"id": "music", "muted": true, "speed": "x"})",
       items_but("music music 0 42000 1000 1000 - - true"), changed},
      {audio_items, R"({"id": "music"})", items_but("music music 0 42000 1000 1000 - - -"),
       changed},
      {audio_items, R"({"id": "music", "fade_out_ms": "x"})", "", "`fade_out_ms` must be a number"},
  };
  testing::run_item_rows("update_audio", rows, audio_items_of,
                         {"/scenes/0/krAudioClips", "/scenes/0/voiceOvers", "/scenes/0/krMusicClips"});
}

TEST(UpdateAudio, ReadsTheCommonKeysBeforeTheLookUp) {
  const ItemRow rows[] = {
      {audio_items, R"({"id": "zz"})", "", "no audio clip, voice-over or music part zz"},
      {audio_items, R"({"id": "zz", "start_ms": "x"})", "", "`start_ms` must be a number"},
      {audio_items, R"({"id": "a1", "volume": true})", "", "`volume` must be a number"},
      {audio_items, R"({"start_ms": 5})", "", "`id` is required"},
      // While the audio follows the video there are no audio clips to find,
      // not even under a slice's id.
      {attached_items, R"({"id": "a"})", "", "no audio clip, voice-over or music part a"},
      {no_timeline, R"({"id": "v1", "start_ms": 0, "boost_db": 6})", "", "start is outside the video"},
      {no_timeline, R"({"id": "v1", "boost_db": 6})",
       "clips absent\nvoice-overs v1 2000 1 false 6\nmusic absent", R"({"ok":true} Changed a voice-over)"},
  };
  testing::run_item_rows("update_audio", rows, audio_items_of,
                         {"/scenes/0/krAudioClips", "/scenes/0/voiceOvers", "/scenes/0/krMusicClips"});
}

}  // namespace
}  // namespace kr::agent

namespace kr::agent {
namespace {

// A clip stored as an array of its fields is found; an entry that does not
// read is no clip, and the entries a call does not change stay as stored.
TEST(UpdateAudio, FindsAClipStoredAsFieldsAndSkipsOneThatDoesNotRead) {
  ToolContext context = testing::context_on(testing::fixture_project());
  context.project.scenes.front().extra["krAudioClips"] = parse(
      R"([["ar", "microphone", 0, 0, 1000], {"id": "bad"}, {"id": "ok", "track": "systemAudio", "outputStartMs": 0, "sourceStartMs": 0, "sourceEndMs": 500}])");
  EXPECT_EQ(said(call_item(context, "update_audio", R"({"id": "ar", "volume": 0.5})")),
            R"({"ok":true} Changed an audio clip)");
  EXPECT_EQ(said(call_item(context, "update_audio", R"({"id": "bad", "volume": 0.5})")),
            "no audio clip, voice-over or music part bad");
  const Json stored = context.project.scenes.front().extra["krAudioClips"];
  EXPECT_EQ(testing::compact(stored[0]),
            R"({"id":"ar","track":"microphone","outputStartMs":0.0,"sourceStartMs":0.0,"sourceEndMs":1000.0,"speed":1.0,"volume":0.5,"muted":false,"layer":0})");
  EXPECT_EQ(testing::compact(stored[1]), R"({"id":"bad"})");
  EXPECT_EQ(testing::compact(stored[2]),
            R"({"id":"ok","track":"systemAudio","outputStartMs":0,"sourceStartMs":0,"sourceEndMs":500})");
  // remove finds the clip stored as fields too.
  EXPECT_EQ(said(call_item(context, "remove", R"({"ids": ["ok"]})")),
            R"({"removed":1} Removed 1 item)");
  EXPECT_EQ(list_of(context, "/scenes/0/krAudioClips", {"id", "volume"}), "ar 0.5");
}

}  // namespace
}  // namespace kr::agent

#include "agent/items/remove_tool.hpp"

#include <string>

#include <gtest/gtest.h>

#include "agent/items/items_test_support.hpp"
#include "project/document/document_test_support.hpp"
#include "project/editing/track_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using testing::ItemRow;
using testing::Json;
using testing::list_of;
using testing::value_text;

project::Clip title(std::string id, double start) {
  project::Clip clip = project::new_text_clip(start, 2000, "Words");
  clip.id = std::move(id);
  return clip;
}

project::Track lane(std::string id, project::TimelineTrackKind kind,
                    std::vector<project::Clip> clips) {
  project::Track track{.id = std::move(id), .kind = kind};
  if (kind == project::TimelineTrackKind::Video) track.role = "overlay";
  track.clips = std::move(clips);
  return track;
}

using project::testing::voice_over_take;

project::AudioClip audio_clip(std::string id, std::uint32_t layer) {
  return project::AudioClip{.id = std::move(id), .outputStartMs = 0, .sourceEndMs = 5000, .layer = layer};
}

// The fixture of tool_test_support (zoom z1, mask m1, layout l1) with
// voice-overs v1 and v2, music "Calm.mp3" without parts of its own (the
// implicit part "music"), the recorded audio detached into a1 (layer 0) and
// a2 (layer 2), and the lanes t1 (text: T1), t2 (text: T2, T3), o1 (overlay:
// O1) and an empty text lane te.
ToolContext full() {
  ToolContext context = testing::context_on(testing::fixture_project());
  project::Project& p = context.project;
  project::Scene& scene = p.scenes.front();
  scene.voiceOvers = {voice_over_take("v1", 1000, 2000), voice_over_take("v2", 5000, 2000)};
  p.config.audio.backgroundAudioFileName = "Calm.mp3";
  project::write_scene_audio_clips(scene, std::vector{audio_clip("a1", 0), audio_clip("a2", 2)});
  const project::MediaItem card{.id = "md", .path = "media/card.png"};
  project::Clip overlay = project::new_media_clip(card, 5000, 4000);
  overlay.id = "O1";
  project::write_scene_tracks(
      scene, {lane("t1", project::TimelineTrackKind::Text, {title("T1", 1000)}),
              lane("t2", project::TimelineTrackKind::Text, {title("T2", 1000), title("T3", 6000)}),
              lane("o1", project::TimelineTrackKind::Video, {overlay}),
              lane("te", project::TimelineTrackKind::Text, {})});
  return context;
}

// The same with two stored music parts, mu1 and mu2.
ToolContext with_music_parts() {
  ToolContext context = full();
  project::write_scene_music_clips(
      context.project.scenes.front(),
      std::vector<project::MusicClip>{{.id = "mu1", .durationMs = 5000},
                                      {.id = "mu2", .outputStartMs = 5000, .durationMs = 5000}});
  return context;
}

// The same without music, but with a stored part that plays once the
// project has music again.
ToolContext without_music() {
  ToolContext context = with_music_parts();
  context.project.config.audio.backgroundAudioFileName.reset();
  return context;
}

// The recorded audio following the video again.
ToolContext attached() {
  ToolContext context = full();
  project::write_scene_audio_clips(context.project.scenes.front(), std::nullopt);
  return context;
}

std::string lanes_of(const ToolContext& context) {
  const Json view = project_to_value(context.project);
  const Json& scene = view["scenes"][0];
  if (!scene.contains("krTracks")) return "none";
  std::string text;
  for (const Json& track : scene["krTracks"]) {
    if (!text.empty()) text += " ";
    text += value_text(track["id"]) + ":";
    for (const Json& clip : track["clips"]) text += " " + value_text(clip["id"]);
  }
  return text;
}

// Every list remove may change, one per line.
std::string items_of(const ToolContext& context) {
  const Json music = project_to_value(context.project)["config"]["audio"]["backgroundAudioFileName"];
  return "zooms " + list_of(context, "/scenes/0/zooms", {"id"}) +
         "\nmasks " + list_of(context, "/scenes/0/masks", {"id"}) +
         "\nlayouts " + list_of(context, "/scenes/0/layouts", {"id"}) +
         "\nvoice-overs " + list_of(context, "/scenes/0/voiceOvers", {"id"}) +
         "\nmusic " + value_text(music) + " parts " +
         list_of(context, "/scenes/0/krMusicClips", {"id", "outputStartMs", "durationMs"}) +
         "\naudio " + list_of(context, "/scenes/0/krAudioClips", {"id", "layer"}) +
         "\nlanes " + lanes_of(context);
}

// items_of(full()) with some lines replaced.
std::string full_but(std::initializer_list<std::string> lines) {
  std::string text = items_of(full());
  for (const std::string& line : lines) text = testing::with_line(std::move(text), line);
  return text;
}

// The implicit music part, stored over the whole 42 s timeline.
constexpr const char* kStoredMusic = "music Calm.mp3 parts music 0 42000";

TEST(Remove, DeletesByIdAndByKind) {
  constexpr const char* kNothing = "nothing matched: check the ids with get_project";
  const ItemRow rows[] = {
      // Lists nothing was deleted from stay as stored: audio clip a2 keeps
      // layer 2 and the empty lane te stays.
      {full, R"({"ids": ["m1", "l1"]})",
       full_but({"masks empty", "layouts empty", kStoredMusic}),
       R"({"removed":2} Removed 2 items)"},
      {full, R"({"ids": ["v2", "v2", 5, "z1"]})",
       full_but({"zooms empty", "voice-overs v1", kStoredMusic}),
       R"({"removed":2} Removed 2 items)"},
      // The last title of a lane takes the lane along (empty lanes go too) and
      // counts once; deleting an audio clip closes the layers' gaps.
      {full, R"({"ids": ["T1", "a1"]})",
       full_but({kStoredMusic, "audio a2 0", "lanes t2: T2 T3 o1: O1"}),
       R"({"removed":2} Removed 2 items)"},
      {full, R"({"all": "music"})", full_but({"music null parts absent"}),
       R"({"removed":1} Removed 1 item)"},
      {full, R"({"ids": ["music"]})",
       full_but({"music null parts absent"}),
       R"({"removed":1} Removed 1 item)"},
      {with_music_parts, R"({"ids": ["mu1"]})",
       full_but({"music Calm.mp3 parts mu2 5000 5000"}),
       R"({"removed":1} Removed 1 item)"},
      // Without music the stored parts and the settings stay as they are.
      {without_music, R"({"ids": ["z1"]})",
       full_but({"zooms empty", "music null parts mu1 0 5000 | mu2 5000 5000"}),
       R"({"removed":1} Removed 1 item)"},
      {full, R"({"all": "zooms"})", full_but({"zooms empty", kStoredMusic}),
       R"({"removed":1} Removed 1 item)"},
      {full, R"({"all": "audio_clips"})", full_but({kStoredMusic, "audio empty"}),
       R"({"removed":2} Removed 2 items)"},
      {full, R"({"all": "titles", "ids": ["m1"]})",
       full_but({"masks empty", kStoredMusic, "lanes o1: O1"}),
       R"({"removed":4} Removed 4 items)"},
      {full, R"({"all": "overlays"})",
       full_but({kStoredMusic, "lanes t1: T1 t2: T2 T3 te:"}),
       R"({"removed":1} Removed 1 item)"},
      {full, R"({"all": "Zooms", "ids": ["m1"]})", "", "unknown kind Zooms"},
      // A failed call keeps the empty lane te.
      {full, R"({"ids": ["nope", "M1"]})", "", kNothing},
      {full, R"({"ids": "m1"})", "", kNothing},
      {full, R"({"all": 3})", "", kNothing},
      {full, R"({})", "", kNothing},
      {full, R"(["m1"])", "", kNothing},
      {attached, R"({"all": "audio_clips"})", "", kNothing},
      {[] { return testing::context_on(testing::project_with_slices({})); }, R"({"all": "zooms"})",
       "", kNothing},
  };
  testing::run_item_rows("remove", rows, items_of,
                         {"/scenes/0/zooms", "/scenes/0/masks", "/scenes/0/layouts",
                          "/scenes/0/voiceOvers", "/scenes/0/krMusicClips",
                          "/scenes/0/krAudioClips", "/scenes/0/krTracks",
                          "/config/audio/backgroundAudioFileName"});
}

}  // namespace
}  // namespace kr::agent

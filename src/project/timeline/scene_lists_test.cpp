#include "project/timeline/scene_lists.hpp"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "core/log.hpp"
#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

// Collects what the timeline logger prints while it lives.
class CapturedLog {
 public:
  CapturedLog() : logger_(core::logger("kr_project::timeline")) {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    sink_->set_pattern("%l: %v");
    logger_->sinks().push_back(sink_);
  }
  ~CapturedLog() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::string text() {
    logger_->flush();
    return out_.str();
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

JsonMap map_of(std::string_view text) {
  Json value = parse(text);
  return JsonMap(std::move(*value.get_ptr<Json::object_t*>()));
}

template <class T>
std::string list_text(const std::vector<T>& list) {
  return compact(JsonCodec<std::vector<T>>::write(list));
}
template <class T>
std::string list_text(const std::optional<std::vector<T>>& list) {
  return list ? list_text(*list) : "none";
}

// What the reader of `key` gives for `extra`: the written list, or "none".
std::string read_back(const JsonMap& extra, std::string_view key) {
  if (key == kTracksKey) return list_text(read_scene_tracks(extra, "s1"));
  if (key == kMediaKey) return list_text(read_scene_media(extra, "s1"));
  if (key == kAudioClipsKey) return list_text(read_scene_audio_clips(extra, "s1"));
  if (key == kMusicClipsKey) return list_text(read_scene_music_clips(extra, "s1"));
  return list_text(read_scene_chapters(extra, "s1"));
}

TEST(SceneLists, NothingReadableStoredGivesTheFallbackAndKeepsTheValue) {
  struct Fallback {
    std::string_view key;
    const char* result;
  };
  const Fallback keys[] = {{kTracksKey, "[]"},
                           {kMediaKey, "[]"},
                           {kAudioClipsKey, "none"},
                           {kMusicClipsKey, "none"},
                           {kChaptersKey, "[]"}};
  const char* stored_values[] = {nullptr, "null", R"({"id": "a"})", "5", R"("[]")", "true"};
  CapturedLog log;
  for (const Fallback& f : keys) {
    for (const char* stored : stored_values) {
      JsonMap extra = map_of(R"({"other": 1})");
      if (stored) extra[std::string(f.key)] = parse(stored);
      // A key that differs only in case is not the list.
      extra[std::string(1, 'K') + std::string(f.key.substr(1))] = parse("[]");
      const std::string before = compact(extra.to_json());
      EXPECT_EQ(read_back(extra, f.key), f.result) << f.key << " " << (stored ? stored : "missing");
      EXPECT_EQ(compact(extra.to_json()), before);
    }
  }
  EXPECT_EQ(log.text(), "");
}

TEST(SceneLists, EntriesThatDoNotReadAreLeftOutWithAWarning) {
  struct Case {
    std::string_view key;
    const char* stored;
    const char* result;
    const char* warning;
  };
  const Case cases[] = {
      {kChaptersKey,
       R"([{"id": "a", "title": "A"}, {"id": "b", "title": "B", "sourceMs": 5},
           {"id": "c", "title": "C"}, 4])",
       R"([{"id":"a","title":"A","sourceMs":0.0},{"id":"b","title":"B","sourceMs":5.0},
           {"id":"c","title":"C","sourceMs":0.0}])",
       "warning: Scene \"s1\": entry 3 of krChapters does not read and is left out: "
       "invalid type: integer `4`, expected struct Chapter\n"},
      {kTracksKey,
       R"([{"id": "a", "kind": "text"}, {"kind": "text"}, {"id": "c", "kind": "video"}])",
       R"([{"id":"a","kind":"text","clips":[]},{"id":"c","kind":"video","clips":[]}])",
       "warning: Scene \"s1\": entry 1 of krTracks does not read and is left out: "
       "missing field `id`\n"},
      {kMediaKey, R"([{"id": "m", "path": "p", "kind": "gif"}, {"id": "n", "path": "q", "kind": "image"}])",
       R"([{"id":"n","path":"q","kind":"image","hasAudio":false,"alpha":false,"origin":null}])",
       "warning: Scene \"s1\": entry 0 of krMedia does not read and is left out: "
       "unknown variant `gif`, expected one of `video`, `image`, `audio`\n"},
      // A stored list of which no entry reads is no list: the clips derived
      // from the recording play, not silence.
      {kAudioClipsKey, R"([["a", "microphone", 0, 0, 1, null]])", "none",
       "warning: Scene \"s1\": entry 0 of krAudioClips does not read and is left out: "
       "invalid type: null, expected f64\n"
       "warning: Scene \"s1\": no entry of krAudioClips reads, so the scene has no list of its own\n"},
      {kAudioClipsKey, "[1]", "none",
       "warning: Scene \"s1\": entry 0 of krAudioClips does not read and is left out: "
       "invalid type: integer `1`, expected struct AudioClip\n"
       "warning: Scene \"s1\": no entry of krAudioClips reads, so the scene has no list of its own\n"},
      {kMusicClipsKey, "[1, true]", "none",
       "warning: Scene \"s1\": entry 0 of krMusicClips does not read and is left out: "
       "invalid type: integer `1`, expected struct MusicClip\n"
       "warning: Scene \"s1\": entry 1 of krMusicClips does not read and is left out: "
       "invalid type: boolean `true`, expected struct MusicClip\n"
       "warning: Scene \"s1\": no entry of krMusicClips reads, so the scene has no list of its own\n"},
      // An empty stored list is the user's: every clip removed.
      {kAudioClipsKey, "[]", "[]", ""},
      {kMusicClipsKey, "[]", "[]", ""},
      {kMusicClipsKey, R"([["m", 0, 100], {"id": "n"}])",
       R"([{"id":"m","outputStartMs":0.0,"durationMs":100.0,"fileOffsetMs":0.0,"layer":0,
           "fadeInMs":1000.0,"fadeOutMs":1000.0}])",
       "warning: Scene \"s1\": entry 1 of krMusicClips does not read and is left out: "
       "missing field `outputStartMs`\n"},
  };
  for (const Case& c : cases) {
    JsonMap extra;
    extra[std::string(c.key)] = parse(c.stored);
    CapturedLog log;
    const std::string expected = std::string_view(c.result) == "none" ? "none" : canonical(c.result);
    EXPECT_EQ(read_back(extra, c.key), expected) << c.key << " " << c.stored;
    EXPECT_EQ(log.text(), c.warning);
  }
}

TEST(SceneLists, WritesReplaceInPlaceAppendAndSwapRemove) {
  const char* all = R"({"krTracks": 1, "krMedia": 2, "krAudioClips": 3, "krMusicClips": 4,
                        "krChapters": 5})";
  const std::vector<Track> tracks{{.id = "t", .kind = TimelineTrackKind::Text}};
  JsonMap extra = map_of(all);
  write_scene_tracks(extra, tracks);
  EXPECT_EQ(compact(extra.to_json()),
            R"({"krTracks":[{"id":"t","kind":"text","clips":[]}],"krMedia":2,"krAudioClips":3,)"
            R"("krMusicClips":4,"krChapters":5})");
  write_scene_media(extra, {});
  EXPECT_EQ(compact(extra.to_json()),
            R"({"krTracks":[{"id":"t","kind":"text","clips":[]}],"krChapters":5,"krAudioClips":3,)"
            R"("krMusicClips":4})");

  extra = map_of(R"({"a": 1, "krTracks": 1, "Krmedia": 2, "z": [3]})");
  write_scene_chapters(extra, {{.id = "c", .title = "Intro", .sourceMs = 1500}});
  EXPECT_EQ(compact(extra.to_json()),
            R"({"a":1,"krTracks":1,"Krmedia":2,"z":[3],)"
            R"("krChapters":[{"id":"c","title":"Intro","sourceMs":1500.0}]})");
  write_scene_tracks(extra, {});
  write_scene_tracks(extra, {});
  EXPECT_EQ(compact(extra.to_json()),
            R"({"a":1,"krChapters":[{"id":"c","title":"Intro","sourceMs":1500.0}],"Krmedia":2,)"
            R"("z":[3]})");
  // After a removal a new list goes to the end.
  write_scene_tracks(extra, tracks);
  EXPECT_EQ(extra.back().first, "krTracks");
}

TEST(SceneLists, AudioAndMusicTellNoListFromAnEmptyOne) {
  JsonMap extra = map_of(R"({"a": 1})");
  write_scene_music_clips(extra, std::nullopt);
  EXPECT_EQ(compact(extra.to_json()), R"({"a":1})");

  write_scene_audio_clips(extra, std::vector<AudioClip>{});
  write_scene_music_clips(extra, std::vector<MusicClip>{});
  EXPECT_EQ(compact(extra.to_json()), R"({"a":1,"krAudioClips":[],"krMusicClips":[]})");
  EXPECT_EQ(read_back(extra, kAudioClipsKey), "[]");
  EXPECT_EQ(read_back(extra, kMusicClipsKey), "[]");

  write_scene_audio_clips(extra, std::vector<AudioClip>{{.id = "x", .sourceEndMs = 10}});
  EXPECT_EQ(read_back(extra, kAudioClipsKey),
            R"([{"id":"x","track":"microphone","outputStartMs":0.0,"sourceStartMs":0.0,)"
            R"("sourceEndMs":10.0,"speed":1.0,"volume":1.0,"muted":false,"layer":0}])");
  // Relinking the audio to the video: no list.
  write_scene_audio_clips(extra, std::nullopt);
  EXPECT_EQ(compact(extra.to_json()), R"({"a":1,"krMusicClips":[]})");
  EXPECT_EQ(read_back(extra, kAudioClipsKey), "none");
}

TEST(SceneLists, ThroughAScene) {
  auto scene = deserialize_scene(parse(R"({
      "type": "recording", "id": "scene-7", "name": "Default",
      "krTracks": [{"id": "t", "kind": "text", "clips": [{"id": "c", "text": ["Hi"]}]}, 3],
      "note": "kept", "krMedia": [], "krChapters": [{"id": "c1", "title": "Intro"}]})"));
  ASSERT_TRUE(scene) << scene.error().message;
  CapturedLog log;
  std::vector<Track> tracks = read_scene_tracks(*scene);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(log.text(),
            "warning: Scene \"scene-7\": entry 1 of krTracks does not read and is left out: "
            "invalid type: integer `3`, expected struct Track\n");
  EXPECT_EQ(read_scene_media(*scene).size(), 0u);
  EXPECT_FALSE(read_scene_audio_clips(*scene));
  EXPECT_FALSE(read_scene_music_clips(*scene));

  tracks[0].hidden = true;
  write_scene_tracks(*scene, std::move(tracks));
  write_scene_media(*scene, {});
  write_scene_audio_clips(*scene, std::vector<AudioClip>{});
  write_scene_music_clips(*scene, std::nullopt);
  std::vector<Chapter> chapters = read_scene_chapters(*scene);
  chapters.push_back({.id = "c2", .title = "End", .sourceMs = 9000, .card = "s3"});
  write_scene_chapters(*scene, std::move(chapters));
  EXPECT_EQ(compact(serialize_scene(*scene)),
            canonical(R"({"type": "recording", "id": "scene-7", "name": "Default", "index": 0,
              "zooms": [], "slices": [], "layouts": [], "masks": [], "voiceOvers": [],
              "krTracks": [{"id": "t", "kind": "text", "hidden": true, "clips": [{"id": "c",
                "outputStartMs": 0.0, "sourceStartMs": 0.0, "sourceEndMs": 0.0, "speed": 1.0,
                "text": {"content": "Hi", "font": "sans-serif", "sizeRatio": 0.06,
                  "color": "#ffffff", "accentColor": "#8ea2ff", "subtitleColor": "#a1a1aa",
                  "align": "left", "position01": {"x": 0.06, "y": 0.8}, "shadow": false}}]}],
              "note": "kept",
              "krChapters": [{"id": "c1", "title": "Intro", "sourceMs": 0.0},
                             {"id": "c2", "title": "End", "sourceMs": 9000.0, "card": "s3"}],
              "krAudioClips": []})"));
}

}  // namespace
}  // namespace kr::project

// Reading and writing the entries of a scene's timeline lists, one record at
// a time: their defaults, omit rules, enumeration and array forms, and the
// messages of what does not read.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "project/test_support.hpp"
#include "project/timeline/audio_clip.hpp"
#include "project/timeline/chapter.hpp"
#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"
#include "project/timeline/music_clip.hpp"
#include "project/timeline/text_style.hpp"
#include "project/timeline/track.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::parse;

using testing::ReadWrite;
using testing::via;

const ReadWrite kTextStyle = via(deserialize_text_style, serialize_text_style);
const ReadWrite kClip = via(parse_clip, serialize_clip);
const ReadWrite kTrack = via(deserialize_track, serialize_track);
const ReadWrite kMedia = via(deserialize_media_item, serialize_media_item);
const ReadWrite kChapter = via(deserialize_chapter, serialize_chapter);
const ReadWrite kAudio = via(deserialize_audio_clip, serialize_audio_clip);
const ReadWrite kMusic = via(deserialize_music_clip, serialize_music_clip);
const ReadWrite kAnim = [](std::string_view text) {
  auto anim = parse_clip_anim(parse(text));
  if (!anim) return "error: " + anim.error().message;
  Json::object_t out;
  if (*anim) clip_anim_to_value(out, "animIn", *anim);
  return out.empty() ? std::string("none") : compact(Json(out["animIn"]));
};

struct Case {
  const ReadWrite* reader;
  const char* input;
  const char* output;  // written JSON, "none", or "error: <message>"
};

void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const std::string expected = std::string_view(c.output).starts_with("error:") ||
                                         std::string_view(c.output) == "none"
                                     ? std::string(c.output)
                                     : canonical(c.output);
    EXPECT_EQ((*c.reader)(c.input), expected) << c.input;
  }
}

constexpr const char* kDefaultStyle =
    R"({"content":"Hi","font":"sans-serif","sizeRatio":0.06,"color":"#ffffff",)"
    R"("accentColor":"#8ea2ff","subtitleColor":"#a1a1aa","align":"left",)"
    R"("position01":{"x":0.06,"y":0.8},"shadow":false})";

TEST(TimelineRecords, TextStyleAndAnimations) {
  check({
      {&kTextStyle, R"({"content": "Hi", "unknown": 1})", kDefaultStyle},
      {&kTextStyle, R"(["Hi"])", kDefaultStyle},
      {&kTextStyle, R"({"content": "Hi", "subtitle": ""})", kDefaultStyle},
      {&kTextStyle,
       R"({"shadow": true, "position01": [0.5, 0.25], "align": "center", "subtitle": " ",
           "font": "heavy", "content": "A\n*b*", "sizeRatio": 1, "color": "#000000",
           "accentColor": "#111111", "subtitleColor": "#222222"})",
       R"({"content":"A\n*b*","subtitle":" ","font":"heavy","sizeRatio":1.0,"color":"#000000",
           "accentColor":"#111111","subtitleColor":"#222222","align":"center",
           "position01":{"x":0.5,"y":0.25},"shadow":true})"},
      {&kTextStyle, R"({})", "error: missing field `content`"},
      {&kTextStyle, R"({"content": "Hi", "font": null})",
       "error: invalid type: null, expected a string"},
      {&kTextStyle, R"({"content": "Hi", "position01": [1]})",
       "error: invalid length 1, expected struct Point with 2 elements"},
      {&kTextStyle, R"([])", "error: invalid length 0, expected struct TextStyle with 10 elements"},
      {&kTextStyle, R"(["a", "", "f", 1, "c", "c", "c", "l", [0, 0], false, 1])",
       "error: invalid length 11, expected fewer elements in array"},
      {&kTextStyle, R"("Hi")", R"(error: invalid type: string "Hi", expected struct TextStyle)"},

      {&kAnim, "null", "none"},
      {&kAnim, R"({"kind": "words", "x": 1})", R"({"kind":"words","durationMs":450.0})"},
      {&kAnim, R"(["spin"])", R"({"kind":"spin","durationMs":450.0})"},
      {&kAnim, R"(["fade", 300])", R"({"kind":"fade","durationMs":300.0})"},
      {&kAnim, R"(["fade", "x"])", R"(error: invalid type: string "x", expected f64)"},
      {&kAnim, R"([])", "error: invalid length 0, expected struct ClipAnim with 2 elements"},
      {&kAnim, R"(["fade", 1, 2])", "error: invalid length 3, expected fewer elements in array"},
      {&kAnim, R"({"durationMs": 300})", "error: missing field `kind`"},
      {&kAnim, R"({"kind": "fade", "durationMs": null})", "error: invalid type: null, expected f64"},
      {&kAnim, "5", "error: invalid type: integer `5`, expected struct ClipAnim"},
  });
}

TEST(TimelineRecords, TrackClips) {
  check({
      {&kClip, R"({"id": "c"})",
       R"({"id":"c","outputStartMs":0.0,"sourceStartMs":0.0,"sourceEndMs":0.0,"speed":1.0})"},
      // Null optionals read as absent; overlay numbers equal to 0 are left out.
      {&kClip,
       R"({"id": "c", "outputStartMs": 1500, "media": null, "volume": null, "link": null,
           "text": null, "animOut": null, "cornerRatio": 0, "shadow": -0.0,
           "backdropBlur": 0.0, "backdropDim": 0})",
       R"({"id":"c","outputStartMs":1500.0,"sourceStartMs":0.0,"sourceEndMs":0.0,"speed":1.0})"},
      // Every key, given out of order, with unknown keys in front.
      {&kClip,
       R"({"zz": [1], "backdropDim": 0.2, "backdropBlur": 0.1, "shadow": 0.5, "cornerRatio": 0.03,
           "animOut": ["fade"], "animIn": {"kind": "fade", "durationMs": 300, "x": 1},
           "text": ["Hi"], "rect01": [0.1, 0.2, 0.3, 0.4], "placement": "pip-tl",
           "link": {"sourceMs": 61000, "x": 1}, "volume": 0, "speed": 2, "sourceEndMs": 4000,
           "sourceStartMs": 1000, "outputStartMs": 500, "media": "m1", "id": "c", "a": null})",
       R"({"id":"c","media":"m1","outputStartMs":500.0,"sourceStartMs":1000.0,"sourceEndMs":4000.0,
           "speed":2.0,"volume":0.0,"link":{"sourceMs":61000.0},"placement":"pip-tl",
           "rect01":{"x":0.1,"y":0.2,"width":0.3,"height":0.4},)"
       R"("text":{"content":"Hi","font":"sans-serif","sizeRatio":0.06,"color":"#ffffff",)"
       R"("accentColor":"#8ea2ff","subtitleColor":"#a1a1aa","align":"left",)"
       R"("position01":{"x":0.06,"y":0.8},"shadow":false},)"
       R"("animIn":{"kind":"fade","durationMs":300.0},"animOut":{"kind":"fade","durationMs":450.0},
           "cornerRatio":0.03,"shadow":0.5,"backdropBlur":0.1,"backdropDim":0.2,
           "zz":[1],"a":null})"},
      {&kClip, R"({"id": "c", "link": [250], "placement": "somewhere"})",
       R"({"id":"c","outputStartMs":0.0,"sourceStartMs":0.0,"sourceEndMs":0.0,"speed":1.0,
           "link":{"sourceMs":250.0},"placement":"somewhere"})"},
      {&kClip, R"({"id": "c", "link": []})",
       "error: invalid length 0, expected struct Link with 1 element"},
      {&kClip, R"({"id": "c", "link": [1, 2]})",
       "error: invalid length 2, expected fewer elements in array"},
      {&kClip, R"({"id": "c", "link": {}})", "error: missing field `sourceMs`"},
      {&kClip, R"({"id": "c", "link": "a"})", R"(error: invalid type: string "a", expected struct Link)"},
      {&kClip, R"({"id": "c", "outputStartMs": null})", "error: invalid type: null, expected f64"},
      {&kClip, R"({"id": "c", "cornerRatio": "0"})", R"(error: invalid type: string "0", expected f64)"},
      {&kClip, R"({"id": "c", "media": 5})", "error: invalid type: integer `5`, expected a string"},
      {&kClip, R"({"id": "c", "text": {}})", "error: missing field `content`"},
      {&kClip, R"({"outputStartMs": 0})", "error: missing field `id`"},
      {&kClip, R"(["c"])", "error: invalid type: sequence, expected struct Clip"},
  });
}

TEST(TimelineRecords, Tracks) {
  check({
      {&kTrack, R"({"id": "t", "kind": "text"})", R"({"id":"t","kind":"text","clips":[]})"},
      {&kTrack, R"({"x": {"a": 1}, "hidden": false, "role": null, "kind": "video", "id": "t"})",
       R"({"id":"t","kind":"video","clips":[],"x":{"a":1}})"},
      {&kTrack, R"({"id": "t", "kind": "video", "role": "overlay", "hidden": true,
                    "clips": [{"id": "c", "media": "m"}]})",
       R"({"id":"t","kind":"video","role":"overlay","hidden":true,"clips":[{"id":"c","media":"m",
           "outputStartMs":0.0,"sourceStartMs":0.0,"sourceEndMs":0.0,"speed":1.0}]})"},
      // Kinds: unknown spellings read as "other"; the one-key object form.
      {&kTrack, R"({"id": "t", "kind": "Text"})", R"({"id":"t","kind":"other","clips":[]})"},
      {&kTrack, R"({"id": "t", "kind": ""})", R"({"id":"t","kind":"other","clips":[]})"},
      {&kTrack, R"({"id": "t", "kind": "captions"})", R"({"id":"t","kind":"captions","clips":[]})"},
      {&kTrack, R"({"id": "t", "kind": {"audio": null}})", R"({"id":"t","kind":"audio","clips":[]})"},
      {&kTrack, R"({"id": "t", "kind": {"text": 1}})", "error: invalid type: integer `1`, expected unit"},
      {&kTrack, R"({"id": "t", "kind": {}})", "error: invalid value: map, expected map with a single key"},
      {&kTrack, R"({"id": "t", "kind": 3})", "error: invalid type: integer `3`, expected string or map"},
      {&kTrack, R"({"id": "t"})", "error: missing field `kind`"},
      {&kTrack, R"({"kind": "text"})", "error: missing field `id`"},
      {&kTrack, R"({"id": "t", "kind": "text", "hidden": null})",
       "error: invalid type: null, expected a boolean"},
      {&kTrack, R"({"id": "t", "kind": "text", "clips": [{"id": "a"}, {"speed": 1}]})",
       "error: missing field `id`"},
      {&kTrack, R"({"id": "t", "kind": "text", "clips": {}})",
       "error: invalid type: map, expected a sequence"},
      {&kTrack, R"(["t", "text"])", "error: invalid type: sequence, expected struct Track"},
  });
  EXPECT_EQ(testing::error_of(parse_track_list(parse(R"({"id": "t"})"))),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(testing::error_of(parse_track_list(parse(R"([{"id": "t", "kind": "text"}, 1])"))),
            "invalid type: integer `1`, expected struct Track");
}

TEST(TimelineRecords, MediaItemsAndChapters) {
  check({
      {&kMedia, R"({"id": "m", "path": "media/a.png", "kind": "image"})",
       R"({"id":"m","path":"media/a.png","kind":"image","hasAudio":false,"alpha":false,"origin":null})"},
      {&kMedia, R"({"durationMs": null, "id": "m", "path": "p", "kind": {"video": null}})",
       R"({"id":"m","path":"p","kind":"video","hasAudio":false,"alpha":false,"origin":null})"},
      {&kMedia, R"({"pre": 1, "origin": {"from": "x"}, "alpha": true, "hasAudio": true,
                    "durationMs": 1500, "kind": "audio", "path": "p", "id": "m"})",
       R"({"id":"m","path":"p","kind":"audio","durationMs":1500.0,"hasAudio":true,"alpha":true,
           "origin":{"from":"x"},"pre":1})"},
      {&kMedia, R"({"id": "m", "path": "p", "kind": "Video"})",
       "error: unknown variant `Video`, expected one of `video`, `image`, `audio`"},
      {&kMedia, R"({"id": "m", "path": "p", "kind": "gif"})",
       "error: unknown variant `gif`, expected one of `video`, `image`, `audio`"},
      {&kMedia, R"({"id": "m", "path": "p", "kind": "video", "durationMs": "1"})",
       R"(error: invalid type: string "1", expected f64)"},
      {&kMedia, R"({"id": "m", "path": "p", "kind": "video", "hasAudio": null})",
       "error: invalid type: null, expected a boolean"},
      {&kMedia, R"({"alpha": false})", "error: missing field `id`"},
      {&kMedia, R"({"id": "m", "kind": "image"})", "error: missing field `path`"},
      {&kMedia, R"(["m", "p", "image"])", "error: invalid type: sequence, expected struct MediaItem"},

      {&kChapter, R"({"id": "c", "title": "Intro"})", R"({"id":"c","title":"Intro","sourceMs":0.0})"},
      {&kChapter, R"({"card": null, "sourceMs": 61000, "title": "T", "id": "c"})",
       R"({"id":"c","title":"T","sourceMs":61000.0})"},
      {&kChapter, R"({"x": [1], "id": "c", "title": "T", "card": "s1"})",
       R"({"id":"c","title":"T","sourceMs":0.0,"card":"s1","x":[1]})"},
      {&kChapter, R"({"id": "c", "title": "T", "card": 5})",
       "error: invalid type: integer `5`, expected a string"},
      {&kChapter, R"({"id": "c", "title": "T", "sourceMs": null})",
       "error: invalid type: null, expected f64"},
      {&kChapter, R"({"id": "c"})", "error: missing field `title`"},
      {&kChapter, R"({})", "error: missing field `id`"},
      {&kChapter, "3", "error: invalid type: integer `3`, expected struct Chapter"},
  });
}

constexpr const char* kShortAudio =
    R"({"id":"a","track":"microphone","outputStartMs":0.0,"sourceStartMs":100.0,)"
    R"("sourceEndMs":900.0,"speed":1.0,"volume":1.0,"muted":false,"layer":0})";

std::string audio_with(const char* key, const char* value) {
  return std::string(R"({"id": "a", "track": "microphone", "outputStartMs": 0,
      "sourceStartMs": 100, "sourceEndMs": 900, ")") + key + "\": " + value + "}";
}

TEST(TimelineRecords, RecordedAudioClips) {
  const std::string boost_null = audio_with("krBoostDb", "null");
  const std::string boost = audio_with("krBoostDb", "3");
  const std::string layer2 = audio_with("layer", "2");
  const std::string layer_float = audio_with("layer", "2.0");
  const std::string layer_negative = audio_with("layer", "-1");
  const std::string layer_large = audio_with("layer", "4294967296");
  const std::string speed_null = audio_with("speed", "null");
  const std::string system = audio_with("track", R"("systemAudio")");
  const std::string system_object = audio_with("track", R"({"systemAudio": null})");
  const std::string system_capital = audio_with("track", R"("SystemAudio")");
  const std::string system_payload = audio_with("track", R"({"systemAudio": 1})");
  const std::string unknown_key = audio_with("krFuture", "1");
  check({
      {&kAudio, boost_null.c_str(), kShortAudio},
      {&kAudio, unknown_key.c_str(), kShortAudio},
      {&kAudio, R"(["a", "microphone", 0, 100, 900])", kShortAudio},
      {&kAudio, R"(["a", "microphone", 0, 100, 900, 1, 1, false, 0, null])", kShortAudio},
      {&kAudio, boost.c_str(),
       R"({"id":"a","track":"microphone","outputStartMs":0.0,"sourceStartMs":100.0,
           "sourceEndMs":900.0,"speed":1.0,"volume":1.0,"muted":false,"layer":0,"krBoostDb":3.0})"},
      {&kAudio, R"(["b", "systemAudio", -5, 10, 5, 0.5, 2, true, 3, -6])",
       R"({"id":"b","track":"systemAudio","outputStartMs":-5.0,"sourceStartMs":10.0,
           "sourceEndMs":5.0,"speed":0.5,"volume":2.0,"muted":true,"layer":3,"krBoostDb":-6.0})"},
      {&kAudio, layer2.c_str(),
       R"({"id":"a","track":"microphone","outputStartMs":0.0,"sourceStartMs":100.0,
           "sourceEndMs":900.0,"speed":1.0,"volume":1.0,"muted":false,"layer":2})"},
      {&kAudio, layer_float.c_str(), "error: invalid type: floating point `2.0`, expected u32"},
      {&kAudio, layer_negative.c_str(), "error: invalid value: integer `-1`, expected u32"},
      {&kAudio, layer_large.c_str(), "error: invalid value: integer `4294967296`, expected u32"},
      {&kAudio, speed_null.c_str(), "error: invalid type: null, expected f64"},
      {&kAudio, system.c_str(),
       R"({"id":"a","track":"systemAudio","outputStartMs":0.0,"sourceStartMs":100.0,
           "sourceEndMs":900.0,"speed":1.0,"volume":1.0,"muted":false,"layer":0})"},
      {&kAudio, system_object.c_str(),
       R"({"id":"a","track":"systemAudio","outputStartMs":0.0,"sourceStartMs":100.0,
           "sourceEndMs":900.0,"speed":1.0,"volume":1.0,"muted":false,"layer":0})"},
      {&kAudio, system_capital.c_str(),
       "error: unknown variant `SystemAudio`, expected `microphone` or `systemAudio`"},
      {&kAudio, system_payload.c_str(), "error: invalid type: integer `1`, expected unit"},
      {&kAudio, R"(["a", "microphone", 0, 100])",
       "error: invalid length 4, expected struct AudioClip with 10 elements"},
      {&kAudio, R"(["a", "microphone", 0, 100, 900, 1, 1, false, 0, null, 1])",
       "error: invalid length 11, expected fewer elements in array"},
      {&kAudio, R"({"id": null})", "error: invalid type: null, expected a string"},
      {&kAudio, R"({"id": "a", "track": "microphone", "sourceStartMs": 0, "sourceEndMs": 1})",
       "error: missing field `outputStartMs`"},
      {&kAudio, "null", "error: invalid type: null, expected struct AudioClip"},
  });
}

constexpr const char* kShortMusic =
    R"({"id":"m","outputStartMs":0.0,"durationMs":5000.0,"fileOffsetMs":0.0,"layer":0,)"
    R"("fadeInMs":1000.0,"fadeOutMs":1000.0})";

TEST(TimelineRecords, MusicClips) {
  check({
      {&kMusic, R"({"id": "m", "outputStartMs": 0, "durationMs": 5000, "x": 1})", kShortMusic},
      {&kMusic, R"({"id": "m", "outputStartMs": 0, "durationMs": 5000, "muted": false,
                    "fileName": null, "volume": null})",
       kShortMusic},
      {&kMusic, R"(["m", 0, 5000])", kShortMusic},
      {&kMusic, R"(["m", 0, 5000, 250, 1, 800, 700, "song.mp3", 0.5, true])",
       R"({"id":"m","outputStartMs":0.0,"durationMs":5000.0,"fileOffsetMs":250.0,"layer":1,
           "fadeInMs":800.0,"fadeOutMs":700.0,"fileName":"song.mp3","volume":0.5,"muted":true})"},
      {&kMusic, R"({"id": "m", "outputStartMs": 0, "durationMs": 5000, "fadeInMs": null})",
       "error: invalid type: null, expected f64"},
      {&kMusic, R"({"id": "m", "outputStartMs": 0, "durationMs": 5000, "layer": 1.0})",
       "error: invalid type: floating point `1.0`, expected u32"},
      {&kMusic, R"({"id": "m", "outputStartMs": 0, "durationMs": 5000, "fileName": 1})",
       "error: invalid type: integer `1`, expected a string"},
      {&kMusic, R"({"id": "m", "outputStartMs": 0, "durationMs": 5000, "muted": null})",
       "error: invalid type: null, expected a boolean"},
      {&kMusic, R"(["m", 0])", "error: invalid length 2, expected struct MusicClip with 10 elements"},
      {&kMusic, R"(["m", 0, 5000, 0, 0, 0, 0, null, null, false, 1])",
       "error: invalid length 11, expected fewer elements in array"},
      {&kMusic, R"("m")", R"(error: invalid type: string "m", expected struct MusicClip)"},
  });
}

TEST(TimelineRecords, NewTitleStyleMatchesTheReadDefaults) {
  EXPECT_EQ(compact(serialize_text_style(default_text_style("Hi"))), canonical(kDefaultStyle));
}

TEST(MediaKindOfPath, ByExtension) {
  const std::pair<const char*, std::optional<MediaKind>> cases[] = {
      {"/rec/clip.MOV", MediaKind::Video},
      {"photo.JPEG", MediaKind::Image},
      {"a/voice.Ogg", MediaKind::Audio},
      {"track.flac", MediaKind::Audio},
      {"x.tar.webm", MediaKind::Video},
      {"film.avi", std::nullopt},
      {"still.heic", std::nullopt},
      {"notes.txt", std::nullopt},
      {"mix.mpeg", std::nullopt},
      {".mp4", std::nullopt},
      {"name.", std::nullopt},
      {"mp4", std::nullopt},
      {"dir/..", std::nullopt},
      {"v.b/clip", std::nullopt},
      {"clip.m\xff", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(media_kind_of_path(path), kind) << path;
}

}  // namespace
}  // namespace kr::project

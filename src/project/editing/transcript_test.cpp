#include "project/editing/transcript.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "project/test_support.hpp"

namespace kr::project {
namespace {

using testing::canonical;
using testing::compact;
using testing::edited;
using testing::error_of;
using testing::parse;

constexpr const char* kMinimal = R"({"location": {"type": "microphone-session"},
    "generatedAt": "2024-05-06T07:08:09Z", "generator": {"type": "whisper"}, "transcript": []})";

std::string round_trip(const Json& value) {
  auto transcript = deserialize_transcript_file(value);
  if (!transcript) return "error: " + transcript.error().message;
  return compact(serialize_transcript_file(*transcript));
}

TEST(TranscriptRecord, MinimalFileReadsWithNothingOptional) {
  auto transcript = deserialize_transcript_file(parse(kMinimal));
  ASSERT_TRUE(transcript) << transcript.error().message;
  EXPECT_FALSE(transcript->location.sessionIndex || transcript->location.fileName);
  EXPECT_FALSE(transcript->generator.model || transcript->generator.language ||
               transcript->generator.prompt);
  EXPECT_TRUE(transcript->transcript.empty());
  EXPECT_EQ(compact(serialize_transcript_file(*transcript)), canonical(kMinimal));
}

TEST(TranscriptRecord, FullFileKeepsKeyOrderAndExtraKeys) {
  const char* stored = R"({"krNote": 1, "transcript": [
        {"krA": true, "index": 0, "startMs": 1500, "endMs": 2750.5, "text": "Hello", "type": null},
        {"index": 1, "startMs": 3000.0, "endMs": 3500, "text": "[music]", "type": "sound-label"}],
      "generator": {"prompt": "Kestrova", "type": "whisper", "model": "base", "language": "en", "x": 2},
      "generatedAt": "2024-05-06T09:08:09.5+02:00",
      "location": {"fileName": "take.m4a", "type": "voice-over-file", "sessionIndex": null, "y": [1]}})";
  EXPECT_EQ(round_trip(parse(stored)),
            canonical(R"({"location": {"type": "voice-over-file", "fileName": "take.m4a", "y": [1]},
                "generatedAt": "2024-05-06T07:08:09.500Z",
                "generator": {"type": "whisper", "model": "base", "language": "en",
                              "prompt": "Kestrova", "x": 2},
                "transcript": [
                  {"index": 0, "startMs": 1500.0, "endMs": 2750.5, "text": "Hello", "krA": true},
                  {"index": 1, "startMs": 3000.0, "endMs": 3500.0, "text": "[music]",
                   "type": "sound-label"}],
                "krNote": 1})"));
}

TEST(TranscriptRecord, ReadErrors) {
  const struct {
    Json value;
    const char* message;
  } cases[] = {
      {parse("[]"), "invalid type: sequence, expected struct TranscriptFile"},
      {parse(R"({"generatedAt": "2024-05-06T07:08:09Z", "generator": {"type": "w"}})"),
       "missing field `location`"},
      {edited(kMinimal, {{"generatedAt", nullptr}}), "missing field `generatedAt`"},
      {edited(kMinimal, {{"location", "null"}}), "invalid type: null, expected struct Location"},
      {edited(kMinimal, {{"generator", "[\"whisper\"]"}}),
       "invalid type: sequence, expected struct Generator"},
      {edited(kMinimal, {{"generatedAt", "null"}}),
       "invalid type: null, expected an RFC 3339 formatted date and time string"},
      {edited(kMinimal, {{"transcript", "{}"}}), "invalid type: map, expected a sequence"},
      {edited(kMinimal, {{"transcript", "[[0, 0, 1, \"a\"]]"}}),
       "invalid type: sequence, expected struct TranscriptItem"},
      {edited(kMinimal, {{"location", R"({"type": "m", "sessionIndex": -1})"}}),
       "invalid value: integer `-1`, expected u32"},
      {edited(kMinimal, {{"location", R"({"type": "m", "sessionIndex": 3.0})"}}),
       "invalid type: floating point `3.0`, expected u32"},
      {edited(kMinimal, {{"location", R"({"type": "m", "fileName": 3})"}}),
       "invalid type: integer `3`, expected a string"},
      {edited(kMinimal, {{"transcript", R"([{"index": 2.0, "startMs": 0, "endMs": 1, "text": "a"}])"}}),
       "invalid type: floating point `2.0`, expected u32"},
      {edited(kMinimal, {{"transcript", R"([{"index": 0, "startMs": null, "endMs": 1, "text": "a"}])"}}),
       "invalid type: null, expected f64"},
      {edited(kMinimal, {{"transcript", R"([{"text": "a", "startMs": 0}])"}}),
       "missing field `index`"},
      {edited(kMinimal, {{"transcript", R"([{"index": 0, "startMs": 0, "endMs": 1}])"}}),
       "missing field `text`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(deserialize_transcript_file(c.value)), c.message) << compact(c.value);
  }
  EXPECT_NE(error_of(deserialize_transcript_file(edited(kMinimal, {{"generatedAt", "\"May 6\""}}))),
            "ok");
}

TEST(TranscriptRecord, NonFiniteTimesAreWrittenAsNull) {
  auto transcript = deserialize_transcript_file(parse(kMinimal));
  ASSERT_TRUE(transcript);
  transcript->transcript.push_back(TranscriptItem{.index = 0, .startMs = std::numeric_limits<double>::infinity(), .endMs = 2, .text = "a"});
  const Json written = serialize_transcript_file(*transcript);
  EXPECT_EQ(compact(written["transcript"]), canonical(R"([{"index": 0, "startMs": null, "endMs": 2.0, "text": "a"}])"));
  EXPECT_EQ(error_of(deserialize_transcript_file(written)), "invalid type: null, expected f64");
}

}  // namespace
}  // namespace kr::project

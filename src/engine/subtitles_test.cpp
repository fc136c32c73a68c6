#include "engine/subtitles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kr::engine {
namespace {

TEST(SubtitleTimeText, RoundsAndPadsEachField) {
  const std::pair<double, const char*> cases[] = {
      {1234.5, "00:00:01,235"},    {3723004, "01:02:03,004"},  {0.4999, "00:00:00,000"},
      {-250, "00:00:00,000"},      {NAN, "00:00:00,000"},      {59999.5, "00:01:00,000"},
      {360'000'000, "100:00:00,000"}, {-INFINITY, "00:00:00,000"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(subtitle_time_text(ms, ','), text) << ms;
  EXPECT_EQ(subtitle_time_text(1234.5, '.'), "00:00:01.235");
  // The largest times saturate instead of wrapping.
  EXPECT_EQ(subtitle_time_text(INFINITY, '.'), subtitle_time_text(1e300, '.'));
}

TEST(CueText, PutsNoSpaceBetweenCjkCharacters) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"Hello", "world"}, "Hello world"},
      {{"日本", "です"}, "日本です"},
      {{"日本", "OK"}, "日本 OK"},
      {{"OK", "日本"}, "OK 日本"},
      {{"こんにちは。", "世界"}, "こんにちは。世界"},
      {{"全角！", "豈"}, "全角！豈"},
      {{"one"}, "one"},
      {{}, ""},
  };
  for (const auto& [words, text] : cases) EXPECT_EQ(cue_text(SubtitleCue{0, 1, words}), text) << text;
}

TEST(SubtitleText, WritesSrtAndVttBlocks) {
  const std::vector<SubtitleCue> cues{{1234.5, 3723004, {"Hello", "there"}}, {3723004, 3724000, {"日本", "語"}}};
  EXPECT_EQ(srt_text(cues),
            "1\n00:00:01,235 --> 01:02:03,004\nHello there\n\n"
            "2\n01:02:03,004 --> 01:02:04,000\n日本語\n\n");
  EXPECT_EQ(vtt_text(cues),
            "WEBVTT\n\n"
            "00:00:01.235 --> 01:02:03.004\nHello there\n\n"
            "01:02:03.004 --> 01:02:04.000\n日本語\n\n");
  EXPECT_EQ(srt_text({}), "");
  EXPECT_EQ(vtt_text({}), "WEBVTT\n\n");
}

}  // namespace
}  // namespace kr::engine

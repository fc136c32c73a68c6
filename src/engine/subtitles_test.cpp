#include "engine/subtitles.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "engine/engine_test_support.hpp"
#include "platform/process.hpp"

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

// What ffmpeg reads from a subtitle file (`format` "srt" or "webvtt"),
// written again as SubRip with line-feed line ends.
std::string read_back_with_ffmpeg(const std::string& file, const char* format) {
  platform::Command command("/usr/bin/ffmpeg");
  command.args_from({"-v", "error", "-f", format, "-i", "pipe:0", "-f", "srt", "pipe:1"});
  auto out = platform::run_to_completion(command, {.input = file, .time_limit = std::chrono::seconds(60)});
  if (!out || !out->status.success()) {
    ADD_FAILURE() << "ffmpeg refused the " << format << " file: " << (out ? out->stderr_bytes : out.error().message());
    return "";
  }
  std::string text;
  for (char c : out->stdout_bytes)
    if (c != '\r') text += c;
  return text;
}

// A caption holding empty lines must not end its cue early: players would
// lose the rest of it, or take it for the next cue.
TEST(SubtitleText, CaptionsWithBlankLinesKeepEveryCue) {
  const std::vector<SubtitleCue> cues{{0, 1000, {"para1\n\npara2"}},
                                      {1000, 2000, {"one\r\n \r\n\rtwo", "three"}},
                                      {2000, 3000, {"next"}}};
  EXPECT_EQ(cue_text(cues[0]), "para1\npara2");
  EXPECT_EQ(cue_text(cues[1]), "one\ntwo three");
  const std::string expected =
      "1\n00:00:00,000 --> 00:00:01,000\npara1\npara2\n\n"
      "2\n00:00:01,000 --> 00:00:02,000\none\ntwo three\n\n"
      "3\n00:00:02,000 --> 00:00:03,000\nnext\n\n";
  EXPECT_EQ(srt_text(cues), expected);
  EXPECT_EQ(read_back_with_ffmpeg(srt_text(cues), "srt"), expected);
  EXPECT_EQ(read_back_with_ffmpeg(vtt_text(cues), "webvtt"), expected);
}

using testing::card_slice;
using testing::line_of;
using testing::video_slice;

SegmentList segments_of(std::vector<project::Slice> slices) { return timeline_segments(slices); }

struct CueTimes {
  double start, end;
  std::vector<std::string> words;
  friend bool operator==(const CueTimes&, const CueTimes&) = default;
  friend std::ostream& operator<<(std::ostream& out, const CueTimes& c) {
    out << c.start << "-" << c.end;
    for (const auto& w : c.words) out << " " << w;
    return out;
  }
};

std::vector<CueTimes> times_of(const std::vector<SubtitleCue>& cues) {
  std::vector<CueTimes> out;
  for (const SubtitleCue& cue : cues) out.push_back({cue.start_ms, cue.end_ms, cue.words});
  return out;
}

using Cues = std::vector<CueTimes>;

TEST(SubtitleCues, SplitALineAtACutAndDropCutWords) {
  // A cut removes source 1500 to 2500; the line is held until 4100.
  const auto segments = segments_of({video_slice("a", 0, 1500), video_slice("b", 2500, 10000)});
  const std::vector<CaptionWord> words{{"one", 1000, 1400}, {"two", 2000, 2400}, {"three", 3000, 3400}};
  const auto lines = caption_lines(words, kCaptionLineChars, kNoWordLimit);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(times_of(subtitle_cues(lines, segments)), (Cues{{1000, 1400, {"one"}}, {2000, 3099, {"three"}}}));
  EXPECT_EQ(subtitles_srt(lines, segments),
            "1\n00:00:01,000 --> 00:00:01,400\none\n\n"
            "2\n00:00:02,000 --> 00:00:03,099\nthree\n\n");
  EXPECT_EQ(subtitles_vtt(lines, segments),
            "WEBVTT\n\n"
            "00:00:01.000 --> 00:00:01.400\none\n\n"
            "00:00:02.000 --> 00:00:03.099\nthree\n\n");
}

TEST(SubtitleCues, PlaceWordsThroughVideoSegments) {
  struct Case {
    const char* what;
    std::vector<project::Slice> slices;
    std::vector<CaptionLine> lines;
    Cues cues;
  };
  const Case cases[] = {
      {"words of one segment share a cue that lasts the hold",
       {video_slice("a", 0, 10000)},
       {line_of({{"a", 100, 400}, {"b", 500, 900}}, 1600)},
       Cues{{100, 1599, {"a", "b"}}}},
      {"a word end past the line end uses the line end",
       {video_slice("a", 0, 10000)},
       {line_of({{"long", 0, 2000}}, 1000)},
       Cues{{0, 1000, {"long"}}}},
      {"no length and an unshown hold give 1 ms",
       {video_slice("a", 0, 1000)},
       {line_of({{"x", 500, 500}}, 1500)},
       Cues{{500, 501, {"x"}}}},
      {"a card holds no word start; speed scales the times",
       {video_slice("a", 0, 1000), card_slice("c", 1000, 3000), video_slice("b", 1000, 5000, 2)},
       {line_of({{"after", 1500, 1800}}, 2000)},
       Cues{{5000, 5998, {"after"}}}},
      {"runs in two segments showing adjacent ranges are two cues",
       {video_slice("a", 0, 1000), video_slice("b", 1000, 2000)},
       {line_of({{"a", 500, 700}, {"b", 1200, 1400}}, 1900)},
       Cues{{500, 700, {"a"}}, {1200, 1899, {"b"}}}},
      {"a line whose words are all cut gives nothing",
       {video_slice("a", 0, 1000)},
       {line_of({{"gone", 3000, 3200}}, 3900)},
       Cues{}},
      {"no segments give no cues", {}, {line_of({{"a", 0, 100}}, 800)}, Cues{}},
      // A slice showing a later part of the recording first.
      {"cues are sorted by output start",
       {video_slice("late", 5000, 6000), video_slice("early", 0, 1000)},
       {line_of({{"early", 500, 600}}, 700), line_of({{"late", 5500, 5600}}, 5700)},
       Cues{{500, 699, {"late"}}, {1500, 1699, {"early"}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(times_of(subtitle_cues(c.lines, segments_of(c.slices))), c.cues) << c.what;
  }
  EXPECT_EQ(subtitles_srt({}, segments_of({video_slice("a", 0, 1000)})), "");
  EXPECT_EQ(subtitles_vtt(std::vector{line_of({{"a", 0, 100}}, 800)}, SegmentList{}), "WEBVTT\n\n");
}

// A word that starts one float step before a slice's source end belongs to
// that slice, also where its output time rounds onto the cut: it must not
// join a word of the next slice in one cue.
TEST(SubtitleCues, AWordJustBeforeACutStaysInItsSegment) {
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> time(1, 100000);
  std::uniform_real_distribution<double> scale(0.05, 4);
  int merged = 0;
  for (int i = 0; i < 2000; ++i) {
    const double start = time(random);
    const double end = start + time(random);
    const double next = end + time(random);
    const auto segments = segments_of({video_slice("a", start, end, scale(random)), video_slice("b", next, next + 500)});
    const double last = std::nextafter(end, 0.0);
    const auto cues = subtitle_cues(std::vector{line_of({{"before", last, last}, {"after", next, next + 10}}, next + 10)},
                                    segments);
    if (cues.size() != 2) ++merged;
  }
  EXPECT_EQ(merged, 0) << "of 2000 lines across a cut";
}

}  // namespace
}  // namespace kr::engine

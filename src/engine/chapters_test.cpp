#include "engine/chapters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/engine_test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::engine {
namespace {

using testing::card_slice;
using testing::video_slice;

struct Mark {
  std::string id;
  double ms;
  friend bool operator==(const Mark&, const Mark&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Mark& m) { return out << m.id << "@" << m.ms; }
};

std::vector<Mark> marks_of(const std::vector<ChapterMark>& marks) {
  std::vector<Mark> out;
  for (const ChapterMark& m : marks) out.push_back({m.id, m.output_ms});
  return out;
}

std::vector<ChapterMark> marks(std::vector<std::pair<std::string, double>> list) {
  std::vector<ChapterMark> out;
  for (auto& [title, ms] : list) out.push_back({title, title, ms});
  return out;
}

project::Chapter chapter(std::string id, double source_ms, std::optional<std::string> card = {}) {
  return project::Chapter{id, id + " title", source_ms, std::move(card), {}};
}

TEST(ChaptersOnTimeline, FollowCardsAndCutsInStoredOrderForTies) {
  project::Scene scene;
  // Output 0-10000, the card 10000-12000, then source 20000-30000 at 12000-22000.
  scene.slices = {video_slice("a", 0, 10000), card_slice("card", 10000, 2000),
                  video_slice("b", 20000, 30000)};
  project::write_scene_chapters(scene, {
      chapter("on-video-id", 25000, "a"),  // "a" is no card: its source time decides
      chapter("same-1", 5000),
      chapter("cut", 15000),
      chapter("on-card", 15000, "card"),   // its source time was cut, the card was not
      chapter("same-2", 5000),
      chapter("unknown-card", 21000, "zzz"),
      chapter("intro", 0),
  });
  const SegmentList segments = timeline_segments(scene.slices);
  EXPECT_EQ(marks_of(chapters_on_timeline(scene, segments)),
            (std::vector<Mark>{{"intro", 0},
                               {"same-1", 5000},
                               {"same-2", 5000},
                               {"on-card", 10000},
                               {"unknown-card", 13000},
                               {"on-video-id", 17000}}));
  EXPECT_EQ(chapters_on_timeline(scene, segments)[0].title, "intro title");
  // A card beyond the segment list drops the chapter.
  EXPECT_FALSE(chapter_mark_of(scene, SegmentList{}, chapter("x", 0, "card")));
  EXPECT_TRUE(chapters_on_timeline(project::Scene{}, segments).empty());
}

TEST(ChaptersInRange, KeepsTheLastChapterBeforeTheStartAtZero) {
  struct Case {
    std::vector<std::pair<std::string, double>> in;
    double start, end;
    std::vector<Mark> out;
  };
  const Case cases[] = {
      {{{"a", 0}, {"b", 4000}, {"c", 12000}, {"d", 25000}}, 10000, 20000, {{"b", 0}, {"c", 2000}}},
      {{{"a", 15000}}, 10000, 20000, {{"a", 0}}},
      {{{"a", 0}, {"b", 10000}, {"c", 19999}, {"d", 20000}}, 10000, 20000, {{"b", 0}, {"c", 9999}}},
      {{{"a", 20000}, {"b", NAN}}, 10000, 20000, {}},
      {{{"a", 1000}, {"b", 3000}}, 0, 5000, {{"a", 0}, {"b", 3000}}},
      {{}, 0, 5000, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marks_of(chapters_in_range(marks(c.in), c.start, c.end)), c.out)
        << c.start << " " << c.in.size();
  }
}

TEST(ChapterTimeText, WritesMinutesOrHours) {
  const std::tuple<double, double, const char*> cases[] = {
      {0, 5000, "00:00"},          {307999, 5000, "05:07"},       {-5, 5000, "00:00"},
      {NAN, 5000, "00:00"},        {6000000, 3599999, "100:00"},  {0, 3600000, "0:00:00"},
      {60000, 3600000, "0:01:00"}, {3723000, 7200000, "1:02:03"}, {INFINITY, 5000, "16666666666666:40"},
  };
  for (const auto& [t, length, text] : cases) EXPECT_EQ(chapter_time_text(t, length), text) << t;
}

TEST(YoutubeChapters, WritesLinesAndWarnsAboutWhatSitesRefuse) {
  struct Case {
    std::vector<std::pair<std::string, double>> marks;
    double length;
    const char* text;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {{}, 5000, "", {"There are no chapters yet."}},
      {{{"Intro", 0}},
       5000,
       "00:00 Intro",
       {"YouTube shows chapters only when there are at least 3.",
        "“Intro” is shorter than 10 s; YouTube needs every chapter to be at least that long."}},
      {{{"A", 2000}, {"B", 60000}, {"C", 120000}},
       300000,
       "00:00 A\n01:00 B\n02:00 C",
       {"YouTube starts the first chapter at 0:00, so “A” is listed there instead of 00:02."}},
      {{{"A", 0}, {"B", 60000}, {"C", 120000}}, 3600000, "0:00:00 A\n0:01:00 B\n0:02:00 C", {}},
      // A 9999 ms chapter is too short, one of 10000 ms is not; a title of
      // spaces is written "Untitled" but quoted as stored.
      {{{"  ", 0}, {" B ", 9999}, {"C", 19999}},
       29998,
       "00:00 Untitled\n00:09 B\n00:19 C",
       {"“  ” is shorter than 10 s; YouTube needs every chapter to be at least that long.",
        "“C” is shorter than 10 s; YouTube needs every chapter to be at least that long."}},
      // A length that is not a number warns about nothing.
      {{{"A", 0}, {"B", 20000}, {"C", 40000}}, NAN, "00:00 A\n00:20 B\n00:40 C", {}},
  };
  for (const Case& c : cases) {
    const ChapterList list = youtube_chapters(marks(c.marks), c.length);
    EXPECT_EQ(list.text, c.text);
    EXPECT_EQ(list.warnings, c.warnings) << c.text;
  }
}

TEST(AppendChaptersBlock, JoinsTrimmedTexts) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"  Hello world \n", "00:00 Intro\n", "Hello world\n\nChapters\n00:00 Intro"},
      {"", "00:00 A", "Chapters\n00:00 A"},
      {" Only text ", " \n ", "Only text"},
      {"", "", ""},
  };
  for (const auto& [description, chapters, text] : cases) {
    EXPECT_EQ(append_chapters_block(description, chapters), text);
  }
}

TEST(RangeTranscriptText, JoinsTheWordsShownInTheRangeInOutputOrder) {
  // Source 5000-6000 plays first, then source 0-1000.
  const SegmentList segments = timeline_segments(std::vector{video_slice("b", 5000, 6000),
                                                             video_slice("a", 0, 1000)});
  const std::vector<CaptionWord> words{
      {"first", 100, 200}, {" second ", 5100, 5200}, {"cut", 3000, 3100},
      {" ", 5200, 5300},   {"late", 900, 950},       {"also", 5500, 5600},
  };
  EXPECT_EQ(range_transcript_text(words, segments, 0, 1900), "second also first");
  EXPECT_EQ(range_transcript_text(words, segments, 1000, 2000), "first late");
  EXPECT_EQ(range_transcript_text(words, segments, 2000, 3000), "");
}

}  // namespace
}  // namespace kr::engine

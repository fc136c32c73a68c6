#include "engine/video_details.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr::engine {
namespace {

using Words = std::vector<std::string>;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(KeywordWords, SplitsStripsLowersAndFilters) {
  const std::pair<const char*, Words> cases[] = {
      {"Don't stop A++ #tag 2024 'quoted' ok well-known", {"stop", "a++", "#tag", "quoted", "well-known"}},
      {"foo,bar;baz.QUX/über", {"foo", "bar", "baz", "qux", "über"}},
      // Full lower-case mapping: İ becomes i and a combining dot.
      {"İZMIR ÜBER ΟΔΟΣ", {"i\u0307zmir", "über", "οδος"}},
      {"--abc-- 'ab' --- 12345 123abc ٣٣٣ 日本語", {"abc", "123abc", "٣٣٣", "日本語"}},
      // Only the straight apostrophe belongs to a word.
      {"don\u2019t", {"don"}},
      {"", {}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(keyword_words(text), words) << text;
  // Every stop word is lower case, so the lower-cased candidates meet them.
  for (std::string_view word : stop_words()) EXPECT_TRUE(keyword_words(word).empty()) << word;
}

std::string description_of(const std::string& transcript, const std::string& chapters = "") {
  return local_video_details(DetailsSource{"Name", transcript, {}, chapters}).description;
}

TEST(LocalVideoDetails, DescribesWithWholeSentences) {
  const std::string s1 = repeat("a", 138) + ".";       // 139 characters
  const std::string s2 = " " + repeat("b", 140) + "!";  // 142 characters
  EXPECT_EQ(description_of(s1 + s2.substr(1)), s1 + s2.substr(1)) << "280 characters stay whole";
  EXPECT_EQ(description_of(s1 + s2), s1) << "281 characters become whole sentences";

  // Sentences are taken while the total stays at or below 280; the first one
  // that does not fit ends the taking even if a later one would.
  const std::string t1 = repeat("é", 199) + "?";
  const std::string t2 = " " + repeat("c", 69) + ".";
  const std::string t3 = " " + repeat("d", 7) + ".";
  EXPECT_EQ(description_of(t1 + t2 + t3 + " xyz."), t1 + t2 + t3);
  EXPECT_EQ(description_of(t1 + t2 + " " + repeat("e", 20) + ". ok."), t1 + t2);

  // A first sentence of more than 320 characters is cut at a word within 280.
  const std::string kept = repeat("a", 265);
  const std::string cut_text = kept + ",:; " + repeat("b", 11) + " " + repeat("c", 118) + ".";  // 400 characters
  EXPECT_EQ(description_of(cut_text + " Short one."), kept + "\u2026");
  // One of 320 characters stays whole.
  const std::string long_first = repeat("x", 200) + " " + repeat("y", 118) + ".";
  EXPECT_EQ(description_of(long_first + " Next."), long_first);

  EXPECT_EQ(description_of("  Hello \n\t world  "), "Hello world");
  EXPECT_EQ(description_of("Spoken.", "00:00 A"), "Spoken.\n\nChapters\n00:00 A");
  EXPECT_EQ(description_of(" ", "00:00 A"), "Chapters\n00:00 A");
}

TEST(LocalVideoDetails, TagsTitleChaptersAndFrequentWords) {
  DetailsSource source;
  source.name = "  Kestrova tips and tricks ";
  source.chapter_titles = {"Tips", "Setup guide"};
  source.transcript =
      "Export the render. Render zoom, render, cat cat cat. Export zoom! "
      "Render export zoom guide guide guide render";
  VideoDetails details = local_video_details(source);
  EXPECT_EQ(details.title, "Kestrova tips and tricks");
  EXPECT_FALSE(details.from_model);
  // render 5 times, export and zoom 3 times (export said first); cat is too
  // short and guide is there already.
  EXPECT_EQ(details.tags, (Words{"kestrova", "tips", "tricks", "setup", "guide", "render", "export", "zoom"}));

  source = DetailsSource{};
  source.name = " \t";
  EXPECT_EQ(local_video_details(source).title, "Untitled");
  EXPECT_TRUE(local_video_details(source).tags.empty());

  source.name = "one1 two2 three3 four4 five5 six6 seven7 eight8 nine9 ten10 eleven11 twelve12 thirteen13";
  source.chapter_titles = {"Chapter"};
  const Words tags = local_video_details(source).tags;
  ASSERT_EQ(tags.size(), kMaxVideoTags);
  EXPECT_EQ(tags.back(), "twelve12");
}

TEST(TidyVideoTitle, CollapsesUnquotesAndShortens) {
  const std::string a95 = repeat("a", 95);
  const std::string exactly100 = repeat("a", 50) + " " + repeat("b", 49);
  const std::pair<std::string, std::string> cases[] = {
      {"\u201CCurly title\u201D", "Curly title"},
      {"\"\"\u201D Quoted  \n title \"", "Quoted title"},
      {a95 + " " + repeat("b", 54), a95 + "\u2026"},
      {exactly100, exactly100},
      {repeat("z", 150), repeat("z", 99) + "\u2026"},
      {"\"\"", ""},
      {" \" \u201C\u201D \" ", ""},
      {"\u201C \"Spaced\" \u201D", "Spaced"},
  };
  for (const auto& [title, tidy] : cases) EXPECT_EQ(tidy_video_title(title), tidy) << title;
}

TEST(FormatVideoDetails, WritesTheSideFile) {
  EXPECT_EQ(format_video_details({" Title ", "\nLine one\nLine two\n", {"a", "b c"}, false}),
            "Title\nTitle\n\nDescription\nLine one\nLine two\n\nTags\na, b c\n");
  EXPECT_EQ(format_video_details({"T", "D", {}, true}), "Title\nT\n\nDescription\nD\n");
}

}  // namespace
}  // namespace kr::engine

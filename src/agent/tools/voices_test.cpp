#include "agent/tools/voices.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/testing/tool_test_support.hpp"

namespace kr::agent {
namespace {

using testing::parse;

TEST(Voices, KnownIds) {
  const std::vector<NamedVoice> none;
  for (const char* id : {"my_voice:", "my_voice", "my_voice:Ann", "el_eric", "af_heart", "am_puck",
                         "el_jessica"}) {
    EXPECT_TRUE(is_known_voice_id(none, id)) << id;
  }
  for (const char* id : {"my_voic", "My_voice", "el_liam", " el_eric", "", "af_heart "}) {
    EXPECT_FALSE(is_known_voice_id(none, id)) << id;
  }
  const std::vector<NamedVoice> cloud = {{"el_liam", "Liam"}};
  EXPECT_TRUE(is_known_voice_id(cloud, "el_liam"));
  EXPECT_FALSE(is_known_voice_id(cloud, "Liam"));
}

TEST(Voices, ListsFromTheOptionsDocument) {
  const auto options = parse(R"({"cloudVoices": [{"voice": "x", "name": "X"}, {"voice": "y"},
                                                 3, {"name": "Z", "voice": "z"}],
                                 "myVoices": {"voice": "m", "name": "M"}})");
  EXPECT_EQ(voice_from_input(options, "cloudVoices"),
            (std::vector<NamedVoice>{{"x", "X"}, {"z", "Z"}}));
  EXPECT_TRUE(voice_from_input(options, "myVoices").empty());
  EXPECT_TRUE(voice_from_input(options, "missing").empty());
  EXPECT_TRUE(voice_from_input(parse("[]"), "cloudVoices").empty());
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  WordIterator it{text};
  while (const auto word = str_words_next(it)) words.emplace_back(*word);
  return words;
}

TEST(Voices, WordsOfAText) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(words_of("read it with my_voice:ann, please!"),
            (Words{"read", "it", "with", "my_voice:ann", "please"}));
  EXPECT_EQ(words_of(",, !hello  world!! "), (Words{"hello", "world"}));
  EXPECT_EQ(words_of("Éva—日本語 voice2"), (Words{"Éva", "日本語", "voice2"}));
  EXPECT_EQ(words_of("a-b\xff" "c"), (Words{"a", "b", "c"}));
  EXPECT_TRUE(words_of("").empty());
  EXPECT_TRUE(words_of(" ,.!? ").empty());
}

}  // namespace
}  // namespace kr::agent

#include "speech/g2p.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_reader.hpp"
#include "core/utf8.hpp"
#include "speech/pronounce.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

// A small gold and silver pair in the shape of the published lexicons.
constexpr std::string_view kGold = R"({
  "hello": "həlˈO", "world": "wˈɜɹld", "Paris": "pˈæɹɪs",
  "apple": "ˈæpəl", "eat": "ˈit", "cat": "kˈæt", "dog": "dˈɔɡ", "box": "bˈɑks",
  "want": "wˈɑnt", "stop": "stˈɑp", "try": "tɹˈI", "run": "ɹˈʌn", "make": "mˈAk",
  "quick": "kwˈɪk", "John": "ʤˈɑn", "don't": "dˈOnt", "snow": "snˈO", "man": "mˈæn",
  "well": "wˈɛl", "known": "nˈOn", "phone": "fˈOn", "camel": "kˈæməl", "case": "kˈAs",
  "parser": "pˈɑɹsəɹ", "the": "ðˈi", "to": "tˈu", "a": "ˈA",
  "nineteen": "nˌIntˈin", "ninety": "nˈInti", "fifty": "fˈɪfti", "percent": "pəɹsˈɛnt",
  "three": "θɹˈi", "point": "pˈYnt", "one": "wˈʌn", "four": "fˈɔɹ",
  "A": "ˈA", "D": "dˈi", "I": "ˈI", "L": "ˈɛl", "M": "ˈɛm", "N": "ˈɛn", "O": "ˈO",
  "S": "ˈɛs", "T": "tˈi", "W": "dˈʌbᵊlju", "X": "ˈɛks",
  "read": {"VBD": "ɹˈɛd", "DEFAULT": "ɹˈid", "NOUN": null},
  "skip_null": null, "skip_bool": true, "skip_number": 3, "skip_array": ["x"],
  "skip_object": {"NOUN": "x"}, "skip_default": {"DEFAULT": 5}
})";
constexpr std::string_view kSilver = R"({"hello": "hɛlO", "silver": "sˈɪlvəɹ", "world": "wɜld",
  "repeated": "fˈɜɹst", "repeated": "sˈɛkənd"})";

const Lexicon& fixture() {
  static const Lexicon lexicon = [] {
    auto built = build_lexicon(kGold, kSilver);
    EXPECT_TRUE(built) << built.error().display();
    return built.value_or(Lexicon{});
  }();
  return lexicon;
}

std::string phonemes_of(std::string_view text) { return phonemize(fixture(), text).phonemes; }

TEST(Lexicon, GoldOverSilverDefaultsAndSkippedShapes) {
  const Lexicon& lexicon = fixture();
  EXPECT_EQ(*lexicon_get(lexicon, "hello"), "həlˈO");
  EXPECT_EQ(*lexicon_get(lexicon, "world"), "wˈɜɹld");
  EXPECT_EQ(*lexicon_get(lexicon, "silver"), "sˈɪlvəɹ");
  EXPECT_EQ(*lexicon_get(lexicon, "repeated"), "sˈɛkənd");
  EXPECT_EQ(*lexicon_get(lexicon, "read"), "ɹˈid");
  for (const char* key : {"skip_null", "skip_bool", "skip_number", "skip_array", "skip_object", "skip_default"})
    EXPECT_EQ(lexicon_get(lexicon, key), nullptr) << key;
  EXPECT_EQ(lexicon_get(lexicon, "Hello"), nullptr);  // keys are exact
}

TEST(Lexicon, ATextThatIsNoObjectGivesTheReadersError) {
  const auto reader_error = [](std::string_view text) {
    core::JsonReader reader(text);
    return reader.begin_object().error();
  };
  const auto not_object = build_lexicon("{}", "[1, 2]");
  ASSERT_FALSE(not_object);
  EXPECT_EQ(not_object.error(), reader_error("[1, 2]"));
  EXPECT_FALSE(not_object.error().display().empty());

  // Silver is read first, so its error wins when both are broken.
  const auto both = build_lexicon("\"gold\"", "7");
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error(), reader_error("7"));

  const auto gold_broken = build_lexicon(R"({"a": "x",)", "{}");
  ASSERT_FALSE(gold_broken);
  EXPECT_NE(gold_broken.error().message.find("EOF"), std::string::npos) << gold_broken.error().display();
  EXPECT_FALSE(build_lexicon("{} {}", "{}"));
  EXPECT_FALSE(build_lexicon("{}", ""));
  EXPECT_TRUE(build_lexicon(" {} ", "{}\n"));
}

struct TokenCase {
  std::string text;
  std::vector<std::string> tokens;  // words as written, marks as "<mark>"
};

std::vector<std::string> token_texts(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& token : g2p_tokens(text)) {
    if (token.is_word) {
      out.push_back(token.word);
    } else {
      std::string mark = "<";
      core::append_utf8(mark, token.mark);
      out.push_back(mark + ">");
    }
  }
  return out;
}

TEST(G2pTokens, WordsAndMarks) {
  const std::vector<TokenCase> cases = {
      {"3.14", {"3.14"}},
      {"1,000 and 10:30.", {"1,000", "and", "10:30", "<.>"}},
      {"don't well-known", {"don't", "well-known"}},
      {"don\u2019t", {"don\u2019t"}},
      {"50% 3\u00D7", {"50%", "3\u00D7"}},
      {"a% 5%%", {"a", "5%"}},
      {". . .", {"<.>"}},
      {"...", {"<.>"}},
      {"\u2026.", {"<\u2026>"}},
      {"?.", {"<?>", "<.>"}},
      {"- hello", {"<\u2014>", "hello"}},
      {"pre-", {"pre", "<\u2014>"}},
      {"pre--post", {"pre", "<\u2014>", "<\u2014>", "post"}},
      {"'quoted' (aside) \"said\" \u201Cso\u201D", {"quoted", "aside", "said", "so"}},
      {"3.x 1,a", {"3", "<.>", "x", "1", "<,>", "a"}},
      {"a;b:c!", {"a", "<;>", "b", "<:>", "c", "<!>"}},
      {"x & y #1 @z", {"x", "y", "1", "z"}},
      {"日本語 café ٣٤", {"日本語", "café", "٣٤"}},
  };
  for (const auto& c : cases) EXPECT_EQ(token_texts(c.text), c.tokens) << c.text;
}

TEST(Phonemize, HelloWorldSpansCountCharacters) {
  const auto out = phonemize(fixture(), "Hello, world!");
  EXPECT_EQ(out.phonemes, "həlˈO, wˈɜɹld!");
  ASSERT_EQ(out.words.size(), 2u);
  EXPECT_EQ(out.words[0].text, "Hello,");
  EXPECT_EQ(out.words[0].start, 0u);
  EXPECT_EQ(out.words[0].end, 5u);  // 7 bytes
  EXPECT_EQ(out.words[1].text, "world!");
  EXPECT_EQ(out.words[1].start, 7u);
  EXPECT_EQ(out.words[1].end, 13u);
}

struct SpanCase {
  std::string text;
  std::string phonemes;
  std::vector<WordSpan> spans;
};

TEST(Phonemize, PunctuationAndSpans) {
  const std::vector<SpanCase> cases = {
      {"", "", {}},
      {"\"()\" \u201C\u201D", "", {}},
      {"!", "!", {}},
      {"...", ".", {}},
      {"Hello?!", "həlˈO?!", {{"Hello?", 0, 5}}},
      {"Hello ,", "həlˈO,", {{"Hello,", 0, 5}}},
      {"- hello", "— həlˈO", {{"hello", 2, 7}}},
      {"hello... world", "həlˈO. wˈɜɹld", {{"hello.", 0, 5}, {"world", 7, 13}}},
      {"world?.", "wˈɜɹld?.", {{"world?", 0, 6}}},
      {"well-known", "wˈɛl nˈOn", {{"well-known", 0, 9}}},
      {"well-qqq", "wˈɛl", {{"well-qqq", 0, 4}}},
      {"1990s!", "nˌIntˈin nˈIntiz!", {{"1990s!", 0, 16}}},
      {"50%", "fˈɪfti pəɹsˈɛnt", {{"50%", 0, 15}}},
      {"3.14", "θɹˈi pˈYnt wˈʌn fˈɔɹ", {{"3.14", 0, 20}}},
      // A word without a pronunciation leaves its punctuation to the word before.
      {"Hello NAVA.", "həlˈO.", {{"Hello.", 0, 5}}},
      {"日本", "", {}},
  };
  for (const auto& c : cases) {
    const auto out = phonemize(fixture(), c.text);
    EXPECT_EQ(out.phonemes, c.phonemes) << c.text;
    ASSERT_EQ(out.words.size(), c.spans.size()) << c.text;
    for (std::size_t k = 0; k < c.spans.size(); ++k) {
      EXPECT_EQ(out.words[k].text, c.spans[k].text) << c.text;
      EXPECT_EQ(out.words[k].start, c.spans[k].start) << c.text << " span " << k;
      EXPECT_EQ(out.words[k].end, c.spans[k].end) << c.text << " span " << k;
    }
  }
}

TEST(Phonemize, FunctionWordsFitTheNextWord) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"the apple", "ði ˈæpəl"},
      {"The cat", "ðə kˈæt"},
      {"eat the", "ˈit ðə"},
      {"the.", "ðə."},
      {"the, apple", "ði, ˈæpəl"},
      {"to, eat", "tʊ, ˈit"},
      {"to cat", "tə kˈæt"},
      {"A cat", "ɐ kˈæt"},
      {"a apple", "ɐ ˈæpəl"},
      {"A", "ɐ"},
      {"the a apple", "ði ɐ ˈæpəl"},  // the next word's own pronunciation decides
      {"TO eat", "tʊ ˈit"},
  };
  for (const auto& [text, phonemes] : cases) EXPECT_EQ(phonemes_of(text), phonemes) << text;
}

TEST(Phonemize, LookupCaseVariantsAcronymsEndingsAndSplits) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HELLO", "həlˈO"},
      {"Hello", "həlˈO"},
      {"paris", "pˈæɹɪs"},
      {"NASA", "ˈɛnˈAˈɛsˈA"},
      {"NAVA", ""},  // no entry for V
      {"cats", "kˈæts"},
      {"dogs", "dˈɔɡz"},
      {"boxes", "bˈɑksᵻz"},
      {"wanted", "wˈɑntᵻd"},
      {"stopped", "stˈɑpt"},
      {"tried", "tɹˈId"},
      {"running", "ɹˈʌnɪŋ"},
      {"making", "mˈAkɪŋ"},
      {"quickly", "kwˈɪkli"},
      {"John's", "ʤˈɑnz"},
      {"don't", "dˈOnt"},
      {"don\u2019t", "dˈiˈOˈɛntˈi"},  // looked up as written, then read by letters
      {"iPhone", "ˈIfˈOn"},
      {"camelCase", "kˈæməlkˈAs"},
      {"XMLParser", "ˈɛksˈɛmˈɛlpˈɑɹsəɹ"},
      {"snowman", "snˈOmˈæn"},
      {"catsnow", "kˈætsnˈO"},  // the longest head first, then shorter ones
      {"snowmen", ""},          // no split works and there is no entry for E
  };
  for (const auto& [text, phonemes] : cases) EXPECT_EQ(phonemes_of(text), phonemes) << text;
}

TEST(Pronounce, EndingsFollowTheLastSound) {
  EXPECT_EQ(add_s_ending(""), "z");
  EXPECT_EQ(add_s_ending("bʌʧ"), "bʌʧᵻz");
  EXPECT_EQ(add_s_ending("kæt"), "kæts");
  EXPECT_EQ(add_s_ending("dɔɡ"), "dɔɡz");
  EXPECT_EQ(add_ed_ending("wɑnt"), "wɑntᵻd");
  EXPECT_EQ(add_ed_ending("wɪʃ"), "wɪʃt");
  EXPECT_EQ(add_ed_ending("plAn"), "plAnd");
  EXPECT_EQ(suffix_phonemes(fixture(), "x"), std::nullopt);
  EXPECT_EQ(suffix_phonemes(fixture(), "nobody's"), std::nullopt);
  EXPECT_EQ(word_phonemes(fixture(), "", 0), std::nullopt);
  EXPECT_EQ(word_phonemes(fixture(), "snowman", 2), std::nullopt);  // no splits at depth 2
  EXPECT_EQ(spell_letters(fixture(), "?!"), "");
}

TEST(Pronounce, LongWordsSkipTheSplitsAndStayFast) {
  Lexicon lexicon = fixture();
  lexicon.entries[std::string(61, 'x')] = "ɛks";
  lexicon.entries[std::string(62, 'x')] = "ɛks";
  // 64 characters still split; 65 read by letters.
  EXPECT_EQ(phonemize(lexicon, std::string(61, 'x').append("man")).phonemes, "ɛksmˈæn");
  std::string letters;
  for (int k = 0; k < 62; ++k) letters += "ˈɛks";
  EXPECT_EQ(phonemize(lexicon, std::string(62, 'x').append("man")).phonemes, letters + "ˈɛmˈAˈɛn");

  std::string token;
  while (token.size() < 10000) token += "snowman";
  token.resize(10000);
  const auto started = std::chrono::steady_clock::now();
  const auto out = phonemize(fixture(), token);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::milliseconds(100));
  EXPECT_EQ(out.words.size(), 1u);
  EXPECT_EQ(out.words[0].end, char_count(out.phonemes));
}

TEST(TextCase, FullMappingsAndClasses) {
  EXPECT_EQ(upper_case(U'ß'), "SS");
  EXPECT_EQ(upper_case(U'é'), "É");
  EXPECT_EQ(upper_case(U'7'), "7");
  for (char32_t c : {U'a', U'Z', U'5', U'é', U'日', U'٣', U'Ⅻ', U'½'}) EXPECT_TRUE(is_alphanumeric(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'!', U' ', U'-', U'’', U'×', U'\uFFFD'}) EXPECT_FALSE(is_alphanumeric(c)) << static_cast<unsigned>(c);
  EXPECT_TRUE(is_upper_case(U'Σ'));
  EXPECT_TRUE(is_lower_case(U'σ'));
  EXPECT_FALSE(is_upper_case(U'日'));
  EXPECT_EQ(char_count("ˈɛks"), 4u);
}

}  // namespace
}  // namespace kr::speech

#include "speech/bpe.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::speech {
namespace {

using Ids = std::vector<std::int64_t>;
using Pieces = std::vector<std::string_view>;

// A tokenizer.json with the given members of "model"/"vocab", entries of
// "model"/"merges" and elements of "added_tokens" (JSON texts, joined).
std::string tokenizer_json(const std::string& vocab, const std::string& merges, const std::string& added = "") {
  return R"({"version": "1.0", "truncation": null, "added_tokens": [)" + added +
         R"(], "model": {"type": "BPE", "vocab": {)" + vocab + R"(}, "merges": [)" + merges + "]}}";
}

BpeTokenizer load(const std::string& json) {
  auto tokenizer = load_bpe_tokenizer(json);
  EXPECT_TRUE(tokenizer) << tokenizer.error().message;
  return tokenizer ? std::move(*tokenizer) : BpeTokenizer{};
}

// Letters, "Ġ" (the space), a few merged pieces and the end-of-text token
// (99).
const std::string kVocab = R"("<|endoftext|>": 99, "h": 1, "e": 2, "l": 3, "o": 4, "w": 5, "r": 6, "d": 7,
  "he": 10, "ll": 11, "hell": 12, "hello": 13, "Ġ": 20, "Ġw": 21, "or": 22, "Ġwor": 23, "Ġworld": 24,
  "1": 30, "2": 31, "12": 32, "Ġ1": 33, "Ġ12": 34, "a": 40, "b": 41, "c": 42, "ab": 43, "bc": 44)";
const std::string kMerges = R"("h e", "l l", "he ll", "hell o", "Ġ w", "o r", "Ġw or", "Ġwor l", "Ġworl d",
  "Ġ 1", "1 2", "Ġ1 2", "Ġwor ld")";

TEST(BpeTokenizer, ByteTableIsGpt2s) {
  const auto table = gpt2_byte_table();
  EXPECT_EQ(table['A'], "A");
  EXPECT_EQ(table['!'], "!");
  EXPECT_EQ(table[0], "\u0100");
  EXPECT_EQ(table[' '], "\u0120");   // "Ġ"
  EXPECT_EQ(table['\n'], "\u010A");  // "Ċ"
  EXPECT_EQ(table[127], "\u0121");
  EXPECT_EQ(table[160], "\u0142");
  EXPECT_EQ(table[161], "\u00A1");
  EXPECT_EQ(table[173], "\u0143");
  EXPECT_EQ(table[255], "\u00FF");
}

TEST(BpeTokenizer, PiecesFollowTheGpt2Pattern) {
  const std::vector<std::pair<std::string_view, Pieces>> cases = {
      {"don't", {"don", "'t"}},
      {"DON'T", {"DON", "'", "T"}},
      {"it's I'm we're they've I'll he'd", {"it", "'s", " I", "'m", " we", "'re", " they", "'ve", " I", "'ll",
                                            " he", "'d"}},
      {"'d", {"'d"}},
      {"x'd", {"x", "'d"}},
      {"a 123", {"a", " 123"}},
      {"hello world", {"hello", " world"}},
      {"end   ", {"end", "   "}},
      {"a  b", {"a", " ", " b"}},
      {"word\n\nword", {"word", "\n", "\n", "word"}},
      {"a \n b", {"a", " \n", " b"}},
      {"Hi!! ok...", {"Hi", "!!", " ok", "..."}},
      {" !x", {" !", "x"}},
      {"über ٣٤ Ⅻ½", {"über", " ٣٤", " Ⅻ", "½"}},  // Nd digits; "Ⅻ" is alphabetic too, so a letter
      {"ab12", {"ab", "12"}},
      {"\t\tx", {"\t", "\t", "x"}},  // only an ASCII space joins the word after it
  };
  for (const auto& [text, pieces] : cases) EXPECT_EQ(bpe_pieces(text), pieces) << text;
}

TEST(BpeTokenizer, EncodesWithTheLowestRankedPairFirst) {
  const BpeTokenizer tokenizer = load(tokenizer_json(kVocab, kMerges));
  EXPECT_EQ(tokenizer.end_of_text_id, 99);
  const std::vector<std::pair<std::string_view, Ids>> cases = {
      {"", {99, 99}},
      {"hello", {13, 99, 99}},
      {"hello world", {13, 24, 99, 99}},
      {"hello 12", {13, 34, 99, 99}},
      {"hez", {10, 99, 99}},  // "z" is no symbol of the vocabulary: no id at all
      {"he  ", {10, 20, 20, 99, 99}},
  };
  for (const auto& [text, ids] : cases) EXPECT_EQ(bpe_encode_text(tokenizer, text), ids) << text;
}

TEST(BpeTokenizer, MergeRanksArePlacesInTheFile) {
  // A string without a space and a short array are skipped but use up their
  // places; the pair listed twice takes its later place.
  const BpeTokenizer tokenizer =
      load(tokenizer_json(kVocab, R"("a b", "abc", ["b"], "b c", ["a", "b"], ["x", 5, "y"], 7, "l  l")"));
  const auto rank = [&](std::string left, std::string right) {
    const auto found = tokenizer.merge_ranks.find(SymbolPair(std::move(left), std::move(right)));
    return found == tokenizer.merge_ranks.end() ? -1 : static_cast<long long>(found->second);
  };
  EXPECT_EQ(tokenizer.merge_ranks.size(), 4u);
  EXPECT_EQ(rank("b", "c"), 3);
  EXPECT_EQ(rank("a", "b"), 4);
  EXPECT_EQ(rank("x", ""), 5);  // not a string: the empty string
  EXPECT_EQ(rank("l", " l"), 7);
  // "b c" (3) now merges before "a b" (4).
  EXPECT_EQ(bpe_encode_text(tokenizer, "abc"), (Ids{40, 44, 99, 99}));
}

TEST(BpeTokenizer, VocabularyTakesOnlyIntegersOfSixtyFourBits) {
  const BpeTokenizer tokenizer = load(tokenizer_json(
      R"("<|endoftext|>": 0, "q": "7", "r": 1.5, "s": -3, "t": 9223372036854775808, "u": 9223372036854775807,
         "v": 4, "v": null, "w": null, "w": 6)",
      ""));
  EXPECT_EQ(tokenizer.vocabulary.size(), 4u);
  EXPECT_EQ(tokenizer.vocabulary.at("s"), -3);
  EXPECT_EQ(tokenizer.vocabulary.at("u"), INT64_MAX);
  EXPECT_EQ(tokenizer.vocabulary.at("w"), 6);  // the later of a repeated key
  EXPECT_EQ(bpe_encode_text(tokenizer, "qrstuvw"), (Ids{-3, INT64_MAX, 6, 0, 0}));
}

TEST(BpeTokenizer, AddedTokensAreMatchedLiterallyLongestFirst) {
  const BpeTokenizer tokenizer = load(tokenizer_json(
      kVocab, kMerges,
      R"({"id": 500, "content": "[laugh]"}, {"id": 501, "content": "<a>"}, {"id": 502, "content": "<a>b"},
         {"id": 503, "content": "<b>"}, {"id": 504, "content": ""}, {"id": 505, "content": 7},
         {"id": 1.5, "content": "[x]"}, "junk", {"id": 506, "content": "<b>"},
         {"id": 507, "content": "<|endoftext|>"})"));
  // Sorted by length, file order kept within one length; the empty and
  // malformed entries are gone.
  std::vector<std::int64_t> order;
  for (const auto& token : tokenizer.added_tokens) order.push_back(token.id);
  EXPECT_EQ(order, (Ids{507, 500, 502, 501, 503, 506}));
  EXPECT_EQ(tokenizer.end_of_text_id, 507);  // the added token beats the vocabulary's 99

  const std::vector<std::pair<std::string_view, Ids>> cases = {
      {"[laugh]", {500, 507, 507}},
      {"he<a>bhe", {10, 502, 10, 507, 507}},  // "<a>b" and "<a>" start together: the longer wins
      {"<a><b>he", {501, 503, 10, 507, 507}},  // of two equal contents the first in the file
      {"hello[laugh] world<a>", {13, 500, 24, 501, 507, 507}},
      {"<|endoftext|>", {507, 507, 507}},
  };
  for (const auto& [text, ids] : cases) EXPECT_EQ(bpe_encode_text(tokenizer, text), ids) << text;
}

TEST(BpeTokenizer, EndOfTextComesFromTheVocabularyWhenNoAddedTokenIsIt) {
  const BpeTokenizer tokenizer = load(tokenizer_json(R"("<|endoftext|>": 77, "h": 1)", "", R"({"id": 3,
      "content": "<s>"})"));
  EXPECT_EQ(bpe_encode_text(tokenizer, "h<s>"), (Ids{1, 3, 77, 77}));
}

TEST(BpeTokenizer, LoadingReportsTheFirstFailureInOrder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "reading tokenizer.json: EOF while parsing a value at line 1 column 0"},
      {R"({"model": {}} x)", "reading tokenizer.json: trailing characters at line 1 column 15"},
      {R"({"model": {"merges": []}})", "tokenizer.json has no vocab"},
      {R"({"model": {"vocab": []}, "merges": []})", "tokenizer.json has no vocab"},
      {R"([1, 2])", "tokenizer.json has no vocab"},
      {R"({"model": {"vocab": {"h": 1}}})", "tokenizer.json has no merges"},
      {R"({"model": {"vocab": {}, "merges": {}}})", "tokenizer.json has no merges"},
      {R"({"model": {"vocab": {}, "merges": []}})", "no <|endoftext|> token"},
      {R"({"model": {"vocab": {"<|endoftext|>": 1}, "merges": []}, "model": 5})", "tokenizer.json has no vocab"},
  };
  for (const auto& [json, message] : cases) {
    auto tokenizer = load_bpe_tokenizer(json);
    ASSERT_FALSE(tokenizer) << json;
    EXPECT_EQ(tokenizer.error().message, message) << json;
  }
}

}  // namespace
}  // namespace kr::speech

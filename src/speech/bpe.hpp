#pragma once
// The byte-level byte-pair tokenizer of the voice-cloning model: the model's
// "tokenizer.json" read once per engine load, and texts turned into the
// token ids its "embed_tokens" graph takes.
//
// Of the file only the vocabulary ("model"/"vocab"), the merge list
// ("model"/"merges") and the added tokens ("added_tokens") are read; every
// other key is passed over. Encoding cuts the text at added tokens (matched
// literally), splits the rest with the GPT-2 pre-tokenisation pattern, maps
// every byte of a piece to its stand-in character, merges the lowest-ranked
// adjacent pair again and again, and looks the final symbols up in the
// vocabulary. Every encoding ends with the end-of-text id twice.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace kr::speech {

// A left and a right symbol, as the merge map is keyed.
using SymbolPair = std::pair<std::string, std::string>;

// Hashes strings and symbol pairs so that views of them look up the maps
// without making strings.
struct BpeHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  std::size_t operator()(const std::string& text) const { return (*this)(std::string_view(text)); }
  std::size_t operator()(std::pair<std::string_view, std::string_view> pair) const {
    const std::size_t left = (*this)(pair.first);
    return left ^ ((*this)(pair.second) + 0x9e3779b97f4a7c15ULL + (left << 6) + (left >> 2));
  }
  std::size_t operator()(const SymbolPair& pair) const {
    return (*this)(std::pair<std::string_view, std::string_view>(pair.first, pair.second));
  }
};
struct BpeEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view(a) == view(b);
  }

 private:
  static std::string_view view(std::string_view text) { return text; }
  static std::string_view view(const std::string& text) { return text; }
  static std::pair<std::string_view, std::string_view> view(std::pair<std::string_view, std::string_view> pair) {
    return pair;
  }
  static std::pair<std::string_view, std::string_view> view(const SymbolPair& pair) {
    return {pair.first, pair.second};
  }
};

// A special token matched literally in the text.
struct AddedToken {
  std::string content;  // never empty
  std::int64_t id = 0;
  friend bool operator==(const AddedToken&, const AddedToken&) = default;
};

// A loaded tokenizer; read-only after loading, so any number of threads may
// encode with one.
struct BpeTokenizer {
  // Piece text (in stand-in characters) to token id.
  std::unordered_map<std::string, std::int64_t, BpeHash, BpeEqual> vocabulary;
  // (left, right) to the merge's 0-based place in the file's merge list;
  // lower ranks merge first.
  std::unordered_map<SymbolPair, std::uint64_t, BpeHash, BpeEqual> merge_ranks;
  // Sorted by content length in bytes, longest first; entries of one length
  // keep their file order.
  std::vector<AddedToken> added_tokens;
  // The UTF-8 form of the character that stands for each byte value.
  std::array<std::string, 256> byte_table;
  std::int64_t end_of_text_id = 0;
};

// GPT-2's byte-to-character table: the bytes 33 to 126, 161 to 172 and 174
// to 255 stand for the character of the same code point, the other 68 bytes
// in ascending order for U+0100 to U+0143.
std::array<std::string, 256> gpt2_byte_table();

// Builds the tokenizer from the whole content of tokenizer.json. Malformed
// entries of the vocabulary, the merges and the added tokens are passed over;
// added tokens with empty content are dropped, and so are merges written as
// arrays of fewer than two elements. Errors, in this order:
//   "reading tokenizer.json: <the JSON error>"
//   "tokenizer.json has no vocab"
//   "tokenizer.json has no merges"
//   "no <|endoftext|> token"
Result<BpeTokenizer> load_bpe_tokenizer(std::string_view bytes);

// The token ids of the UTF-8 `text`, ending with the end-of-text id twice.
// Pieces whose symbols the vocabulary lacks give no id. Ill-formed UTF-8
// bytes are encoded as the bytes they are.
std::vector<std::int64_t> bpe_encode_text(const BpeTokenizer& tokenizer, std::string_view text);

// The pre-tokenisation pieces of a stretch of text holding no added token,
// as views into it (exposed for tests).
std::vector<std::string_view> bpe_pieces(std::string_view stretch);

}  // namespace kr::speech

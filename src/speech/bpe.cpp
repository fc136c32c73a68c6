#include "speech/bpe.hpp"

#include <algorithm>
#include <limits>

#include <unicode/uchar.h>

#include "core/json/json_reader.hpp"
#include "core/utf8.hpp"

namespace kr::speech {
namespace {

using core::JsonError;
using core::JsonNumber;
using core::JsonReader;

constexpr std::string_view kEndOfText = "<|endoftext|>";
constexpr std::uint64_t kNoRank = std::numeric_limits<std::uint64_t>::max();

// ---- Loading

// What the walk over the file found. A member met twice replaces what the
// first one gave, as the later value of a repeated key does.
struct FileParts {
  std::optional<decltype(BpeTokenizer::vocabulary)> vocabulary;
  std::optional<decltype(BpeTokenizer::merge_ranks)> merges;
  std::vector<AddedToken> added_tokens;
};

// An integer value that fits 64 signed bits, or nothing for any other value
// (which is consumed either way).
Result<std::optional<std::int64_t>, JsonError> read_token_id(JsonReader& reader) {
  KR_TRY_ASSIGN(const auto token, reader.peek());
  if (token != JsonReader::Token::Number) {
    KR_TRY(reader.skip_value());
    return std::nullopt;
  }
  KR_TRY_ASSIGN(const JsonNumber number, reader.read_number());
  if (number.kind == JsonNumber::Kind::Signed) return number.i;
  if (number.kind == JsonNumber::Kind::Unsigned && number.u <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(number.u);
  return std::nullopt;
}

Result<void, JsonError> read_vocabulary(JsonReader& reader, FileParts& parts) {
  auto& vocabulary = parts.vocabulary.emplace();
  KR_TRY(reader.begin_object());
  while (true) {
    KR_TRY_ASSIGN(const auto key, reader.next_key());
    if (!key) return {};
    std::string piece(*key);  // the view ends with the next call
    KR_TRY_ASSIGN(const auto id, read_token_id(reader));
    if (id) vocabulary.insert_or_assign(std::move(piece), *id);
    else vocabulary.erase(piece);
  }
}

// One array entry of the merge list: left from its first element, right from
// its second (each "" when not a string); nothing with fewer than two.
Result<std::optional<SymbolPair>, JsonError> read_merge_array(JsonReader& reader) {
  KR_TRY(reader.begin_array());
  SymbolPair pair;
  std::size_t count = 0;
  while (true) {
    KR_TRY_ASSIGN(const bool more, reader.next_element());
    if (!more) break;
    KR_TRY_ASSIGN(const auto token, reader.peek());
    if (count < 2 && token == JsonReader::Token::String) {
      KR_TRY_ASSIGN(std::string text, reader.read_string_owned());
      (count == 0 ? pair.first : pair.second) = std::move(text);
    } else {
      KR_TRY(reader.skip_value());
    }
    ++count;
  }
  if (count < 2) return std::nullopt;
  return pair;
}

Result<void, JsonError> read_merges(JsonReader& reader, FileParts& parts) {
  auto& merges = parts.merges.emplace();
  KR_TRY(reader.begin_array());
  for (std::uint64_t rank = 0;; ++rank) {
    KR_TRY_ASSIGN(const bool more, reader.next_element());
    if (!more) return {};
    KR_TRY_ASSIGN(const auto token, reader.peek());
    std::optional<SymbolPair> pair;
    if (token == JsonReader::Token::String) {
      KR_TRY_ASSIGN(const std::string_view text, reader.read_string());
      const std::size_t space = text.find(' ');
      if (space != std::string_view::npos)
        pair.emplace(std::string(text.substr(0, space)), std::string(text.substr(space + 1)));
    } else if (token == JsonReader::Token::Array) {
      KR_TRY_ASSIGN(pair, read_merge_array(reader));
    } else {
      KR_TRY(reader.skip_value());
    }
    if (pair) merges.insert_or_assign(std::move(*pair), rank);
  }
}

Result<void, JsonError> read_model(JsonReader& reader, FileParts& parts) {
  parts.vocabulary.reset();
  parts.merges.reset();
  KR_TRY_ASSIGN(const auto token, reader.peek());
  if (token != JsonReader::Token::Object) return reader.skip_value();
  KR_TRY(reader.begin_object());
  while (true) {
    KR_TRY_ASSIGN(const auto key, reader.next_key());
    if (!key) return {};
    const bool vocab = *key == "vocab";
    const bool merges = *key == "merges";
    KR_TRY_ASSIGN(const auto value, reader.peek());
    if (vocab && value == JsonReader::Token::Object) {
      KR_TRY(read_vocabulary(reader, parts));
    } else if (merges && value == JsonReader::Token::Array) {
      KR_TRY(read_merges(reader, parts));
    } else {
      if (vocab) parts.vocabulary.reset();
      if (merges) parts.merges.reset();
      KR_TRY(reader.skip_value());
    }
  }
}

// One element of "added_tokens": its content and id when it is an object
// with a string "content" and an integer "id".
Result<std::optional<AddedToken>, JsonError> read_added_token(JsonReader& reader) {
  KR_TRY_ASSIGN(const auto token, reader.peek());
  if (token != JsonReader::Token::Object) {
    KR_TRY(reader.skip_value());
    return std::nullopt;
  }
  std::optional<std::string> content;
  std::optional<std::int64_t> id;
  KR_TRY(reader.begin_object());
  while (true) {
    KR_TRY_ASSIGN(const auto key, reader.next_key());
    if (!key) break;
    if (*key == "content") {
      KR_TRY_ASSIGN(const auto value, reader.peek());
      content.reset();
      if (value == JsonReader::Token::String) {
        KR_TRY_ASSIGN(content, reader.read_string_owned());
      } else {
        KR_TRY(reader.skip_value());
      }
    } else if (*key == "id") {
      KR_TRY_ASSIGN(id, read_token_id(reader));
    } else {
      KR_TRY(reader.skip_value());
    }
  }
  if (!content || !id) return std::nullopt;
  return AddedToken{std::move(*content), *id};
}

Result<void, JsonError> read_added_tokens(JsonReader& reader, FileParts& parts) {
  parts.added_tokens.clear();
  KR_TRY_ASSIGN(const auto token, reader.peek());
  if (token != JsonReader::Token::Array) return reader.skip_value();
  KR_TRY(reader.begin_array());
  while (true) {
    KR_TRY_ASSIGN(const bool more, reader.next_element());
    if (!more) return {};
    KR_TRY_ASSIGN(auto added, read_added_token(reader));
    // An empty token would match everywhere without consuming any text.
    if (added && !added->content.empty()) parts.added_tokens.push_back(std::move(*added));
  }
}

Result<FileParts, JsonError> read_tokenizer_file(std::string_view bytes) {
  FileParts parts;
  JsonReader reader(bytes);
  KR_TRY_ASSIGN(const auto root, reader.peek());
  if (root == JsonReader::Token::Object) {
    KR_TRY(reader.begin_object());
    while (true) {
      KR_TRY_ASSIGN(const auto key, reader.next_key());
      if (!key) break;
      if (*key == "model") {
        KR_TRY(read_model(reader, parts));
      } else if (*key == "added_tokens") {
        KR_TRY(read_added_tokens(reader, parts));
      } else {
        KR_TRY(reader.skip_value());
      }
    }
  } else {
    KR_TRY(reader.skip_value());
  }
  KR_TRY(reader.finish());
  return parts;
}

// ---- Pre-tokenisation

enum class CharClass { WhiteSpace, Letter, Number, Other };

CharClass class_of(char32_t c) {
  if (c < 0x80) {
    if (c == U' ' || (c >= U'\t' && c <= U'\r')) return CharClass::WhiteSpace;
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return CharClass::Letter;
    if (c >= U'0' && c <= U'9') return CharClass::Number;
    return CharClass::Other;
  }
  if (core::is_unicode_white_space(c)) return CharClass::WhiteSpace;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return CharClass::Letter;
  if ((U_GET_GC_MASK(cp) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0) return CharClass::Number;
  return CharClass::Other;
}

// The length of the contraction that `rest` begins with, or 0.
std::size_t contraction_length(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != '\'') return 0;
  if (rest[1] == 's' || rest[1] == 't') return 2;
  if (rest.size() == 2) return rest[1] == 'm' || rest[1] == 'd' ? 2 : 0;
  for (std::string_view suffix : {"'re", "'ve", "'m", "'ll", "'d"}) {
    if (rest.starts_with(suffix)) return suffix.size();
  }
  return 0;
}

// Where the run of characters of class `kind` that starts at `from` ends,
// and where its last character starts.
struct RunEnd {
  std::size_t end;
  std::size_t last;
  std::size_t chars;
};
RunEnd run_end(std::string_view text, std::size_t from, CharClass kind) {
  RunEnd run{from, from, 0};
  std::size_t i = from;
  while (i < text.size()) {
    const std::size_t start = i;
    if (class_of(core::next_code_point(text, i)) != kind) break;
    run = {i, start, run.chars + 1};
  }
  return run;
}

// The end of the piece that starts at `pos`.
std::size_t piece_end(std::string_view text, std::size_t pos) {
  if (const std::size_t length = contraction_length(text.substr(pos))) return pos + length;
  std::size_t next = pos;
  const char32_t c = core::next_code_point(text, next);
  if (c == U' ' && next < text.size()) {
    std::size_t after = next;
    const CharClass following = class_of(core::next_code_point(text, after));
    if (following != CharClass::WhiteSpace) return run_end(text, after, following).end;
  }
  const CharClass kind = class_of(c);
  RunEnd run = run_end(text, next, kind);
  run.chars += 1;
  if (run.chars == 1) run.last = pos;
  // A white-space run before more text leaves its last character to the
  // next piece, so that a word keeps the space before it.
  if (kind == CharClass::WhiteSpace && run.chars > 1 && run.end < text.size()) return run.last;
  return run.end;
}

// ---- Merging

struct Symbol {
  std::uint32_t start;
  std::uint32_t end;
};

std::uint64_t pair_rank(const BpeTokenizer& tokenizer, std::string_view mapped, const Symbol& left,
                        const Symbol& right) {
  const std::pair<std::string_view, std::string_view> key(mapped.substr(left.start, left.end - left.start),
                                                          mapped.substr(right.start, right.end - right.start));
  const auto found = tokenizer.merge_ranks.find(key);
  return found == tokenizer.merge_ranks.end() ? kNoRank : found->second;
}

// Scratch space one encoding reuses for all of its pieces.
struct MergeScratch {
  std::string mapped;
  std::vector<Symbol> symbols;
  std::vector<std::uint64_t> ranks;  // ranks[i]: the pair of symbols i and i + 1
};

void append_vocabulary_id(const BpeTokenizer& tokenizer, std::string_view symbol, std::vector<std::int64_t>& ids) {
  const auto found = tokenizer.vocabulary.find(symbol);
  if (found != tokenizer.vocabulary.end()) ids.push_back(found->second);
}

void merge_piece(const BpeTokenizer& tokenizer, std::string_view piece, MergeScratch& scratch,
                 std::vector<std::int64_t>& ids) {
  std::string& mapped = scratch.mapped;
  auto& symbols = scratch.symbols;
  auto& ranks = scratch.ranks;
  mapped.clear();
  symbols.clear();
  for (const char byte : piece) {
    const std::string& stand_in = tokenizer.byte_table[static_cast<unsigned char>(byte)];
    const auto start = static_cast<std::uint32_t>(mapped.size());
    mapped += stand_in;
    symbols.push_back({start, static_cast<std::uint32_t>(mapped.size())});
  }
  ranks.clear();
  for (std::size_t i = 0; i + 1 < symbols.size(); ++i)
    ranks.push_back(pair_rank(tokenizer, mapped, symbols[i], symbols[i + 1]));

  while (symbols.size() >= 2) {
    std::size_t best = 0;
    std::uint64_t best_rank = kNoRank;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
      if (ranks[i] < best_rank) {
        best_rank = ranks[i];
        best = i;
      }
    }
    if (best_rank == kNoRank) break;
    symbols[best].end = symbols[best + 1].end;
    symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    ranks.erase(ranks.begin() + static_cast<std::ptrdiff_t>(best));
    if (best > 0) ranks[best - 1] = pair_rank(tokenizer, mapped, symbols[best - 1], symbols[best]);
    if (best + 1 < symbols.size()) ranks[best] = pair_rank(tokenizer, mapped, symbols[best], symbols[best + 1]);
  }
  for (const Symbol& symbol : symbols)
    append_vocabulary_id(tokenizer, std::string_view(mapped).substr(symbol.start, symbol.end - symbol.start), ids);
}

void encode_segment(const BpeTokenizer& tokenizer, std::string_view stretch, MergeScratch& scratch,
                    std::vector<std::int64_t>& ids) {
  for (std::size_t pos = 0; pos < stretch.size();) {
    const std::size_t end = piece_end(stretch, pos);
    merge_piece(tokenizer, stretch.substr(pos, end - pos), scratch, ids);
    pos = end;
  }
}

}  // namespace

std::array<std::string, 256> gpt2_byte_table() {
  std::array<std::string, 256> table;
  char32_t next_stand_in = 0x100;
  for (int byte = 0; byte < 256; ++byte) {
    const bool printable = (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || byte >= 174;
    core::append_utf8(table[byte], printable ? static_cast<char32_t>(byte) : next_stand_in++);
  }
  return table;
}

Result<BpeTokenizer> load_bpe_tokenizer(std::string_view bytes) {
  auto parts = read_tokenizer_file(bytes);
  if (!parts) return fail_with("reading tokenizer.json: " + parts.error().display());
  if (!parts->vocabulary) return fail_with("tokenizer.json has no vocab");
  if (!parts->merges) return fail_with("tokenizer.json has no merges");

  BpeTokenizer tokenizer;
  tokenizer.vocabulary = std::move(*parts->vocabulary);
  tokenizer.merge_ranks = std::move(*parts->merges);
  tokenizer.added_tokens = std::move(parts->added_tokens);
  std::stable_sort(tokenizer.added_tokens.begin(), tokenizer.added_tokens.end(),
                   [](const AddedToken& a, const AddedToken& b) { return a.content.size() > b.content.size(); });

  const auto added_end = std::find_if(tokenizer.added_tokens.begin(), tokenizer.added_tokens.end(),
                                      [](const AddedToken& token) { return token.content == kEndOfText; });
  if (added_end != tokenizer.added_tokens.end()) {
    tokenizer.end_of_text_id = added_end->id;
  } else if (const auto found = tokenizer.vocabulary.find(kEndOfText); found != tokenizer.vocabulary.end()) {
    tokenizer.end_of_text_id = found->second;
  } else {
    return fail_with("no <|endoftext|> token");
  }
  tokenizer.byte_table = gpt2_byte_table();
  return tokenizer;
}

std::vector<std::string_view> bpe_pieces(std::string_view stretch) {
  std::vector<std::string_view> pieces;
  for (std::size_t pos = 0; pos < stretch.size();) {
    const std::size_t end = piece_end(stretch, pos);
    pieces.push_back(stretch.substr(pos, end - pos));
    pos = end;
  }
  return pieces;
}

std::vector<std::int64_t> bpe_encode_text(const BpeTokenizer& tokenizer, std::string_view text) {
  std::vector<std::int64_t> ids;
  ids.reserve(text.size() / 3 + 2);
  MergeScratch scratch;

  // Where each added token next occurs at or after `from` (npos: nowhere),
  // found again only once the text before it has been passed.
  const auto& added = tokenizer.added_tokens;
  std::vector<std::size_t> next_at(added.size(), 0);
  std::vector<bool> searched(added.size(), false);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t best = added.size();
    std::size_t best_at = std::string_view::npos;
    for (std::size_t i = 0; i < added.size(); ++i) {
      if (!searched[i] || (next_at[i] != std::string_view::npos && next_at[i] < from)) {
        next_at[i] = text.find(added[i].content, from);
        searched[i] = true;
      }
      const std::size_t at = next_at[i];
      if (at == std::string_view::npos) continue;
      if (at < best_at || (at == best_at && added[i].content.size() > added[best].content.size())) {
        best = i;
        best_at = at;
      }
    }
    if (best == added.size()) {
      encode_segment(tokenizer, text.substr(from), scratch, ids);
      break;
    }
    encode_segment(tokenizer, text.substr(from, best_at - from), scratch, ids);
    ids.push_back(added[best].id);
    from = best_at + added[best].content.size();
  }
  ids.push_back(tokenizer.end_of_text_id);
  ids.push_back(tokenizer.end_of_text_id);
  return ids;
}

}  // namespace kr::speech

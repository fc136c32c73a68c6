// libraries: core speech
// The cloned voice's text handling on arbitrary bytes: the tokenizer file
// reader never crashes; encoding ends with the end-of-text id twice and its
// pieces give back the text; speech pieces hold at most 300 characters and
// word times rise within their bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utf8.hpp"
#include "speech/bpe.hpp"
#include "speech/clone_speech.hpp"
#include "speech/text_case.hpp"

namespace {

const kr::speech::BpeTokenizer& tokenizer() {
  static const kr::speech::BpeTokenizer loaded = [] {
    auto made = kr::speech::load_bpe_tokenizer(
        R"({"added_tokens": [{"id": 9, "content": "<|endoftext|>"}, {"id": 8, "content": "[laugh]"},
            {"id": 7, "content": "[la"}],
           "model": {"vocab": {"h": 1, "e": 2, "he": 3, "\u0120": 4, "\u0120he": 5, "'s": 6},
                     "merges": ["h e", "\u0120 he", "' s"]}})");
    if (!made) std::abort();
    return std::move(*made);
  }();
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = kr::speech::load_bpe_tokenizer(text);
  if (file) (void)kr::speech::bpe_encode_text(*file, text);

  const auto ids = kr::speech::bpe_encode_text(tokenizer(), text);
  if (ids.size() < 2 || ids[ids.size() - 1] != 9 || ids[ids.size() - 2] != 9) std::abort();
  std::string joined;
  for (const auto piece : kr::speech::bpe_pieces(text)) {
    if (piece.empty()) std::abort();
    joined += piece;
  }
  if (joined != text) std::abort();

  if (!kr::core::is_valid_utf8(text)) return 0;
  for (const auto& piece : kr::speech::split_speech_text(text)) {
    if (kr::speech::char_count(piece) > 300) std::abort();
  }
  double previous = 0;
  for (const auto& word : kr::speech::spread_word_timings(text, 0, 1000)) {
    if (word.text.empty() || word.start_ms < previous || word.end_ms < word.start_ms || word.end_ms > 1000)
      std::abort();
    previous = word.end_ms;
  }
  return 0;
}

// libraries: core speech
// The speech text front end on arbitrary text: sentence splitting,
// phonemizing and the lexicon reader never crash, phonemes are valid UTF-8,
// and word spans are ordered, disjoint and inside the phoneme string.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.hpp"
#include "speech/g2p.hpp"
#include "speech/numbers.hpp"
#include "speech/speech_audio.hpp"
#include "speech/text_case.hpp"

namespace {

const kr::speech::Lexicon& lexicon() {
  static const kr::speech::Lexicon lex = [] {
    auto built = kr::speech::build_lexicon(
        R"({"hello": "həlˈO", "snow": "snˈO", "man": "mˈæn", "cat": "kˈæt", "try": "tɹˈI", "the": "ðə",
            "one": "wˈʌn", "two": "tˈu", "nineteen": "nˌIntˈin", "ninety": "nˈInti", "A": "ˈA", "B": "bˈi",
            "Paris": "pˈæɹɪs", "phone": "fˈOn"})",
        R"({"world": "wˈɜɹld", "S": "ˈɛs", "X": "ˈɛks"})");
    if (!built) std::abort();
    return std::move(*built);
  }();
  return lex;
}

void check(const kr::speech::PhonemizedText& out) {
  if (!kr::core::is_valid_utf8(out.phonemes)) std::abort();
  const std::size_t length = kr::speech::char_count(out.phonemes);
  std::size_t previous_end = 0;
  for (const auto& span : out.words) {
    if (span.start < previous_end || span.end <= span.start || span.end > length) std::abort();
    previous_end = span.end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(kr::speech::phonemize(lexicon(), text));
  for (const auto& sentence : kr::speech::split_into_sentences(text)) {
    if (sentence.empty()) std::abort();
    check(kr::speech::phonemize(lexicon(), sentence));
  }
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    for (const auto& word : kr::speech::expand_number_token(text))
      if (word.empty()) std::abort();
  }
  auto built = kr::speech::build_lexicon(text, "{}");
  (void)built;
  return 0;
}

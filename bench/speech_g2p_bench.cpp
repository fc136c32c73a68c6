// Grapheme-to-phoneme on a generated pronunciation lexicon of the published
// lexicons' size and shape (two JSON objects of about 3 MB each): building
// the lexicon, phonemizing a 5,000-word script sentence by sentence, and, as
// the reference, one plain hash lookup per word of the same script.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "speech/g2p.hpp"
#include "speech/speech_audio.hpp"

namespace {

constexpr const char* kSyllables[] = {"ka", "lo", "mi", "ne", "tu", "ra", "si", "vo", "den", "par",
                                      "gri", "sto", "wel", "bak", "ther", "mun", "cho", "fle", "zan", "qui"};
constexpr const char* kSounds[] = {"kə", "lˈO", "mi", "nɛ", "tu", "ɹˌæ", "sɪ", "vO", "dɛn", "pɑɹ",
                                   "ɡɹi", "stˈɑ", "wɛl", "bæk", "ðɜɹ", "mʌn", "ʧO", "flɛ", "zæn", "kwi"};
constexpr std::size_t kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);

struct Generated {
  std::string gold;
  std::string silver;
  std::vector<std::string> gold_words;
};

// Word number `n` written with syllables, and its phonemes.
void make_word(std::uint64_t n, std::string& word, std::string& phonemes) {
  word.clear();
  phonemes.clear();
  do {
    word += kSyllables[n % kSyllableCount];
    phonemes += kSounds[n % kSyllableCount];
    n /= kSyllableCount;
  } while (n > 0);
}

// One lexicon text of about `bytes` bytes; every 20th entry is an object
// with a "DEFAULT" member, as in the published files.
std::string lexicon_text(std::uint64_t first, std::size_t bytes, std::vector<std::string>* words) {
  std::string text = "{";
  std::string word;
  std::string phonemes;
  for (std::uint64_t n = first; text.size() < bytes; n += 3) {
    make_word(n, word, phonemes);
    if (text.size() > 1) text += ", ";
    text += '"' + word + "\": ";
    if (n % 20 == 0) text += "{\"DEFAULT\": \"" + phonemes + "\", \"VBD\": \"" + phonemes + "d\"}";
    else text += '"' + phonemes + '"';
    if (words) words->push_back(word);
  }
  text += "}";
  return text;
}

const Generated& generated() {
  static const Generated g = [] {
    Generated out;
    out.gold = lexicon_text(1000, 3u << 20, &out.gold_words);
    out.silver = lexicon_text(1001, 3u << 20, nullptr);
    // The function words, letters and number words a script needs.
    out.gold.pop_back();
    out.gold += R"(, "the": "ðə", "a": "ɐ", "to": "tə", "nineteen": "nˌIntˈin", "ninety-nine": "nˈInti nˈIn",
      "ninety": "nˈInti", "three": "θɹˈi", "point": "pˈYnt", "one": "wˈʌn", "four": "fˈɔɹ", "twenty": "twˈɛnti",
      "first": "fˈɜɹst", "A": "ˈA", "B": "bˈi", "C": "sˈi"})";
    return out;
  }();
  return g;
}

const kr::speech::Lexicon& lexicon() {
  static const kr::speech::Lexicon lex = [] {
    auto built = kr::speech::build_lexicon(generated().gold, generated().silver);
    return built ? std::move(*built) : kr::speech::Lexicon{};
  }();
  return lex;
}

// A 5,000-word script: lexicon words, some capitalised at a sentence start,
// some plurals and past forms reached through the ending rules, numbers,
// acronyms, function words and punctuation.
struct Script {
  std::vector<std::string> sentences;
  std::vector<std::string> words;
};

const Script& script() {
  static const Script s = [] {
    const auto& words = generated().gold_words;
    std::string text;
    std::vector<std::string> written;
    std::uint64_t state = 12345;
    const auto next = [&state] {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      return state >> 33;
    };
    bool sentence_start = true;
    for (int k = 0; k < 5000; ++k) {
      std::string word;
      const auto pick = next() % 100;
      if (pick < 12) word = (pick % 3 == 0) ? "the" : (pick % 3 == 1) ? "a" : "to";
      else if (pick < 15) word = (pick == 12) ? "1999" : (pick == 13) ? "3.14" : "21st";
      else if (pick < 16) word = "ABC";
      else {
        word = words[next() % words.size()];
        if (pick < 22) word += "s";
        else if (pick < 25) word += "ed";
      }
      if (sentence_start && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
      sentence_start = false;
      written.push_back(word);
      if (!text.empty()) text += ' ';
      text += word;
      const auto mark = next() % 16;
      if (mark == 0) {
        text += '.';
        sentence_start = true;
      } else if (mark == 1) {
        text += ',';
      }
    }
    text += '.';
    return Script{kr::speech::split_into_sentences(text), std::move(written)};
  }();
  return s;
}

void BM_BuildLexicon(benchmark::State& state) {
  const Generated& g = generated();
  std::size_t entries = 0;
  for (auto _ : state) {
    auto built = kr::speech::build_lexicon(g.gold, g.silver);
    if (!built) state.SkipWithError(built.error().display().c_str());
    entries = built ? built->entries.size() : 0;
    benchmark::DoNotOptimize(built);
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (g.gold.size() + g.silver.size())));
}
BENCHMARK(BM_BuildLexicon)->Unit(benchmark::kMillisecond);

void BM_Phonemize5000Words(benchmark::State& state) {
  const auto& lex = lexicon();
  const Script& s = script();
  std::size_t spans = 0;
  for (auto _ : state) {
    spans = 0;
    for (const auto& sentence : s.sentences) {
      auto out = kr::speech::phonemize(lex, sentence);
      spans += out.words.size();
      benchmark::DoNotOptimize(out);
    }
  }
  state.counters["spans"] = static_cast<double>(spans);
  state.counters["sentences"] = static_cast<double>(s.sentences.size());
}
BENCHMARK(BM_Phonemize5000Words)->Unit(benchmark::kMicrosecond);

void BM_PlainLookups5000Words(benchmark::State& state) {
  const auto& lex = lexicon();
  const Script& s = script();
  for (auto _ : state) {
    std::size_t found = 0;
    for (const auto& word : s.words) found += lexicon_get(lex, word) != nullptr;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlainLookups5000Words)->Unit(benchmark::kMicrosecond);

}  // namespace

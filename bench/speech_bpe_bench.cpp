// The voice-cloning tokenizer: `bpe_encode_text` over English-like prose and
// over one sentence, and `load_bpe_tokenizer` of the whole file.
//
// The tokenizer is made here in the form of the real one: the 256 byte
// symbols, then merges that build about 10,000 words (each alone and after a
// space, "Ġ") one character at a time, some 50,000 merges in all, the size of
// GPT-2's list. The prose mixes those words with punctuation, numbers and
// words the merges do not know.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/utf8.hpp"
#include "speech/bpe.hpp"

namespace {

using namespace kr::speech;

const std::vector<std::string>& syllables() {
  static const std::vector<std::string> list = {
      "ka", "lo", "mi", "ne", "tu", "ra", "si", "vo", "den", "par", "gri", "sto", "wel", "bak",
      "ther", "mun", "an", "es", "in", "or", "ul", "ta", "ver", "com", "pro", "ing", "ed", "ly",
      "tion", "ment", "re", "de", "con", "ex", "al", "er", "ous", "ful", "ness", "ity"};
  return list;
}

std::vector<std::string> bench_words() {
  const auto& s = syllables();
  std::vector<std::string> words;
  for (std::size_t i = 0; i < s.size(); ++i) {
    for (std::size_t j = 0; j < s.size(); ++j) {
      words.push_back(s[i] + s[j]);
      for (std::size_t k = 0; k < 5; ++k) words.push_back(s[i] + s[j] + s[(i * 7 + j * 3 + k * 11) % s.size()]);
    }
  }
  return words;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string bench_tokenizer_json() {
  const auto table = gpt2_byte_table();
  std::vector<std::string> vocab(table.begin(), table.end());
  std::unordered_set<std::string> known(vocab.begin(), vocab.end());
  std::string merges;
  for (const std::string& word : bench_words()) {
    for (const std::string& form : {word, " " + word}) {
      std::vector<std::string> symbols;
      for (const char c : form) symbols.push_back(table[static_cast<unsigned char>(c)]);
      std::string prefix = symbols[0];
      for (std::size_t i = 1; i < symbols.size(); ++i) {
        const std::string merged = prefix + symbols[i];
        if (known.insert(merged).second) {
          vocab.push_back(merged);
          if (!merges.empty()) merges += ",\n";
          merges += json_string(prefix + " " + symbols[i]);
        }
        prefix = merged;
      }
    }
  }
  std::string json = R"({"version": "1.0", "added_tokens": [{"id": 50256, "content": "<|endoftext|>"}],)"
                     "\n\"model\": {\"type\": \"BPE\", \"vocab\": {";
  for (std::size_t id = 0; id < vocab.size(); ++id) {
    json += (id ? ",\n" : "") + json_string(vocab[id]) + ": " + std::to_string(id);
  }
  json += ", \"<|endoftext|>\": 50256},\n\"merges\": [" + merges + "]}}";
  return json;
}

// About `words` words of prose, the same for every run.
std::string bench_text(std::size_t words) {
  const auto vocabulary = bench_words();
  std::string text;
  std::uint64_t state = 99;
  const auto next = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  for (std::size_t w = 0; w < words; ++w) {
    const auto pick = next() % 100;
    std::string word;
    if (pick < 85) word = vocabulary[next() % vocabulary.size()];
    else if (pick < 92) word = std::to_string(next() % 5000);
    else if (pick < 96) word = "qzx" + std::to_string(next() % 10);
    else word = "caf\u00e9";
    if (w % 12 == 0 && !word.empty() && word[0] >= 'a') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    text += word;
    text += w % 12 == 11 ? ". " : (w % 5 == 4 ? ", " : " ");
    if (w % 60 == 59) text += "\n\n";
  }
  return text;
}

const BpeTokenizer& bench_tokenizer() {
  static const BpeTokenizer tokenizer = [] {
    auto loaded = load_bpe_tokenizer(bench_tokenizer_json());
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return tokenizer;
}

void BM_EncodeProse(benchmark::State& state) {
  const BpeTokenizer& tokenizer = bench_tokenizer();
  const std::string text = bench_text(static_cast<std::size_t>(state.range(0)));
  std::size_t ids = 0;
  for (auto _ : state) {
    const auto encoded = bpe_encode_text(tokenizer, text);
    ids = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["ids"] = static_cast<double>(ids);
  state.counters["merges"] = static_cast<double>(tokenizer.merge_ranks.size());
  state.counters["ids_per_s"] =
      benchmark::Counter(static_cast<double>(ids), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncodeProse)->Arg(10000)->Unit(benchmark::kMillisecond);

// One chunk as the cloned voice reads it.
void BM_EncodeSentence(benchmark::State& state) {
  const BpeTokenizer& tokenizer = bench_tokenizer();
  const std::string text = "Hi! This is how I sound reading your video's narration, with 25 words or so in it "
                           "and a number like 1984 for good measure.";
  for (auto _ : state) benchmark::DoNotOptimize(bpe_encode_text(tokenizer, text).data());
}
BENCHMARK(BM_EncodeSentence)->Unit(benchmark::kMicrosecond);

void BM_LoadTokenizer(benchmark::State& state) {
  const std::string json = bench_tokenizer_json();
  for (auto _ : state) {
    auto tokenizer = load_bpe_tokenizer(json);
    benchmark::DoNotOptimize(tokenizer->merge_ranks.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_LoadTokenizer)->Unit(benchmark::kMillisecond);

}  // namespace

// Captions of a two-hour talk: 20000 words of 250 ms, 300 ms apart, with a
// sentence end every 12 words and a longer pause every 40. Line breaking runs
// after every transcript or setting change, the page look-up once per frame,
// and the subtitle text on export over an edit with a cut every few seconds.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "engine/captions.hpp"
#include "engine/subtitles.hpp"
#include "engine/timeline.hpp"

namespace {

using namespace kr::engine;

constexpr std::size_t kWords = 20000;
constexpr std::size_t kQueries = 4096;

std::vector<CaptionWord> talk() {
  std::vector<CaptionWord> words;
  double t = 0;
  for (std::size_t i = 0; i < kWords; ++i) {
    std::string text = "word" + std::to_string(i % 97);
    if (i % 12 == 11) text += '.';
    words.push_back({text, t, t + 250});
    t += i % 40 == 39 ? 1600 : 300;
  }
  return words;
}

std::vector<kr::project::Slice> cut_every_few_seconds(double length) {
  std::vector<kr::project::Slice> slices;
  for (double source = 0; source < length; source += 5000) {
    kr::project::Slice slice;
    slice.id = std::to_string(slices.size());
    slice.sourceStartMs = source;
    slice.sourceEndMs = source + 4200;
    slices.push_back(std::move(slice));
  }
  return slices;
}

void BM_CaptionLines(benchmark::State& state) {
  const auto words = talk();
  for (auto _ : state) benchmark::DoNotOptimize(caption_lines(words, kCaptionLineChars, kNoWordLimit));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords));
}
BENCHMARK(BM_CaptionLines);

void BM_CaptionPageAt(benchmark::State& state) {
  const auto words = talk();
  const auto lines = caption_lines(words, kCaptionLineChars, kNoWordLimit);
  const CaptionAnimation animation = caption_animation_kind("word-by-word", "slide-in", "centered");
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> time(0, words.back().end_ms);
  std::vector<double> times(kQueries);
  for (double& t : times) t = time(random);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(caption_page_at(lines, times[i++ % kQueries], animation));
}
BENCHMARK(BM_CaptionPageAt);

void BM_SubtitlesSrt(benchmark::State& state) {
  const auto words = talk();
  const auto lines = caption_lines(words, kCaptionLineChars, kNoWordLimit);
  const auto slices = cut_every_few_seconds(words.back().end_ms);
  const SegmentList segments = timeline_segments(slices);
  for (auto _ : state) benchmark::DoNotOptimize(subtitles_srt(lines, segments));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords));
}
BENCHMARK(BM_SubtitlesSrt);

}  // namespace

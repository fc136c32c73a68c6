// Time mapping on a long edit: 2000 slices with cuts between them, varied
// speeds and a title card every 50 slices. Each look-up iteration asks for
// one of 4096 scattered times, so neither the branch predictor nor the cache
// sees the same path twice in a row.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "engine/timeline.hpp"
#include "project/document/slice.hpp"

namespace {

using kr::engine::SegmentList;
using kr::engine::timeline_segments;
using kr::project::Slice;

constexpr std::size_t kSlices = 2000;
constexpr std::size_t kQueries = 4096;

std::vector<Slice> long_edit() {
  std::vector<Slice> slices;
  double source = 0;
  for (std::size_t i = 0; i < kSlices; ++i) {
    Slice slice;
    slice.id = "s" + std::to_string(i);
    slice.sourceStartMs = source;
    if (i % 50 == 49) {
      slice.sourceEndMs = source;
      slice.krCard = kr::project::Card{3000, std::nullopt};
    } else {
      slice.sourceEndMs = source + 1500 + static_cast<double>(i % 7) * 250;
      slice.timeScale = i % 3 == 0 ? 0.5 : 1;
      source = slice.sourceEndMs + 400;  // a cut
    }
    slices.push_back(std::move(slice));
  }
  return slices;
}

std::vector<double> scattered_times(double end) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> time(0, end);
  std::vector<double> times(kQueries);
  for (double& t : times) t = time(random);
  return times;
}

void BM_OutputToSource(benchmark::State& state) {
  const SegmentList segments = timeline_segments(long_edit());
  const std::vector<double> times = scattered_times(segments.output_length_ms());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kr::engine::timeline_source_time(segments, times[i++ % kQueries]));
  }
}
BENCHMARK(BM_OutputToSource);

void BM_SourceToOutput(benchmark::State& state) {
  const std::vector<Slice> slices = long_edit();
  const SegmentList segments = timeline_segments(slices);
  const std::vector<double> times = scattered_times(slices.back().sourceEndMs);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kr::engine::timeline_output_time(segments, times[i++ % kQueries]));
  }
}
BENCHMARK(BM_SourceToOutput);

// What the editor does after every edit.
void BM_RebuildSegments(benchmark::State& state) {
  const std::vector<Slice> slices = long_edit();
  for (auto _ : state) benchmark::DoNotOptimize(timeline_segments(slices));
}
BENCHMARK(BM_RebuildSegments)->Unit(benchmark::kMicrosecond);

}  // namespace

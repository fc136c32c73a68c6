// The recording's waveform as a frame of the timeline reads it: the look-ups
// of one 1,600 px row (a bar every 2 px, each the loudest of its stretch of
// source time) over a minute and over an hour of recording, at the fit of
// the whole recording and at 400 px/s; the hour's look-ups should cost what
// the minute's do. Beside them, the decoder's extra work of making the peaks
// as it decodes an hour of 48 kHz stereo. Medians of five repetitions.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/timeline/waveform.hpp"
#include "audio/peak_pyramid.hpp"

namespace {

using namespace kr;

constexpr double kRowPx = 1600;
constexpr double kBarPx = 2;

app::WaveformCache recording_of(double seconds) {
  std::vector<float> finest(static_cast<std::size_t>(seconds * 48000 / 256));
  for (std::size_t i = 0; i < finest.size(); ++i) finest[i] = static_cast<float>(i % 97) / 97.0f;
  return app::waveform_of_peaks(std::move(finest), 48000);
}

// Arg 0: a minute (0) or an hour (1); arg 1: the fit (0) or 400 px/s (1).
void BM_WaveformLookupsOfARow(benchmark::State& state) {
  const app::WaveformCache cache = recording_of(state.range(0) != 0 ? 3600 : 60);
  const bool zoomed = state.range(1) != 0;
  const double ms_per_px = zoomed ? 1000.0 / 400 : cache.duration_ms / kRowPx;
  const double first_ms = zoomed ? cache.duration_ms / 2 : 0;
  for (auto _ : state) {
    float loudest = 0;
    for (double x = 0; x < kRowPx; x += kBarPx) {
      const double from = first_ms + x * ms_per_px;
      loudest = std::max(loudest, app::waveform_peak_over(cache, from, from + kBarPx * ms_per_px).value_or(0));
    }
    benchmark::DoNotOptimize(loudest);
  }
  state.SetLabel(std::string(state.range(0) != 0 ? "hour" : "minute") + (zoomed ? ", 400 px/s" : ", fit"));
}
BENCHMARK(BM_WaveformLookupsOfARow)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The builder fed an hour of stereo in the decoder's blocks (ten seconds of
// samples handed over again and again, so that memory stays small).
void BM_PeaksOfAnHourAsItDecodes(benchmark::State& state) {
  std::vector<float> block(std::size_t{48000} * 10 * 2);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i % 977) / 977.0f - 0.5f;
  for (auto _ : state) {
    audio::PeakPyramidBuilder builder(2);
    constexpr std::size_t kBlock = 4096;
    for (int round = 0; round < 360; ++round)
      for (std::size_t at = 0; at < block.size(); at += kBlock)
        builder.add(std::span<const float>(block).subspan(at, std::min(kBlock, block.size() - at)));
    benchmark::DoNotOptimize(builder.finish(48000));
  }
}
BENCHMARK(BM_PeaksOfAnHourAsItDecodes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

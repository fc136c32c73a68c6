// The voice preview's data callback: one 10 ms buffer of a 48 kHz stereo
// device (and a 44.1 kHz one) filled from 24 kHz speech, as the audio
// layer's thread asks for it. It must stay far below the buffer's length.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/narration/narration_job.hpp"

namespace {

std::shared_ptr<const std::vector<float>> speech_samples() {
  std::vector<float> samples(24000 * 60);  // a minute of speech
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(float(i) * 0.05f);
  return std::make_shared<const std::vector<float>>(std::move(samples));
}

void fill_buffers(benchmark::State& state, std::uint32_t rate, std::uint16_t channels) {
  const auto samples = speech_samples();
  kr::library::PreviewPlayback playback = kr::library::preview_playback(samples, rate, channels);
  std::vector<float> buffer(std::size_t(rate / 100) * channels);
  for (auto _ : state) {
    if (playback.done->load()) playback.position = 0;
    kr::library::fill_preview_buffer(playback, std::span(buffer));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(buffer.size() / channels));
}

void BM_PreviewFill48kStereo(benchmark::State& state) { fill_buffers(state, 48000, 2); }
void BM_PreviewFill44kStereo(benchmark::State& state) { fill_buffers(state, 44100, 2); }
void BM_PreviewFill48kSurround(benchmark::State& state) { fill_buffers(state, 48000, 6); }

BENCHMARK(BM_PreviewFill48kStereo);
BENCHMARK(BM_PreviewFill44kStereo);
BENCHMARK(BM_PreviewFill48kSurround);

}  // namespace

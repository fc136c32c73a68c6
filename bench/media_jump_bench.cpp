// Where a preview's jump to a time not shown before spends its time, on a
// 10 s 1080p60 recording (the recorder's fMP4 HLS form, a key frame every
// 2 s): a reader's open plus its first frame at a segment's key frame and
// one second after it (60 frames decoded and dropped before the one shown),
// from a freshly started ffmpeg and from a standby decoder that has loaded,
// with ffmpeg's own decoder set-up and tuned for a first frame soon
// (`ReaderOptions::quick_start`), and with the decoder's planar YUV. The
// differences give ffmpeg's start, the decoding from the key frame, the
// conversion to RGBA, and the opening with the first frame.
//
// Run with --benchmark_repetitions=5 for medians of five.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <benchmark/benchmark.h>

#include "fixtures/recording_folder.hpp"
#include "media/probe.hpp"
#include "media/reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;

constexpr double kFps = 60;

const fs::path& recording() {
  static const fs::path playlist = [] {
    test::RecordingSpec spec{.session_ms = {10000}, .width = 1920, .height = 1080, .fps = kFps,
                             .microphone = false, .input_events = false};
    auto folder = test::shared_recording_folder(spec);
    if (!folder) {
      std::fprintf(stderr, "making the recording failed: %s\n", folder.error().text().c_str());
      std::exit(1);
    }
    return *folder / test::display_playlist_name(0);
  }();
  return playlist;
}

const media::MediaInfo& probe() {
  static const media::MediaInfo info = [] {
    auto probed = media::probe_media(recording());
    if (!probed) std::exit(1);
    return *probed;
  }();
  return info;
}

void prepare(const benchmark::State&) { probe(); }

// The segments' starts visited in turn, so that no jump lands where the one
// before it did.
constexpr double kSegmentStarts[] = {4000, 8000, 2000, 6000};

// The options of a preview's reader for the frame `offset_ms` after the
// key frame of jump `iteration`: half a frame before it, as a source asks.
media::ReaderOptions jump_options(std::int64_t iteration, double offset_ms, bool quick, bool yuv420p = false) {
  const double t = kSegmentStarts[iteration % 4] + offset_ms;
  return {.fps = kFps, .max_width = 960, .start_ms = t - 500.0 / kFps, .read_ahead = 2, .quick_start = quick,
          .yuv420p = yuv420p};
}

void first_frame(benchmark::State& state, media::VideoReader& reader) {
  auto frame = reader.next_frame();
  if (!frame || !*frame) state.SkipWithError("no first frame");
  else benchmark::DoNotOptimize((*frame)->data.get());
}

// Args: the frame's offset from the key frame (ms), quick start (0 or 1),
// and the decoder's planar YUV instead of RGBA (0 or 1: no conversion in
// ffmpeg, the scaling alone).
void BM_JumpFreshDecoder(benchmark::State& state) {
  std::int64_t iteration = 0;
  for (auto _ : state) {
    auto reader = media::VideoReader::open(recording(), jump_options(iteration++, double(state.range(0)),
                                                                     state.range(1) != 0, state.range(2) != 0),
                                           probe());
    if (!reader) return state.SkipWithError(reader.error().display().c_str());
    first_frame(state, *reader);
    state.PauseTiming();
    { const media::VideoReader gone = std::move(*reader); }  // the decoder's end is not part of the jump
    state.ResumeTiming();
  }
}

// Args: the frame's offset from the key frame (ms). The standby has half a
// second to load before the jump.
void BM_JumpStandbyDecoder(benchmark::State& state) {
  std::int64_t iteration = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<media::StandbyDecoder> standby = media::StandbyDecoder::start(media::InputOrigin::Foreign,
                                                                                960 * 540 * 4).value();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.ResumeTiming();
    auto reader = media::VideoReader::open(recording(), jump_options(iteration++, double(state.range(0)), true),
                                           probe(), standby);
    if (!reader || standby) return state.SkipWithError("the standby was not taken");
    first_frame(state, *reader);
    state.PauseTiming();
    { const media::VideoReader gone = std::move(*reader); }
    state.ResumeTiming();
  }
}

BENCHMARK(BM_JumpFreshDecoder)->Setup(prepare)->Args({0, 0, 0})->Args({1000, 0, 0})->Args({0, 1, 0})
    ->Args({1000, 1, 0})->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_JumpStandbyDecoder)->Setup(prepare)->Arg(0)->Arg(1000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

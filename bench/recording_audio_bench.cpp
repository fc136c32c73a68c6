// The audio capture hot paths: what a capture callback does with every
// buffer (conversion, channel selection, queueing the chunk), and the audio
// writer's throughput from queued chunks to the encoder's input.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "recording/audio_alignment.hpp"
#include "recording/audio_chunks.hpp"
#include "recording/audio_writer.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/recording_config.hpp"

namespace {

using kr::platform::SampleFormat;
using namespace kr::recording;

// 10 ms of a 48 kHz device, as the sound server hands it over.
std::vector<std::byte> device_buffer(SampleFormat format, std::uint16_t channels) {
  std::vector<std::byte> bytes(480 * channels * kr::platform::sample_bytes(format));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 7);
  return bytes;
}

void BM_ChunkSamples(benchmark::State& state, SampleFormat format, std::uint16_t channels) {
  const auto bytes = device_buffer(format, channels);
  std::vector<float> out;
  for (auto _ : state) {
    kr::recording::chunk_samples(bytes, format, channels, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 480);
  state.SetLabel("frames");
}
BENCHMARK_CAPTURE(BM_ChunkSamples, i16_mono, SampleFormat::Signed16, 1);
BENCHMARK_CAPTURE(BM_ChunkSamples, f32_stereo, SampleFormat::Float32, 2);
BENCHMARK_CAPTURE(BM_ChunkSamples, i16_six_channels, SampleFormat::Signed16, 6);

// A whole callback: a new chunk converted, timed and queued for a writer
// that drops it (no session is open).
void BM_CallbackToWriter(benchmark::State& state) {
  auto writer = spawn_audio_writer(48000, 2, RecorderLog(), "MicrophoneRecorder");
  const auto bytes = device_buffer(SampleFormat::Signed16, 2);
  for (auto _ : state) {
    const auto now = std::chrono::steady_clock::now();
    std::vector<float> samples;
    chunk_samples(bytes, SampleFormat::Signed16, 2, samples);
    push_audio_samples(writer->commands(), std::move(samples), chunk_time_ms(now, now, 960, 2, 48000));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("buffers");
}
BENCHMARK(BM_CallbackToWriter);

// The writer's placement and byte building per 10 ms chunk.
void BM_PlaceAndEncodeBytes(benchmark::State& state) {
  AudioSessionLine line(48000, 2);
  line.begin(0);
  const std::vector<float> chunk(960, 0.25f);
  std::vector<std::byte> bytes;
  double time = 0;
  for (auto _ : state) {
    const ChunkPlacement placement = line.place(chunk.size(), time);
    bytes.clear();
    bytes.resize(placement.silence_frames * 2 * sizeof(float));
    append_f32le(std::span<const float>(chunk).subspan(placement.skipped_samples), bytes);
    benchmark::DoNotOptimize(bytes.data());
    time += 10;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("chunks");
}
BENCHMARK(BM_PlaceAndEncodeBytes);

// Ten seconds of 48 kHz stereo in 10 ms chunks through one session, into an
// "encoder" that only reads its input: the writer's own cost per second of
// sound.
void BM_WriterSession(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("kr-audio-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto program = folder / "ffmpeg";
  {
    std::ofstream script(program);
    script << "#!/bin/sh\nexec /bin/cat > /dev/null\n";
  }
  ::chmod(program.c_str(), 0755);
  ::setenv("KR_FFMPEG", program.c_str(), 1);
  reset_recording_tools_for_testing();
  auto writer = spawn_audio_writer(48000, 2, RecorderLog(), "MicrophoneRecorder");
  const std::vector<float> chunk(960, 0.25f);
  for (auto _ : state) {
    const double start = start_audio_session(writer->commands(), folder / "channel-2-microphone-0.m4a").value_or(0);
    align_audio_session(writer->commands(), start);
    for (int i = 0; i < 1000; ++i) push_audio_samples(writer->commands(), chunk, start + 10.0 * i);
    (void)end_audio_session(writer->commands(), start);
  }
  state.SetItemsProcessed(state.iterations() * 10);
  state.SetLabel("seconds of sound");
  stop_audio_writer(*writer);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriterSession)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

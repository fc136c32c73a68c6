// Encode throughput of the export's video writer at 1080p30 H.264, fed one
// constant frame, beside a plain ffmpeg that encodes the same raw frames
// from a file with the same arguments. The writer should reach at least 90%
// of the plain encoder: the pipe and our side of it must not be the limit.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <filesystem>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>

#include "media/ffmpeg.hpp"
#include "media/writer.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::media;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kFrames = 90;

WriterSettings settings() {
  return {.fps = 30, .quality = 0.75, .width = kWidth, .height = kHeight, .codec = VideoCodec::H264};
}

// A frame with some structure (gradients and bars), the same every time.
const std::vector<std::byte>& constant_frame() {
  static const std::vector<std::byte> frame = [] {
    std::vector<std::byte> f(std::size_t{kWidth} * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        std::byte* p = &f[(std::size_t{y} * kWidth + x) * 4];
        p[0] = std::byte(x * 255 / kWidth);
        p[1] = std::byte(y * 255 / kHeight);
        p[2] = std::byte((x / 120) % 2 ? 200 : 40);
        p[3] = std::byte{255};
      }
    }
    return f;
  }();
  return frame;
}

// Kept for the whole run (never destroyed), so the clean-up at exit can use it.
const fs::path& work_folder() {
  static const fs::path* folder = [] {
    auto* f = new fs::path(fs::temp_directory_path() / ("kr_media_writer_bench_" + std::to_string(::getpid())));
    fs::create_directories(*f);
    return f;
  }();
  return *folder;
}

// The same raw frames in a file, for the plain encoder.
const fs::path& raw_file() {
  static const fs::path path = [] {
    fs::path p = work_folder() / "frames.rgba";
    std::ofstream out(p, std::ios::binary);
    const auto& frame = constant_frame();
    for (int i = 0; i < kFrames; ++i) out.write(reinterpret_cast<const char*>(frame.data()), frame.size());
    return p;
  }();
  return path;
}

using Clock = std::chrono::steady_clock;

// One encode through the writer: frames pushed one after another.
kr::Result<double, std::string> encode_with_writer(const fs::path& out) {
  const auto& frame = constant_frame();
  const auto start = Clock::now();
  auto writer = video_writer_spawn(out, settings());
  if (!writer) return kr::fail(writer.error().display());
  for (int i = 0; i < kFrames; ++i) {
    if (auto pushed = video_writer_push_frame(*writer, frame); !pushed) return kr::fail(pushed.error().display());
  }
  if (auto finished = video_writer_finish(std::move(*writer)); !finished) return kr::fail(finished.error().display());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One encode by a plain ffmpeg with the writer's own arguments, reading the
// frames from a file instead of its standard input; with `queued` false
// also without the writer's input queue (ffmpeg then reads its one input
// on its main thread).
kr::Result<double, std::string> encode_from_file(const fs::path& out, bool queued) {
  auto base = ffmpeg_base_command();
  if (!base) return kr::fail(base.error().display());
  kr::platform::Command command = *base;
  std::vector<std::string> args = writer_arguments(settings(), choose_encoders(VideoCodec::H264), std::nullopt, out);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!queued && args[i] == "-thread_queue_size") {
      ++i;
      continue;
    }
    command.arg(args[i] == "pipe:0" ? raw_file().string() : args[i]);
  }
  const auto start = Clock::now();
  auto run = kr::platform::run_to_completion(command);
  if (!run) return kr::fail(run.error().message());
  if (!run->status.success()) return kr::fail(run->stderr_bytes);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration runs both encodes back to back, so that the load of the
// machine weighs on both alike. The iteration time is the writer's.
void BM_WriterBesidePlainFfmpeg(benchmark::State& state) {
  raw_file();  // written before the first timing
  double writer_seconds = 0, plain_seconds = 0, unqueued_seconds = 0;
  for (auto _ : state) {
    auto writer = encode_with_writer(work_folder() / "writer.mp4");
    auto plain = encode_from_file(work_folder() / "plain.mp4", true);
    auto unqueued = encode_from_file(work_folder() / "unqueued.mp4", false);
    for (const auto* run : {&writer, &plain, &unqueued}) {
      if (!*run) {
        state.SkipWithError(run->error().c_str());
        return;
      }
    }
    state.SetIterationTime(*writer);
    writer_seconds += *writer;
    plain_seconds += *plain;
    unqueued_seconds += *unqueued;
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["writer_fps"] = frames / writer_seconds;
  state.counters["plain_fps"] = frames / plain_seconds;
  state.counters["plain_unqueued_fps"] = frames / unqueued_seconds;
  // The writer's throughput as a share of the plain encoder's.
  state.counters["writer_share"] = plain_seconds / writer_seconds;
}

BENCHMARK(BM_WriterBesidePlainFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Removes the frames file and the outputs at exit.
struct CleanUp {
  ~CleanUp() {
    std::error_code ec;
    fs::remove_all(work_folder(), ec);
  }
} clean_up;

}  // namespace

// The agent host's motion measurement of a 10-minute 1080p recording against
// ffmpeg alone with the same arguments writing into /dev/null: reading the
// grey frames through the pipe and comparing them must stay small beside
// ffmpeg's decoding.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/agent/host_video.hpp"
#include "bench_rounds.hpp"
#include "media/ffmpeg.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 600;

// A 10-minute 1080p recording as the program keeps it: fMP4 segments of 2 s
// behind a playlist, ffmpeg's moving test picture at 30 frames a second.
// Made once, removed at exit.
fs::path g_folder;

const fs::path& recording() {
  static const fs::path playlist = [] {
    g_folder = fs::temp_directory_path() / ("kr_agent_host_bench_" + std::to_string(::getpid()));
    fs::create_directories(g_folder);
    const fs::path path = g_folder / "screen.m3u8";
    kr::platform::Command command = kr::media::ffmpeg_command_for("/usr/bin/ffmpeg");
    command.args_from({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", std::to_string(kSeconds).c_str(),
                       "-c:v", "libx264", "-preset", "ultrafast", "-crf", "30", "-pix_fmt", "yuv420p", "-g", "60",
                       "-f", "hls", "-hls_segment_type", "fmp4", "-hls_time", "2", "-hls_playlist_type", "vod"});
    command.arg(path.string());
    auto out = kr::platform::run_to_completion(command);
    if (!out || !out->status.success()) {
      std::fprintf(stderr, "making the recording failed\n");
      std::exit(1);
    }
    std::atexit([] { fs::remove_all(g_folder); });
    return path;
  }();
  return playlist;
}

bool ffmpeg_alone(const fs::path& video) {
  auto command = kr::media::ffmpeg_base_command();
  if (!command) return false;
  const auto [width, height] = kr::app::motion_frame_size(1920, 1080);
  for (std::string& argument : kr::app::motion_frame_arguments(video, height)) command->arg(std::move(argument));
  command->stdout_mode = kr::platform::Stdio::Null;
  auto child = kr::platform::Process::spawn(*command);
  return child && child->wait();
}

void BM_MotionOfTenMinutesAgainstFfmpegAlone(benchmark::State& state) {
  const fs::path& video = recording();
  kr::bench::RoundTimes times;
  std::size_t sections = 0;
  for (auto _ : state) {
    times = kr::bench::alternating_rounds(
        5,
        [&] {
          auto measured = kr::app::measure_motion(video, 1920, 1080, nullptr);
          if (measured) sections = measured->size();
        },
        [&] { ffmpeg_alone(video); });
  }
  if (sections == 0) return state.SkipWithError("the motion measurement failed");
  state.counters["host_ms"] = kr::bench::median(times.ours) * 1000;
  state.counters["ffmpeg_ms"] = kr::bench::median(times.direct) * 1000;
  state.counters["ratio"] = kr::bench::median(times.ratios);
  state.counters["sections"] = double(sections);
}
BENCHMARK(BM_MotionOfTenMinutesAgainstFfmpegAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

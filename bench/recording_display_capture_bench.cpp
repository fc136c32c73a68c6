// The display recorder's grabber child against a plain ffmpeg with the same
// arguments: 10 s of busy 1080p60 pictures (testsrc2 in place of the screen)
// through the recorder's exact output options (libx264 at the reference
// bitrate into the HLS channel). The child runs as the recorder runs it
// (commands on a pipe, every error line copied into the recorder log, its end
// seen by polling as the recorder status does); the peer is ffmpeg run to
// completion. Each is run twice, in the order child, peer, peer, child, so a
// change in the machine's load falls on both alike.
//
// Counters: child_rt and peer_rt, the real-time factors (10 s over the wall
// time), and child_vs_peer, their ratio (1 = no cost of our own).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "recording/display_recorder.hpp"
#include "recording/ffmpeg_tools.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kr::recording;

constexpr double kSeconds = 10;

std::vector<std::string> capture_args(std::uint64_t session) {
  const DisplayCaptureSettings settings{":0", {0, 0, 1920, 1080, 0, 0}, 1920, 1080, 60, 0.85};
  std::vector<std::string> args = {"-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60:duration=10"};
  for (std::string& a : display_output_args(settings, "libx264", session)) args.push_back(std::move(a));
  return args;
}

double run_child(const fs::path& folder, const RecorderLog& log, benchmark::State& state) {
  const auto start = Clock::now();
  auto child = spawn_ffmpeg(capture_args(0), folder, log, std::string(kDisplayRecorderSource), {.takes_commands = true});
  if (!child) {
    state.SkipWithError(child.error().display().c_str());
    return 0;
  }
  while (true) {
    auto status = child->try_wait();
    if (!status || *status) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  auto ended = quit_ffmpeg(std::move(*child));
  if (!ended) state.SkipWithError(ended.error().display().c_str());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double run_peer(const fs::path& folder, benchmark::State& state) {
  auto command = ffmpeg_command();
  if (!command) {
    state.SkipWithError(command.error().display().c_str());
    return 0;
  }
  command->arg("-nostdin");
  for (std::string& a : capture_args(1)) command->arg(std::move(a));
  command->working_dir = folder;
  const auto start = Clock::now();
  auto out = kr::platform::run_to_completion(std::move(*command));
  if (!out || !out->status.success()) state.SkipWithError("the plain ffmpeg failed");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DisplayGrabberChildVsPlainFfmpeg(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "kr_display_capture_bench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  auto log = open_recorder_log(folder);
  if (!log) {
    state.SkipWithError("cannot open the recorder log");
    return;
  }
  double child = 0;
  double peer = 0;
  for (auto _ : state) {
    child += run_child(folder, *log, state);
    peer += run_peer(folder, state);
    peer += run_peer(folder, state);
    child += run_child(folder, *log, state);
  }
  const double child_rt = 2 * kSeconds / child;
  const double peer_rt = 2 * kSeconds / peer;
  state.counters["child_rt"] = child_rt;
  state.counters["peer_rt"] = peer_rt;
  state.counters["child_vs_peer"] = child_rt / peer_rt;
  fs::remove_all(folder);
}
BENCHMARK(BM_DisplayGrabberChildVsPlainFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

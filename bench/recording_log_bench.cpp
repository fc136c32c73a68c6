// The recorder log's hot path: every line ffmpeg prints on its error stream
// becomes one flushed line of `ravazavizire.log`. Measured: single lines
// written from one thread and from eight at once, and a child's error stream
// of 16 MiB drained with and without a line sink (the sink must not slow the
// draining enough for a chatty child to stall).

#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/log.hpp"
#include "platform/process.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/recorder_log.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::recording;

// A typical ffmpeg warning, about 90 bytes.
const std::string kLine = "[hls @ 0x55d0c0a1b2c0] Opening 'channel-1-display-0-0042.m4s' for writing, frame=2520";

struct LogFolder {
  fs::path path = fs::temp_directory_path() / ("kr_recording_log_bench_" + std::to_string(::getpid()));
  LogFolder() { fs::create_directories(path); }
  ~LogFolder() { fs::remove_all(path); }
};

void BM_WriteLogLine(benchmark::State& state) {
  LogFolder folder;
  auto log = open_recorder_log(folder.path);
  if (!log) {
    state.SkipWithError("cannot open the log");
    return;
  }
  for (auto _ : state) write_log_line(*log, "warning", "DisplayRecorder", kLine);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLine.size() + 50));
}
BENCHMARK(BM_WriteLogLine);

void BM_WriteLogLineEightThreads(benchmark::State& state) {
  static LogFolder folder;
  static RecorderLog log = *open_recorder_log(folder.path);
  for (auto _ : state) write_log_line(log, "warning", "DisplayRecorder", kLine);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteLogLineEightThreads)->Threads(8)->UseRealTime();

// A child writing 16 MiB of 90-byte lines to its error stream.
void drain_child(benchmark::State& state, bool with_sink) {
  LogFolder folder;
  auto log = open_recorder_log(folder.path);
  kr::core::logger("kr_recording::log")->set_level(spdlog::level::off);  // the file only
  constexpr std::int64_t kBytes = 16 << 20;
  for (auto _ : state) {
    kr::platform::Command command("/bin/sh");
    command.args_from({"-c", "yes \"" + kLine + "\" | head -c 16777216 >&2"});
    command.stderr_mode = kr::platform::Stdio::Pipe;
    if (with_sink) command.stderr_line_sink = ffmpeg_stderr_sink("DisplayRecorder", *log);
    auto child = kr::platform::Process::spawn(command);
    (void)child->wait();
    child->finish_stderr();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
void BM_DrainErrorStreamTailOnly(benchmark::State& state) { drain_child(state, false); }
void BM_DrainErrorStreamIntoTheLog(benchmark::State& state) { drain_child(state, true); }
BENCHMARK(BM_DrainErrorStreamTailOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrainErrorStreamIntoTheLog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

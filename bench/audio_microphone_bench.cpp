// Microphone latency: a step written into the pipe source until a running
// take's level passes 0.5, beside parecord reading the same step in the same
// run (the sound server's own client, as the yardstick). The manual time is
// the take's latency; "parecord_ms" and "ratio" are the yardstick's and the
// quotient, each a median over the repetitions.
//
// Needs the test services' sound server and pipe source:
//   tests/services/services.sh start /tmp/kr-bench-services
//   env $(cat /tmp/kr-bench-services/env) build/bench/kr_audio_microphone_bench
// And the per-buffer work of a take, with nothing but the callback.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <span>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/process.hpp"
#include "audio/microphone.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kr::audio::MicrophoneInfo;

// parecord on the pipe source; a thread notes when the first loud sample
// after `arm` arrives.
class Parecord {
 public:
  Parecord() {
    kr::platform::Command command("/usr/bin/parecord");
    command.args = {"--raw", "--device=kr_pipe", "--format=s16le", "--rate=48000", "--channels=1",
                    "--latency-msec=10"};
    command.stdout_mode = kr::platform::Stdio::Pipe;
    auto spawned = kr::platform::Process::spawn(command);
    if (!spawned) return;
    process_.emplace(std::move(*spawned));
    reader_ = std::thread([this] { read(); });
  }
  ~Parecord() {
    if (!process_) return;
    process_->kill();
    reader_.join();
    (void)process_->wait();
  }
  bool running() const { return process_.has_value(); }
  void arm() { loud_at_ns_ = 0, armed_ = true; }
  std::optional<Clock::time_point> loud_at() const {
    const auto ns = loud_at_ns_.load();
    if (ns == 0) return std::nullopt;
    return Clock::time_point(std::chrono::nanoseconds(ns));
  }

 private:
  void read() {
    std::int16_t buffer[480];
    for (;;) {
      auto got = process_->read_stdout(std::as_writable_bytes(std::span(buffer)));
      if (!got || *got == 0) return;
      const auto now = Clock::now();
      if (!armed_) continue;
      for (std::size_t i = 0; i < *got / 2; ++i)
        if (buffer[i] > 16384) {
          loud_at_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
          armed_ = false;
          break;
        }
    }
  }
  std::optional<kr::platform::Process> process_;
  std::thread reader_;
  std::atomic<bool> armed_{false};
  std::atomic<std::int64_t> loud_at_ns_{0};
};

bool write_fifo(const char* fifo, std::int16_t value, std::size_t samples) {
  std::vector<std::int16_t> data(samples, value);
  const int fd = ::open(fifo, O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data.data(), data.size() * 2) == static_cast<ssize_t>(data.size() * 2);
  ::close(fd);
  return ok;
}

void BM_TakeStepLatency(benchmark::State& state) {
  const char* fifo = std::getenv("KR_TEST_PULSE_PIPE");
  if (fifo == nullptr) return state.SkipWithError("KR_TEST_PULSE_PIPE is not set: start the test services");
  Parecord parecord;
  if (!parecord.running()) return state.SkipWithError("parecord did not start");
  auto take = kr::audio::open_microphone(MicrophoneInfo{"kr_pipe", "Pipe", false}, 0, "Pipe");
  if (!take) return state.SkipWithError(take.error().text().c_str());
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    // Silence until the level has settled, then a 100 ms step at 0.9.
    write_fifo(fifo, 0, 4800);
    const auto settle = Clock::now() + 2s;
    while ((take->level->load() > 0.05f || Clock::now() < settle - 1700ms) && Clock::now() < settle)
      std::this_thread::sleep_for(1ms);
    parecord.arm();
    const auto written = Clock::now();
    if (!write_fifo(fifo, 29491, 4800)) return state.SkipWithError("could not write the pipe");
    const auto limit = written + 2s;
    while (take->level->load() <= 0.5f && Clock::now() < limit) std::this_thread::yield();
    const auto ours_at = Clock::now();
    while (!parecord.loud_at() && Clock::now() < limit) std::this_thread::sleep_for(100us);
    if (!parecord.loud_at()) return state.SkipWithError("parecord saw no step");
    const double our_s = std::chrono::duration<double>(ours_at - written).count();
    const double their_s = std::chrono::duration<double>(*parecord.loud_at() - written).count();
    state.SetIterationTime(our_s);
    ours.push_back(our_s);
    theirs.push_back(their_s);
    std::this_thread::sleep_for(150ms);  // let the step pass
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  if (!theirs.empty()) {
    state.counters["take_ms"] = ours[ours.size() / 2] * 1000;
    state.counters["parecord_ms"] = theirs[theirs.size() / 2] * 1000;
    state.counters["ratio"] = ours[ours.size() / 2] / theirs[theirs.size() / 2];
  }
}
BENCHMARK(BM_TakeStepLatency)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One 10 ms buffer of stereo 16-bit frames at 48 kHz through the take's
// callback work.
void BM_TakeBuffer(benchmark::State& state) {
  std::vector<std::int16_t> buffer(480 * 2);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::int16_t>((i * 97) % 20000 - 10000);
  kr::audio::TakeCaptureCell cell;
  kr::audio::InputLevel level;
  for (auto _ : state) {
    if (cell.capture.samples.size() > 48000 * 50) cell.capture = kr::audio::new_take_capture(48000);
    kr::audio::capture_take_samples(buffer, 2, cell, level);
  }
  state.SetItemsProcessed(state.iterations() * 480);
}
BENCHMARK(BM_TakeBuffer);

}  // namespace

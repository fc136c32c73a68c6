// The transcription job against whisper-cli from the same whisper.cpp build:
// one package with 30 seconds of recorded voice-over, transcribed by
// `transcribe_package` (decoding, loading, the run, the saved transcript)
// and by whisper-cli on the very same 16 kHz samples, model, thread count
// and options ("-ng -nfa -bs 1 -bo 1 -ml 1 -sow -l en -ojf": the job loads
// the model without a GPU and without flash attention), in five alternating
// rounds. The counters are the medians in seconds and "ratio", the job's
// median over the peer's.
//
// Both use `transcription_thread_count()` threads, or KR_BENCH_THREADS when
// set: on a machine crowded by other work, threads that wait on each other
// crawl, and one thread gives the steadier comparison.
//
// The model has random weights in the layout of the smallest published
// size (width 384, four layers; tests/fixtures/make_whisper_model.py).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/json/json.hpp"
#include "media/audio.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "speech/testing/whisper_peer.hpp"
#include "speech/transcribe.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr;
using namespace kr::speech;

constexpr int kRounds = 5;

struct BenchPackage {
  fs::path work;
  fs::path package;
  fs::path wav;  // the voice-over's 16 kHz samples for whisper-cli
  ~BenchPackage() {
    std::error_code error;
    if (!work.empty()) fs::remove_all(work, error);
  }
};

bool make_package(BenchPackage& bench) {
  bench.work = fs::temp_directory_path() / ("kr-transcribe-bench-" + std::to_string(::getpid()));
  bench.package = bench.work / "Bench.kestrova";
  fs::create_directories(bench.work);
  fs::copy(fs::path(KR_SOURCE_DIR) / "tests/fixtures/project/Demo.kestrova", bench.package,
           fs::copy_options::recursive);
  auto package = project::read_package_files(bench.package);
  if (!package) return false;
  package->project.scenes.resize(1);
  project::VoiceOver take;
  take.id = "take";
  take.fileName = "take.wav";
  take.voiceoverDurationMs = 30000;
  take.source = core::Json{{"type", "microphone"}};
  package->project.scenes[0].voiceOvers = {take};
  if (!project::save_package(*package)) return false;
  fs::create_directories(bench.package / "voiceovers");
  const fs::path audio = bench.package / "voiceovers/take.wav";
  const std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=300:d=30' -f lavfi -i 'anoisesrc=d=30:a=0.05' "
      "-filter_complex amix=inputs=2 -ac 1 -ar 44100 '" + audio.string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  const auto decoded = media::decode_audio(audio, 16000, 1, std::nullopt);
  if (!decoded) return false;
  bench.wav = bench.work / "take-16k.wav";
  kr::speech::testing::write_float_wav(bench.wav, *decoded->samples);
  return true;
}

int bench_threads() {
  const char* text = std::getenv("KR_BENCH_THREADS");
  const int threads = text != nullptr ? std::atoi(text) : 0;
  return threads > 0 ? threads : transcription_thread_count();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_TranscriptionJobAgainstWhisperCli(benchmark::State& state) {
  BenchPackage bench;
  if (!make_package(bench)) {
    state.SkipWithError("could not make the benchmark package");
    return;
  }
  const fs::path model = KR_WHISPER_BENCH_MODEL;
  TranscriptionSettings settings;
  settings.ensure_model = [&](WhisperModelSize, const std::atomic<bool>&, const DownloadProgressFn&) {
    return Result<fs::path>(model);
  };
  settings.threads = bench_threads();
  TranscriptionOptions options;
  options.language = "en";
  const std::string cli = kr::speech::testing::whisper_cli_command(KR_WHISPER_CLI, model, bench.wav,
                                                                   bench.work / "cli", "en", settings.threads);
  std::atomic<bool> cancel{false};
  for (auto _ : state) {
    std::vector<double> job;
    std::vector<double> peer;
    for (int round = 0; round < kRounds; ++round) {
      auto start = std::chrono::steady_clock::now();
      const auto written = transcribe_package(bench.package, options, cancel, {}, settings);
      job.push_back(seconds_since(start));
      if (!written) {
        state.SkipWithError(written.error().text().c_str());
        return;
      }
      start = std::chrono::steady_clock::now();
      if (std::system(cli.c_str()) != 0) {
        state.SkipWithError("whisper-cli failed");
        return;
      }
      peer.push_back(seconds_since(start));
    }
    state.counters["job_s"] = median(job);
    state.counters["whisper_cli_s"] = median(peer);
    state.counters["ratio"] = median(job) / median(peer);
    state.counters["threads"] = settings.threads;
  }
}
BENCHMARK(BM_TranscriptionJobAgainstWhisperCli)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// The local speech engine against the bare runtime: `kokoro_synthesize` of
// 30 sentences, and the very same model runs (ids, style rows, speed, thread
// count) made directly through ONNX Runtime's C API. The "rtf" counter is
// the real-time factor (seconds of work per second of speech); "ratio" is
// the engine's time over the direct runs' time, the median of eleven
// alternating rounds.
//
// The model is the heavy stand-in (tests/fixtures/make_tts_model.py: an
// embedding, four 1024-wide MatMul layers per token and resampling). When the
// real Kokoro files are at hand (KR_KOKORO_DIR, or an installed model in the
// speech models folder), the same pair runs over them too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_rounds.hpp"
#include "core/utf8.hpp"
#include "speech/kokoro.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::speech;

constexpr float kSpeed = 1.1f;
constexpr const char* kVoiceId = "af_heart";

// 30 sentences of 10 to 17 words drawn from the lexicon's plain lower-case
// words, the same for every run.
std::string bench_text(const Lexicon& lexicon) {
  std::vector<std::string> words;
  for (const auto& [word, phonemes] : lexicon.entries) {
    if (word.size() >= 3 && word.size() <= 10 &&
        std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  std::string text;
  std::uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  for (int s = 0; s < 30; ++s) {
    const std::size_t count = 10 + next() % 8;
    for (std::size_t w = 0; w < count; ++w) {
      std::string word = words[next() % words.size()];
      if (w == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      text += word;
      text += w + 1 == count ? ". " : (w % 6 == 5 ? ", " : " ");
    }
  }
  return text;
}

// The model runs `kokoro_synthesize` makes for `text`.
struct Run {
  std::vector<std::int64_t> ids;
  std::vector<float> style;
};

std::vector<Run> runs_of(const KokoroEngine& engine, const std::string& text, const VoiceStyle& style) {
  std::vector<Run> runs;
  for (const auto& sentence : split_into_sentences(text)) {
    for (const auto& piece : split_long_phonemes(phonemize(engine.lexicon, sentence))) {
      if (piece.phonemes.empty()) continue;
      Run run;
      run.ids.push_back(0);
      for (std::size_t i = 0; i < piece.phonemes.size();) {
        const auto found = engine.vocabulary.find(kr::core::next_code_point(piece.phonemes, i));
        if (found != engine.vocabulary.end()) run.ids.push_back(found->second);
      }
      run.ids.push_back(0);
      const auto row = style.row_for(run.ids.size() - 2);
      run.style.assign(row.begin(), row.end());
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

int engine_threads() {
  const unsigned reported = std::thread::hardware_concurrency();
  return reported == 0 ? 4 : static_cast<int>(std::min(reported, 8u));
}

void check(const OrtApi* api, OrtStatus* status, benchmark::State& state) {
  if (!status) return;
  state.SkipWithError(api->GetErrorMessage(status));
  api->ReleaseStatus(status);
}

// A session of the folder's model made directly through the C API, with the
// options the engine uses.
OrtSession* direct_session(const OrtApi* api, OrtEnv* env, const fs::path& folder, benchmark::State& state) {
  OrtSessionOptions* options = nullptr;
  check(api, api->CreateSessionOptions(&options), state);
  check(api, api->SessionOptionsSetEpSelectionPolicy(options, OrtExecutionProviderDevicePolicy_MAX_EFFICIENCY), state);
  check(api, api->SetIntraOpNumThreads(options, engine_threads()), state);
  OrtSession* session = nullptr;
  check(api, api->CreateSession(env, (folder / "model.onnx").c_str(), options, &session), state);
  api->ReleaseSessionOptions(options);
  return session;
}

// The direct runs: the same model runs through the bare C API, on a session
// made with the engine's options.
class DirectRuns {
 public:
  DirectRuns(const KokoroEngine& engine, const fs::path& folder, const std::string& text, benchmark::State& state)
      : state_(state) {
    auto style = read_voice_style(folder / "voices" / (std::string(kVoiceId) + ".bin"));
    auto environment = shared_onnx_environment();
    if (!style || !environment) {
      state.SkipWithError("no voice style or runtime");
      return;
    }
    runs_ = runs_of(engine, text, *style);
    environment_ = *environment;
    api_ = &environment_->api();
    session_ = direct_session(api_, environment_->get(), folder, state);
    check(api_, api_->CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &memory_), state);
  }
  ~DirectRuns() {
    if (memory_) api_->ReleaseMemoryInfo(memory_);
    if (session_) api_->ReleaseSession(session_);
  }
  bool ready() const { return session_ && memory_; }

  // Makes every run once; gives the samples the model produced.
  std::size_t run_all() {
    const char* input_names[] = {"input_ids", "style", "speed"};
    const char* output_names[] = {"waveform"};
    const std::int64_t style_shape[] = {1, static_cast<std::int64_t>(kStyleWidth)};
    const std::int64_t speed_shape[] = {1};
    float speed = kSpeed;
    std::size_t samples = 0;
    for (const Run& run : runs_) {
      std::vector<std::int64_t> ids = run.ids;
      std::vector<float> row = run.style;
      const std::int64_t ids_shape[] = {1, static_cast<std::int64_t>(ids.size())};
      OrtValue* inputs[3] = {};
      check(api_, api_->CreateTensorWithDataAsOrtValue(memory_, ids.data(), ids.size() * sizeof(std::int64_t),
                                                       ids_shape, 2, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &inputs[0]),
            state_);
      check(api_, api_->CreateTensorWithDataAsOrtValue(memory_, row.data(), row.size() * sizeof(float), style_shape,
                                                       2, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &inputs[1]),
            state_);
      check(api_, api_->CreateTensorWithDataAsOrtValue(memory_, &speed, sizeof(float), speed_shape, 1,
                                                       ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &inputs[2]),
            state_);
      OrtValue* output = nullptr;
      check(api_, api_->Run(session_, nullptr, input_names, inputs, 3, output_names, 1, &output), state_);
      OrtTensorTypeAndShapeInfo* info = nullptr;
      std::size_t count = 0;
      check(api_, api_->GetTensorTypeAndShape(output, &info), state_);
      check(api_, api_->GetTensorShapeElementCount(info, &count), state_);
      api_->ReleaseTensorTypeAndShapeInfo(info);
      void* data = nullptr;
      check(api_, api_->GetTensorMutableData(output, &data), state_);
      std::vector<float> waveform(static_cast<float*>(data), static_cast<float*>(data) + count);
      benchmark::DoNotOptimize(waveform.data());
      samples += count;
      api_->ReleaseValue(output);
      for (OrtValue* input : inputs) api_->ReleaseValue(input);
    }
    return samples;
  }

 private:
  benchmark::State& state_;
  std::vector<Run> runs_;
  std::shared_ptr<const kr::speech::onnx::Environment> environment_;
  const OrtApi* api_ = nullptr;
  OrtSession* session_ = nullptr;
  OrtMemoryInfo* memory_ = nullptr;
};

using kr::bench::median;

// Eleven rounds, each one synthesis and one pass of direct runs, which of
// the two goes first alternating, so that both see the same machine; the
// counters are medians (the ratio is the median of the rounds' ratios).
void BM_KokoroAgainstDirectRuns(benchmark::State& state, fs::path folder) {
  auto engine = kokoro_engine_for(folder);
  if (!engine) return state.SkipWithError(engine.error().message.c_str());
  const std::string text = bench_text((*engine)->lexicon);
  const LocalVoice& voice = *find_local_voice(kVoiceId);
  DirectRuns direct(**engine, folder, text, state);
  if (!direct.ready()) return;
  // One untimed pass of each: first runs set up their buffers.
  auto warm = kokoro_synthesize(**engine, text, voice, kSpeed);
  if (!warm) return state.SkipWithError(warm.error().message.c_str());
  const double audio_seconds = static_cast<double>(warm->samples.size()) / kSpeechSampleRate;
  direct.run_all();

  kr::bench::RoundTimes times;
  for (auto _ : state) {
    times = kr::bench::alternating_rounds(
        11,
        [&] {
          auto audio = kokoro_synthesize(**engine, text, voice, kSpeed);
          benchmark::DoNotOptimize(audio);
        },
        [&] { benchmark::DoNotOptimize(direct.run_all()); });
  }
  const double engine_median = median(times.ours);
  const double direct_median = median(times.direct);
  state.counters["audio_s"] = audio_seconds;
  state.counters["engine_ms"] = engine_median * 1000;
  state.counters["direct_ms"] = direct_median * 1000;
  state.counters["engine_rtf"] = engine_median / audio_seconds;
  state.counters["direct_rtf"] = direct_median / audio_seconds;
  state.counters["ratio"] = median(times.ratios);
}

// The real model's folder, when the user has one.
std::optional<fs::path> real_kokoro_folder() {
  if (const char* named = std::getenv("KR_KOKORO_DIR"); named && *named) return fs::path(named);
  if (kokoro_model_installed()) return kokoro_model_dir();
  return std::nullopt;
}

void register_pair(const std::string& name, const fs::path& folder) {
  benchmark::RegisterBenchmark(("KokoroAgainstDirectRuns/" + name).c_str(), BM_KokoroAgainstDirectRuns, folder)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->UseRealTime();
}

const int registered = [] {
  register_pair("stand-in", KR_TTS_HEAVY_MODEL_DIR);
  if (auto real = real_kokoro_folder()) register_pair("kokoro", *real);
  return 0;
}();

}  // namespace

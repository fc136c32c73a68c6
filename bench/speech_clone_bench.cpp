// The voice-clone engine against the bare runtime: `clone_generate` of a
// text that reaches its limit of 200 speech tokens, and the very same work
// (the text's embedding, the prompt, 200 language-model steps with the cache
// moved from each step's outputs to the next step's inputs, one embedding
// per new token, the decoder) written directly on ONNX Runtime's C API over
// the engine's own sessions. "ratio" is the engine's time over the direct
// loop's, the median of five alternating rounds; "tokens_per_s" counts the
// engine's speech tokens.
//
// The models are the stand-ins of tests/fixtures/make_clone_model.py: the
// heavy one (two 1024-wide attention layers over the cache and a projection
// to the 6,563 logits, never stopping on its own) and the tests' light one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_rounds.hpp"
#include "core/log.hpp"
#include "speech/clone.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::speech;

// Ten characters: a limit of 8 x 10 + 120 = 200 tokens.
constexpr std::string_view kText = "Hello you.";
constexpr std::size_t kTokens = 200;
constexpr std::size_t kReferenceSamples = 240000;

class DirectLoop {
 public:
  DirectLoop(const CloneEngine& engine, const CloneConditioning& conditioning, benchmark::State& state)
      : engine_(engine), conditioning_(conditioning), state_(state) {
    auto environment = shared_onnx_environment();
    if (!environment) {
      state.SkipWithError(environment.error().message.c_str());
      return;
    }
    environment_ = *environment;
    api_ = &environment_->api();
    check(api_->CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &memory_));
  }
  ~DirectLoop() {
    if (memory_) api_->ReleaseMemoryInfo(memory_);
  }
  bool ready() const { return memory_ != nullptr; }

  // Generates the text's speech; gives the number of samples.
  std::size_t run() {
    const std::vector<std::int64_t> ids = bpe_encode_text(engine_.tokenizer, kText);
    OrtValue* text_embeds = embed(ids);
    std::vector<float> prompt = conditioning_.audio_features;
    const float* text_values = floats_of(text_embeds);
    prompt.insert(prompt.end(), text_values, text_values + ids.size() * kCloneEmbeddingWidth);
    api_->ReleaseValue(text_embeds);

    const char* input_names[] = {"inputs_embeds", "attention_mask", "position_ids", "past_key_values.0.key",
                                 "past_key_values.0.value", "past_key_values.1.key", "past_key_values.1.value"};
    const char* output_names[] = {"logits", "present.0.key", "present.0.value", "present.1.key", "present.1.value"};
    OrtValue* caches[4] = {};
    const std::int64_t empty_shape[] = {1, kCloneCacheHeads, 0, kCloneHeadSize};
    for (OrtValue*& cache : caches) cache = tensor(&empty_cache_, 0, empty_shape, 4, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);

    const auto prompt_length = static_cast<std::int64_t>(prompt.size() / kCloneEmbeddingWidth);
    const std::int64_t prompt_shape[] = {1, prompt_length, static_cast<std::int64_t>(kCloneEmbeddingWidth)};
    OrtValue* step_embeds = tensor(prompt.data(), prompt.size() * sizeof(float), prompt_shape, 3,
                                   ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
    std::vector<std::int64_t> generated = {kCloneStartToken};
    std::vector<std::int64_t> mask;
    std::vector<std::int64_t> positions;
    std::vector<float> row;
    std::int64_t cached = 0;
    std::int64_t v = prompt_length;
    for (std::size_t step = 0; step < kTokens; ++step) {
      mask.assign(static_cast<std::size_t>(cached + v), 1);
      positions.resize(static_cast<std::size_t>(v));
      for (std::int64_t i = 0; i < v; ++i) positions[static_cast<std::size_t>(i)] = cached + i;
      const std::int64_t mask_shape[] = {1, cached + v};
      const std::int64_t position_shape[] = {1, v};
      OrtValue* inputs[7] = {step_embeds,
                             tensor(mask.data(), mask.size() * sizeof(std::int64_t), mask_shape, 2,
                                    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64),
                             tensor(positions.data(), positions.size() * sizeof(std::int64_t), position_shape, 2,
                                    ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64),
                             caches[0], caches[1], caches[2], caches[3]};
      OrtValue* outputs[5] = {};
      check(api_->Run(engine_.language_model->get(), nullptr, input_names, inputs, 7, output_names, 5, outputs));
      for (OrtValue* input : inputs) api_->ReleaseValue(input);
      step_embeds = nullptr;
      std::copy(outputs + 1, outputs + 5, caches);  // moved, not copied

      const auto vocabulary = static_cast<std::size_t>(last_dimension(outputs[0]));
      const float* logits = floats_of(outputs[0]);
      row.assign(logits + static_cast<std::size_t>(v - 1) * vocabulary, logits + static_cast<std::size_t>(v) * vocabulary);
      api_->ReleaseValue(outputs[0]);
      for (const std::int64_t token : generated) {
        if (token >= 0 && static_cast<std::size_t>(token) < row.size()) {
          float& x = row[static_cast<std::size_t>(token)];
          x = x < 0 ? x * 1.2f : x / 1.2f;
        }
      }
      const auto token = static_cast<std::int64_t>(std::max_element(row.begin(), row.end()) - row.begin());
      generated.push_back(token);
      if (token == kCloneStopToken) break;
      step_embeds = embed({token});
      cached += v;
      v = 1;
    }
    if (step_embeds) api_->ReleaseValue(step_embeds);
    for (OrtValue* cache : caches) api_->ReleaseValue(cache);

    std::vector<std::int64_t> speech = conditioning_.audio_tokens;
    if (generated.back() == kCloneStopToken) generated.pop_back();
    speech.insert(speech.end(), generated.begin() + 1, generated.end());
    speech.insert(speech.end(), 3, kCloneSilenceToken);
    std::vector<float> embeddings = conditioning_.speaker_embeddings;
    std::vector<float> features = conditioning_.speaker_features;
    const std::int64_t speech_shape[] = {1, static_cast<std::int64_t>(speech.size())};
    const std::int64_t embedding_shape[] = {1, static_cast<std::int64_t>(kSpeakerVectorWidth)};
    const std::int64_t feature_shape[] = {1, static_cast<std::int64_t>(conditioning_.speaker_feature_frames),
                                          static_cast<std::int64_t>(kSpeakerFeatureWidth)};
    const char* decoder_inputs[] = {"speech_tokens", "speaker_embeddings", "speaker_features"};
    const char* decoder_outputs[] = {"waveform"};
    OrtValue* inputs[3] = {
        tensor(speech.data(), speech.size() * sizeof(std::int64_t), speech_shape, 2, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64),
        tensor(embeddings.data(), embeddings.size() * sizeof(float), embedding_shape, 2,
               ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT),
        tensor(features.data(), features.size() * sizeof(float), feature_shape, 3, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)};
    OrtValue* waveform = nullptr;
    check(api_->Run(engine_.conditional_decoder->get(), nullptr, decoder_inputs, inputs, 3, decoder_outputs, 1,
                    &waveform));
    for (OrtValue* input : inputs) api_->ReleaseValue(input);
    const std::size_t samples = element_count(waveform);
    const float* values = floats_of(waveform);
    std::vector<float> copied(values, values + samples);
    benchmark::DoNotOptimize(copied.data());
    api_->ReleaseValue(waveform);
    return samples;
  }

 private:
  void check(OrtStatus* status) {
    if (!status) return;
    state_.SkipWithError(api_->GetErrorMessage(status));
    api_->ReleaseStatus(status);
  }

  OrtValue* tensor(void* data, std::size_t bytes, const std::int64_t* shape, std::size_t rank,
                   ONNXTensorElementDataType type) {
    OrtValue* value = nullptr;
    check(api_->CreateTensorWithDataAsOrtValue(memory_, data, bytes, shape, rank, type, &value));
    return value;
  }

  OrtValue* embed(std::vector<std::int64_t> ids) {
    embed_ids_ = std::move(ids);
    const std::int64_t shape[] = {1, static_cast<std::int64_t>(embed_ids_.size())};
    OrtValue* input = tensor(embed_ids_.data(), embed_ids_.size() * sizeof(std::int64_t), shape, 2,
                             ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64);
    const char* input_names[] = {"input_ids"};
    const char* output_names[] = {"inputs_embeds"};
    OrtValue* output = nullptr;
    check(api_->Run(engine_.embed_tokens->get(), nullptr, input_names, &input, 1, output_names, 1, &output));
    api_->ReleaseValue(input);
    return output;
  }

  const float* floats_of(OrtValue* value) {
    void* data = nullptr;
    check(api_->GetTensorMutableData(value, &data));
    return static_cast<const float*>(data);
  }

  std::size_t element_count(OrtValue* value) {
    OrtTensorTypeAndShapeInfo* info = nullptr;
    std::size_t count = 0;
    check(api_->GetTensorTypeAndShape(value, &info));
    check(api_->GetTensorShapeElementCount(info, &count));
    api_->ReleaseTensorTypeAndShapeInfo(info);
    return count;
  }

  std::int64_t last_dimension(OrtValue* value) {
    OrtTensorTypeAndShapeInfo* info = nullptr;
    std::size_t rank = 0;
    check(api_->GetTensorTypeAndShape(value, &info));
    check(api_->GetDimensionsCount(info, &rank));
    std::vector<std::int64_t> dims(rank);
    check(api_->GetDimensions(info, dims.data(), rank));
    api_->ReleaseTensorTypeAndShapeInfo(info);
    return dims.empty() ? 0 : dims.back();
  }

  const CloneEngine& engine_;
  const CloneConditioning& conditioning_;
  benchmark::State& state_;
  std::shared_ptr<const onnx::Environment> environment_;
  const OrtApi* api_ = nullptr;
  OrtMemoryInfo* memory_ = nullptr;
  std::vector<std::int64_t> embed_ids_;  // the input of the embedding run in progress
  float empty_cache_ = 0;
};

using kr::bench::median;

void BM_CloneGenerateAgainstDirectLoop(benchmark::State& state, const char* folder) {
  // Every generation on the heavy model reaches its limit on purpose.
  kr::core::logger("kr_tts::clone")->set_level(spdlog::level::off);
  auto engine = clone_engine_for(folder);
  if (!engine) return state.SkipWithError(engine.error().message.c_str());
  auto conditioning = clone_speaker_conditioning(**engine, std::vector<float>(kReferenceSamples, 0.1f));
  if (!conditioning) return state.SkipWithError(conditioning.error().message.c_str());
  DirectLoop direct(**engine, *conditioning, state);
  if (!direct.ready()) return;

  std::size_t tokens = 0;
  const auto generate = [&] {
    tokens = 0;
    auto waveform = clone_generate(**engine, *conditioning, kText, [&](std::size_t n) { tokens = n; });
    if (!waveform) state.SkipWithError(waveform.error().message.c_str());
    return waveform ? waveform->size() : 0;
  };
  // One untimed pass of each; both must produce the same speech.
  if (generate() != direct.run()) return state.SkipWithError("the direct loop made other speech");

  kr::bench::RoundTimes times;
  for (auto _ : state) {
    times = kr::bench::alternating_rounds(
        5, [&] { benchmark::DoNotOptimize(generate()); }, [&] { benchmark::DoNotOptimize(direct.run()); });
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["engine_ms"] = median(times.ours) * 1000;
  state.counters["direct_ms"] = median(times.direct) * 1000;
  state.counters["tokens_per_s"] = static_cast<double>(tokens) / median(times.ours);
  state.counters["ratio"] = median(times.ratios);
}
// "heavy": model work dominates, as with the real model. "light": the test
// stand-in (130 tokens, then the stop token), whose steps cost little, so
// that what the engine adds around the runtime shows.
BENCHMARK_CAPTURE(BM_CloneGenerateAgainstDirectLoop, heavy, KR_CLONE_HEAVY_MODEL_DIR)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CloneGenerateAgainstDirectLoop, light, KR_CLONE_LIGHT_MODEL_DIR)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

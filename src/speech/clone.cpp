#include "speech/clone.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "core/files.hpp"
#include "core/log.hpp"
#include "speech/engine_cache.hpp"
#include "speech/text_case.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCachePrefix = "past_key_values";
constexpr std::string_view kPresentPrefix = "present";

int session_threads() {
  const unsigned reported = std::thread::hardware_concurrency();
  return reported == 0 ? 4 : static_cast<int>(reported);
}

Result<std::unique_ptr<onnx::Session>> load_clone_graph(std::shared_ptr<const onnx::Environment> environment,
                                                       const fs::path& folder, std::string_view graph, int threads) {
  onnx::SessionSettings settings;
  settings.intra_op_threads = threads;
  auto session = onnx::Session::open(std::move(environment), folder / "onnx" / (std::string(graph) + "_q4.onnx"),
                                     settings);
  if (!session) return fail_with("loading the voice model (" + std::string(graph) + "): " + session.error().message);
  return session;
}

Error malformed(std::string_view output) {
  return Error{"the voice model gave a malformed " + std::string(output)};
}

// The values of a float output, or the malformed-output error.
Result<std::span<const float>> float_values(const onnx::Tensor& tensor, std::string_view output) {
  auto values = tensor.floats();
  if (!values) return fail(malformed(output));
  return *values;
}

Result<std::vector<std::int64_t>> output_shape(const onnx::Tensor& tensor, std::string_view output,
                                               std::size_t min_dims) {
  auto shape = tensor.shape();
  if (!shape || shape->size() < min_dims) return fail(malformed(output));
  return std::move(*shape);
}

// The embeddings of `ids` as the embedding graph's output tensor, checked to
// hold n x 1024 floats.
Result<onnx::Tensor> embed(const CloneEngine& engine, std::vector<std::int64_t> ids) {
  const auto count = static_cast<std::int64_t>(ids.size());
  KR_TRY_ASSIGN(auto input_ids, onnx::Tensor::from_int64s(std::move(ids), {1, count}));
  std::lock_guard lock(engine.embed_tokens_lock);
  KR_TRY_ASSIGN(auto outputs, engine.embed_tokens->run({{"input_ids", input_ids}}, {"inputs_embeds"}));
  KR_TRY_ASSIGN(const auto values, float_values(outputs[0], "inputs_embeds"));
  if (values.size() != static_cast<std::size_t>(count) * kCloneEmbeddingWidth) return fail(malformed("inputs_embeds"));
  return std::move(outputs[0]);
}

// `embeddings` (v x 1024 floats) as the language model's "inputs_embeds"
// [1, v, 1024]: moved when it already has that shape, else copied.
Result<onnx::Tensor> as_step_input(onnx::Tensor embeddings) {
  KR_TRY_ASSIGN(auto shape, embeddings.shape());
  KR_TRY_ASSIGN(const auto values, embeddings.floats());
  const auto v = static_cast<std::int64_t>(values.size() / kCloneEmbeddingWidth);
  const std::vector<std::int64_t> wanted = {1, v, static_cast<std::int64_t>(kCloneEmbeddingWidth)};
  if (shape == wanted) return embeddings;
  return onnx::Tensor::from_floats(std::vector<float>(values.begin(), values.end()), wanted);
}

// The language model's cache inputs in the graph's order, each with the
// output that feeds it on the next step (none when the graph lacks it).
struct CacheSlot {
  std::string input;
  std::optional<std::string> output;
};

std::vector<CacheSlot> cache_slots(const onnx::Session& session) {
  std::vector<CacheSlot> slots;
  const auto& outputs = session.output_names();
  for (const auto& name : session.input_names()) {
    if (!name.starts_with(kCachePrefix)) continue;
    std::string present;
    for (std::size_t at = 0; at < name.size();) {
      if (name.compare(at, kCachePrefix.size(), kCachePrefix) == 0) {
        present += kPresentPrefix;
        at += kCachePrefix.size();
      } else {
        present += name[at++];
      }
    }
    CacheSlot slot{name, std::nullopt};
    if (std::find(outputs.begin(), outputs.end(), present) != outputs.end()) slot.output = std::move(present);
    slots.push_back(std::move(slot));
  }
  return slots;
}

std::vector<std::int64_t> counting_from(std::int64_t start, std::int64_t count) {
  std::vector<std::int64_t> values(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = start + i;
  return values;
}

// The token loop: the generated list, the start token first.
Result<std::vector<std::int64_t>> generate_tokens(const CloneEngine& engine, onnx::Tensor prompt,
                                                  std::size_t step_limit, const SpeechProgress& progress) {
  std::lock_guard lock(engine.language_model_lock);
  const onnx::Session& model = *engine.language_model;
  const std::vector<CacheSlot> slots = cache_slots(model);

  std::vector<onnx::Tensor> caches;
  caches.reserve(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    KR_TRY_ASSIGN(auto empty, onnx::Tensor::from_floats({}, {1, kCloneCacheHeads, 0, kCloneHeadSize}));
    caches.push_back(std::move(empty));
  }
  std::vector<std::string_view> output_names = {"logits"};
  for (const auto& slot : slots) {
    if (slot.output) output_names.push_back(*slot.output);
  }

  std::vector<std::int64_t> generated = {kCloneStartToken};
  onnx::Tensor step_embeds = std::move(prompt);
  std::int64_t cached = 0;  // positions in the cache
  std::vector<float> row;
  for (std::size_t steps = 0; steps < step_limit;) {
    KR_TRY_ASSIGN(const auto embeds_shape, step_embeds.shape());
    const std::int64_t v = embeds_shape[1];
    KR_TRY_ASSIGN(auto mask, onnx::Tensor::from_int64s(std::vector<std::int64_t>(static_cast<std::size_t>(cached + v), 1),
                                                       {1, cached + v}));
    KR_TRY_ASSIGN(auto positions, onnx::Tensor::from_int64s(counting_from(cached, v), {1, v}));
    std::vector<onnx::Session::Input> inputs = {
        {"inputs_embeds", step_embeds}, {"attention_mask", mask}, {"position_ids", positions}};
    for (std::size_t i = 0; i < slots.size(); ++i) inputs.push_back({slots[i].input, caches[i]});

    KR_TRY_ASSIGN(auto outputs, model.run(inputs, output_names));
    ++steps;

    // The last position's row of the logits.
    KR_TRY_ASSIGN(const auto logits_shape, output_shape(outputs[0], "logits", 3));
    KR_TRY_ASSIGN(const auto logits, float_values(outputs[0], "logits"));
    const std::int64_t vocabulary = logits_shape[2];
    if (vocabulary <= 0 || logits.size() / static_cast<std::size_t>(vocabulary) < static_cast<std::size_t>(v))
      return fail(malformed("logits"));
    const auto last = logits.subspan(static_cast<std::size_t>((v - 1) * vocabulary), static_cast<std::size_t>(vocabulary));
    row.assign(last.begin(), last.end());
    apply_repetition_penalty(row, generated);
    const std::int64_t token = greedy_token(row);
    generated.push_back(token);
    if (progress) progress(generated.size() - 1);
    if (token == kCloneStopToken) break;

    std::size_t next_output = 1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i].output) return fail_with("no " + slots[i].input + " from the model");
      caches[i] = std::move(outputs[next_output++]);
    }
    KR_TRY_ASSIGN(auto next, embed(engine, {token}));
    KR_TRY_ASSIGN(step_embeds, as_step_input(std::move(next)));
    cached += v;
    if (steps == step_limit) {
      core::logger("kr_tts::clone")->warn("my voice: reading stopped after {} tokens", step_limit);
    }
  }
  return generated;
}

}  // namespace

Result<std::unique_ptr<CloneEngine>> load_clone_engine(const fs::path& folder) {
  KR_TRY_ASSIGN(auto environment, shared_onnx_environment());
  const int threads = session_threads();
  auto bytes = core::read_file(folder / "tokenizer.json");
  if (!bytes) return fail_with("reading tokenizer.json: " + bytes.error().message());
  KR_TRY_ASSIGN(auto tokenizer, load_bpe_tokenizer(*bytes));

  auto engine = std::make_unique<CloneEngine>();
  engine->folder = folder;
  engine->tokenizer = std::move(tokenizer);
  KR_TRY_ASSIGN(engine->speech_encoder, load_clone_graph(environment, folder, "speech_encoder", threads));
  KR_TRY_ASSIGN(engine->embed_tokens, load_clone_graph(environment, folder, "embed_tokens", threads));
  KR_TRY_ASSIGN(engine->language_model, load_clone_graph(environment, folder, "language_model", threads));
  KR_TRY_ASSIGN(engine->conditional_decoder, load_clone_graph(environment, folder, "conditional_decoder", threads));
  return engine;
}

Result<std::shared_ptr<const CloneEngine>> clone_engine_for(const fs::path& folder) {
  static FolderEngineCache<CloneEngine> cache;
  return cache.get(folder, load_clone_engine);
}

Result<CloneConditioning> clone_speaker_conditioning(const CloneEngine& engine, std::span<const float> reference) {
  std::lock_guard lock(engine.speech_encoder_lock);
  const auto samples = static_cast<std::int64_t>(reference.size());
  KR_TRY_ASSIGN(auto audio, onnx::Tensor::from_floats(std::vector<float>(reference.begin(), reference.end()),
                                                      {1, samples}));
  KR_TRY_ASSIGN(auto outputs,
                engine.speech_encoder->run({{"audio_values", audio}},
                                           {"audio_features", "audio_tokens", "speaker_embeddings", "speaker_features"}));
  CloneConditioning conditioning;

  KR_TRY(output_shape(outputs[0], "audio_features", 2));
  KR_TRY_ASSIGN(const auto features, float_values(outputs[0], "audio_features"));
  if (features.size() % kCloneEmbeddingWidth != 0) return fail(malformed("audio_features"));
  conditioning.audio_features.assign(features.begin(), features.end());

  auto tokens = outputs[1].int64s();
  if (!tokens) return fail(malformed("audio_tokens"));
  conditioning.audio_tokens.assign(tokens->begin(), tokens->end());

  KR_TRY_ASSIGN(const auto embeddings, float_values(outputs[2], "speaker_embeddings"));
  if (embeddings.size() != kSpeakerVectorWidth) return fail(malformed("speaker_embeddings"));
  conditioning.speaker_embeddings.assign(embeddings.begin(), embeddings.end());

  KR_TRY_ASSIGN(const auto speaker_shape, output_shape(outputs[3], "speaker_features", 2));
  KR_TRY_ASSIGN(const auto speaker, float_values(outputs[3], "speaker_features"));
  const std::int64_t frames = speaker_shape[1];
  if (frames < 0 || speaker.size() != static_cast<std::size_t>(frames) * kSpeakerFeatureWidth)
    return fail(malformed("speaker_features"));
  conditioning.speaker_feature_frames = static_cast<std::uint64_t>(frames);
  conditioning.speaker_features.assign(speaker.begin(), speaker.end());
  return conditioning;
}

Result<std::vector<float>> clone_embed_tokens(const CloneEngine& engine, std::span<const std::int64_t> ids) {
  KR_TRY_ASSIGN(const auto tensor, embed(engine, std::vector<std::int64_t>(ids.begin(), ids.end())));
  KR_TRY_ASSIGN(const auto values, tensor.floats());
  return std::vector<float>(values.begin(), values.end());
}

std::size_t clone_step_limit(std::string_view text) { return 8 * char_count(text) + 120; }

void apply_repetition_penalty(std::span<float> logits, std::span<const std::int64_t> generated) {
  for (const std::int64_t token : generated) {
    if (token < 0 || static_cast<std::uint64_t>(token) >= logits.size()) continue;
    float& x = logits[static_cast<std::size_t>(token)];
    x = x < 0 ? x * kCloneRepetitionPenalty : x / kCloneRepetitionPenalty;
  }
}

std::int64_t greedy_token(std::span<const float> logits) {
  std::size_t best = 0;
  float best_value = std::numeric_limits<float>::lowest();
  for (std::size_t i = 0; i < logits.size(); ++i) {
    if (logits[i] > best_value) {
      best_value = logits[i];
      best = i;
    }
  }
  return static_cast<std::int64_t>(best);
}

Result<std::vector<float>> clone_generate(const CloneEngine& engine, const CloneConditioning& conditioning,
                                          std::string_view text, const SpeechProgress& progress) {
  // The prompt: the reference's features, then the text's embeddings.
  KR_TRY_ASSIGN(const auto text_embeds, embed(engine, bpe_encode_text(engine.tokenizer, text)));
  KR_TRY_ASSIGN(const auto text_values, text_embeds.floats());
  std::vector<float> prompt_values;
  prompt_values.reserve(conditioning.audio_features.size() + text_values.size());
  prompt_values.insert(prompt_values.end(), conditioning.audio_features.begin(), conditioning.audio_features.end());
  prompt_values.insert(prompt_values.end(), text_values.begin(), text_values.end());
  const auto prompt_length = static_cast<std::int64_t>(prompt_values.size() / kCloneEmbeddingWidth);
  KR_TRY_ASSIGN(auto prompt, onnx::Tensor::from_floats(std::move(prompt_values),
                                                       {1, prompt_length,
                                                        static_cast<std::int64_t>(kCloneEmbeddingWidth)}));

  KR_TRY_ASSIGN(const auto generated, generate_tokens(engine, std::move(prompt), clone_step_limit(text), progress));

  std::vector<std::int64_t> speech = conditioning.audio_tokens;
  speech.reserve(speech.size() + generated.size() + 3);
  for (std::size_t i = 1; i < generated.size(); ++i) {
    if (generated[i] != kCloneStopToken) speech.push_back(generated[i]);
  }
  speech.insert(speech.end(), 3, kCloneSilenceToken);

  const auto count = static_cast<std::int64_t>(speech.size());
  KR_TRY_ASSIGN(auto tokens, onnx::Tensor::from_int64s(std::move(speech), {1, count}));
  KR_TRY_ASSIGN(auto embeddings, onnx::Tensor::from_floats(conditioning.speaker_embeddings,
                                                           {1, static_cast<std::int64_t>(kSpeakerVectorWidth)}));
  KR_TRY_ASSIGN(auto features,
                onnx::Tensor::from_floats(conditioning.speaker_features,
                                          {1, static_cast<std::int64_t>(conditioning.speaker_feature_frames),
                                           static_cast<std::int64_t>(kSpeakerFeatureWidth)}));
  std::lock_guard lock(engine.conditional_decoder_lock);
  KR_TRY_ASSIGN(auto outputs, engine.conditional_decoder->run({{"speech_tokens", tokens},
                                                               {"speaker_embeddings", embeddings},
                                                               {"speaker_features", features}},
                                                              {"waveform"}));
  KR_TRY_ASSIGN(const auto waveform, float_values(outputs[0], "waveform"));
  return std::vector<float>(waveform.begin(), waveform.end());
}

}  // namespace kr::speech

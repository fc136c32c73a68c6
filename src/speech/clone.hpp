#pragma once
// The voice-clone engine: reads a text aloud in the voice of a short
// reference recording, with an on-device model of four ONNX graphs in the
// voice-cloning folder ("chatterbox-turbo-q4"):
//
//   speech_encoder       the reference recording to speaker conditioning
//   embed_tokens         token ids to embeddings
//   language_model       speech tokens one at a time, with a key/value cache
//   conditional_decoder  speech tokens to a waveform
//
// Callers get the engine of the folder (`clone_engine_for`), condition it on
// a reference recording once (`clone_speaker_conditioning`) and generate one
// piece of text at a time (`clone_generate`). The engine does no
// resampling, splitting, trimming or joining; its callers do.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "speech/bpe.hpp"
#include "speech/onnx.hpp"

namespace kr::speech {

// Fixed numbers of the model.
inline constexpr std::int64_t kCloneStartToken = 6561;    // opens the generated list, never fed to the model
inline constexpr std::int64_t kCloneStopToken = 6562;     // ends generation, never decoded
inline constexpr std::int64_t kCloneSilenceToken = 4299;  // three of them close the decoder's list
inline constexpr std::size_t kCloneEmbeddingWidth = 1024;
inline constexpr std::int64_t kCloneCacheHeads = 16;
inline constexpr std::int64_t kCloneHeadSize = 64;
inline constexpr std::size_t kSpeakerVectorWidth = 192;
inline constexpr std::size_t kSpeakerFeatureWidth = 80;
inline constexpr float kCloneRepetitionPenalty = 1.2f;

// A loaded voice-cloning folder, shared by reference counting. Read-only
// after loading except for the locks, one per graph, which keep the runs of
// one graph apart; any number of threads may use one engine.
struct CloneEngine {
  std::filesystem::path folder;  // as the caller gave it; the cache key
  BpeTokenizer tokenizer;
  std::unique_ptr<onnx::Session> speech_encoder;
  std::unique_ptr<onnx::Session> embed_tokens;
  std::unique_ptr<onnx::Session> language_model;
  std::unique_ptr<onnx::Session> conditional_decoder;
  mutable std::mutex speech_encoder_lock;
  mutable std::mutex embed_tokens_lock;
  mutable std::mutex language_model_lock;  // taken before `embed_tokens_lock` when both are held
  mutable std::mutex conditional_decoder_lock;
};

// What the model takes from one reference recording; made once per
// recording and read-only afterwards.
struct CloneConditioning {
  std::vector<std::int64_t> audio_tokens;  // open the decoder's token list
  std::vector<float> speaker_embeddings;   // 192 values
  std::vector<float> audio_features;       // frames x 1024: the prompt's start
  std::uint64_t speaker_feature_frames = 0;
  std::vector<float> speaker_features;     // speaker_feature_frames x 80
};

// Called once per generated speech token with the number generated so far
// for the text (1, 2, 3, ...), the stop token included when it ends the list.
using SpeechProgress = std::function<void(std::size_t tokens)>;

// Loads `folder`: "tokenizer.json", then "onnx/<graph>_q4.onnx" (with its
// "_data" file beside it) for speech_encoder, embed_tokens, language_model
// and conditional_decoder, in that order, each with as many intra-operator
// threads as the machine has logical processors. Errors: the environment's,
// "reading tokenizer.json: <reason>", the tokenizer's (speech/bpe.hpp),
// "loading the voice model (<graph>): <the runtime's reason>" for the first
// graph that does not load.
Result<std::unique_ptr<CloneEngine>> load_clone_engine(const std::filesystem::path& folder);

// The engine of `folder` from the process-wide cache, which holds the engine
// asked for last: the same folder again gives the same engine; another folder
// is loaded and replaces it (holders of the old one keep using it); a failed
// load leaves the cache as it was. A second caller waits for a load in
// progress. The caller makes sure of the folder's files beforehand.
Result<std::shared_ptr<const CloneEngine>> clone_engine_for(const std::filesystem::path& folder);

// Runs the speech encoder on `reference` (mono 32-bit float at 24000 Hz,
// passed as it is; its length is the caller's to check). Errors: the
// runtime's, and "the voice model gave a malformed <output>" for an output of
// another element type or size than the model's ("audio_features" of at
// least two dimensions and a multiple of 1,024 values, "speaker_embeddings"
// of 192, "speaker_features" of frames x 80).
Result<CloneConditioning> clone_speaker_conditioning(const CloneEngine& engine, std::span<const float> reference);

// The embeddings of `ids`: n x 1,024 values. Errors: the runtime's, "the
// voice model gave a malformed inputs_embeds".
Result<std::vector<float>> clone_embed_tokens(const CloneEngine& engine, std::span<const std::int64_t> ids);

// The most speech tokens one text may take: 8 per character (Unicode scalar
// value) plus 120.
std::size_t clone_step_limit(std::string_view text);

// Scales the logit of every token of `generated` (repeats included) that is
// below the vocabulary's size: x * 1.2 when x is negative, x / 1.2
// otherwise. A token listed k times is scaled k times.
void apply_repetition_penalty(std::span<float> logits, std::span<const std::int64_t> generated);

// The index of the largest logit: the first of equal ones, never a NaN (0
// when every logit is NaN or there is none).
std::int64_t greedy_token(std::span<const float> logits);

// Reads `text` in the conditioned voice: mono 32-bit float samples at 24000
// Hz. Generation is greedy and stops at the stop token or at
// `clone_step_limit(text)` tokens; reaching the limit logs a warning (target
// "kr_tts::clone") and decodes the tokens made so far. `progress` may be
// empty. Errors: the runtime's, "the voice model gave a malformed
// <output>", "no <cache input> from the model" when the language model gives
// no "present..." output for one of its "past_key_values..." inputs. A failed
// generation leaves the engine usable.
Result<std::vector<float>> clone_generate(const CloneEngine& engine, const CloneConditioning& conditioning,
                                          std::string_view text, const SpeechProgress& progress);

}  // namespace kr::speech

#include "speech/clone.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "core/log.hpp"
#include "core/testing/temp_folder.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;
using Tokens = std::vector<std::int64_t>;

// The stand-in models (tests/fixtures/make_clone_model.py). For a reference
// of N samples the encoder gives 2 + N / 120000 frames, N / 4000 audio tokens
// counting from 1000 and 1 + N / 60000 speaker feature frames; the language
// model picks (position + 1) mod 97 + 100 for K = 130 tokens after the
// prompt, then the stop token; the decoder writes 480 samples of
// token / 10000 per token (0 for the silence token).
fs::path model(std::string_view kind) { return fs::path(KR_CLONE_MODELS_DIR) / kind / "chatterbox-turbo-q4"; }
constexpr std::int64_t kStopAfter = 130;

std::shared_ptr<const CloneEngine> engine_of(std::string_view kind) {
  auto engine = clone_engine_for(model(kind));
  EXPECT_TRUE(engine) << engine.error().message;
  return engine ? *engine : nullptr;
}

std::vector<float> reference(std::size_t samples) { return std::vector<float>(samples, 0.1f); }

CloneConditioning conditioning_of(const CloneEngine& engine, std::size_t samples) {
  auto conditioning = clone_speaker_conditioning(engine, reference(samples));
  EXPECT_TRUE(conditioning) << conditioning.error().message;
  return conditioning ? std::move(*conditioning) : CloneConditioning{};
}

// The tokens the stand-in decoder was given, read back from its waveform.
Tokens decoded_tokens(const std::vector<float>& waveform) {
  EXPECT_EQ(waveform.size() % 480, 0u);
  Tokens tokens;
  for (std::size_t i = 0; i < waveform.size(); i += 480) tokens.push_back(std::lround(waveform[i] * 10000.0f));
  return tokens;
}

// What the stand-in decoder must receive for a prompt of `prompt` positions
// and `generated` speech tokens.
Tokens expected_tokens(const CloneConditioning& conditioning, std::int64_t prompt, std::int64_t generated) {
  Tokens tokens = conditioning.audio_tokens;
  for (std::int64_t j = 0; j < generated; ++j) tokens.push_back((prompt + j) % 97 + 100);
  tokens.insert(tokens.end(), 3, 0);  // the silence tokens decode to 0
  return tokens;
}

std::int64_t prompt_length(const CloneEngine& engine, const CloneConditioning& conditioning, std::string_view text) {
  return static_cast<std::int64_t>(conditioning.audio_features.size() / 1024 +
                                   bpe_encode_text(engine.tokenizer, text).size());
}

// Log lines of the voice-clone engine while it lives.
class CloneLog {
 public:
  CloneLog() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_)) {
    core::logger("kr_tts::clone")->sinks().push_back(sink_);
  }
  ~CloneLog() {
    auto& sinks = core::logger("kr_tts::clone")->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::string text() const { return lines_.str(); }

 private:
  std::ostringstream lines_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

TEST(CloneEngine, IsLoadedOncePerFolderAndAFailedLoadKeepsTheCachedOne) {
  const auto first = engine_of("standard");
  ASSERT_TRUE(first);
  EXPECT_EQ(engine_of("standard"), first);
  const auto other = engine_of("stop-first");
  ASSERT_TRUE(other);
  EXPECT_NE(other, first);

  kr::test::TempFolder empty;
  auto failed = clone_engine_for(empty.path());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "reading tokenizer.json: No such file or directory");
  EXPECT_EQ(engine_of("stop-first"), other);
}

TEST(CloneEngine, LoadingNamesTheFirstPartThatFails) {
  kr::test::TempFolder folder;
  fs::copy(model("standard"), folder.path(), fs::copy_options::recursive);
  const auto error_of = [&] {
    auto engine = load_clone_engine(folder.path());
    return engine ? std::string("loaded") : engine.error().message;
  };
  EXPECT_EQ(error_of(), "loaded");

  fs::remove(folder / "onnx/conditional_decoder_q4.onnx");
  fs::remove(folder / "onnx/language_model_q4.onnx");
  EXPECT_TRUE(error_of().starts_with("loading the voice model (language_model): ")) << error_of();
  {
    std::ofstream(folder / "tokenizer.json") << R"({"model": {"vocab": {}}})";
  }
  EXPECT_EQ(error_of(), "tokenizer.json has no merges");
  {
    std::ofstream(folder / "tokenizer.json") << "{";
  }
  EXPECT_TRUE(error_of().starts_with("reading tokenizer.json: EOF")) << error_of();
}

TEST(CloneEngine, ConditioningCopiesTheEncoderOutputs) {
  const auto engine = engine_of("standard");
  ASSERT_TRUE(engine);
  const CloneConditioning conditioning = conditioning_of(*engine, 360000);
  ASSERT_EQ(conditioning.audio_features.size(), 5u * 1024);
  EXPECT_FLOAT_EQ(conditioning.audio_features[0], 0.001f);
  EXPECT_FLOAT_EQ(conditioning.audio_features[4 * 1024 + 1023], 0.005f);
  ASSERT_EQ(conditioning.audio_tokens.size(), 90u);
  EXPECT_EQ(conditioning.audio_tokens.front(), 1000);
  EXPECT_EQ(conditioning.audio_tokens.back(), 1089);
  ASSERT_EQ(conditioning.speaker_embeddings.size(), 192u);
  EXPECT_EQ(conditioning.speaker_embeddings[0], 360000.0f);  // the encoder echoes N
  EXPECT_EQ(conditioning.speaker_feature_frames, 7u);
  EXPECT_EQ(conditioning.speaker_features.size(), 7u * 80);

  const auto bad = engine_of("bad-encoder");
  ASSERT_TRUE(bad);
  auto malformed = clone_speaker_conditioning(*bad, reference(120000));
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().message, "the voice model gave a malformed speaker_embeddings");
}

TEST(CloneEngine, GeneratesTheDesignedSequenceAndStops) {
  const auto engine = engine_of("standard");
  ASSERT_TRUE(engine);
  const CloneConditioning conditioning = conditioning_of(*engine, 120000);
  const std::string text = "Hi! This is how I sound.";
  std::vector<std::size_t> reports;
  auto waveform = clone_generate(*engine, conditioning, text, [&](std::size_t n) { reports.push_back(n); });
  ASSERT_TRUE(waveform) << waveform.error().message;
  EXPECT_EQ(decoded_tokens(*waveform), expected_tokens(conditioning, prompt_length(*engine, conditioning, text),
                                                       kStopAfter));
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(kStopAfter) + 1);  // the stop token counts
  for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i], i + 1);
}

TEST(CloneEngine, StopsAtTheStepLimitAndDecodesWhatItHas) {
  EXPECT_EQ(clone_step_limit(""), 120u);
  EXPECT_EQ(clone_step_limit(std::string(100, 'a')), 920u);
  EXPECT_EQ(clone_step_limit("\u00e9\u00e9"), 136u);  // characters, not bytes

  const auto engine = engine_of("standard");
  ASSERT_TRUE(engine);
  const CloneConditioning conditioning = conditioning_of(*engine, 120000);
  CloneLog log;
  std::size_t last = 0;
  auto waveform = clone_generate(*engine, conditioning, "", [&](std::size_t n) { last = n; });
  ASSERT_TRUE(waveform) << waveform.error().message;
  EXPECT_EQ(last, 120u);
  EXPECT_EQ(decoded_tokens(*waveform), expected_tokens(conditioning, prompt_length(*engine, conditioning, ""), 120));
  EXPECT_NE(log.text().find("my voice: reading stopped after 120 tokens"), std::string::npos) << log.text();
}

TEST(CloneEngine, AStopTokenFirstDecodesOnlyTheReference) {
  const auto engine = engine_of("stop-first");
  ASSERT_TRUE(engine);
  const CloneConditioning conditioning = conditioning_of(*engine, 120000);
  std::vector<std::size_t> reports;
  auto waveform = clone_generate(*engine, conditioning, "Hi!", [&](std::size_t n) { reports.push_back(n); });
  ASSERT_TRUE(waveform) << waveform.error().message;
  EXPECT_EQ(decoded_tokens(*waveform), expected_tokens(conditioning, 0, 0));
  EXPECT_EQ(reports, std::vector<std::size_t>{1});
}

TEST(CloneEngine, AMissingCacheOutputIsAnErrorAndTheEngineStaysUsable) {
  const auto engine = engine_of("no-present");
  ASSERT_TRUE(engine);
  const CloneConditioning conditioning = conditioning_of(*engine, 120000);
  for (int run = 0; run < 2; ++run) {
    auto waveform = clone_generate(*engine, conditioning, "Hi!", {});
    ASSERT_FALSE(waveform);
    EXPECT_EQ(waveform.error().message, "no past_key_values.1.value from the model");
  }
}

TEST(CloneEngine, GenerationsOnOneEngineFromTwoThreadsAgree) {
  const auto engine = engine_of("standard");
  ASSERT_TRUE(engine);
  const CloneConditioning conditioning = conditioning_of(*engine, 130000);
  std::vector<float> results[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] {
      auto waveform = clone_generate(*engine, conditioning, "two threads", {});
      if (waveform) results[i] = std::move(*waveform);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(results[0].empty());
  EXPECT_EQ(results[0], results[1]);
}

TEST(CloneEngine, RepetitionPenaltyScalesOncePerOccurrence) {
  std::vector<float> logits = {2.0f, -2.0f, 0.0f, 3.0f};
  apply_repetition_penalty(logits, Tokens{0, 0, 0, 1, 2, 6561, -1});
  EXPECT_FLOAT_EQ(logits[0], 2.0f / 1.2f / 1.2f / 1.2f);
  EXPECT_FLOAT_EQ(logits[1], -2.0f * 1.2f);
  EXPECT_EQ(logits[2], 0.0f);
  EXPECT_EQ(logits[3], 3.0f);
}

TEST(CloneEngine, GreedyChoiceTakesTheFirstMaximumAndNeverNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<std::vector<float>, std::int64_t>> cases = {
      {{1.0f, 3.0f, 3.0f, 2.0f}, 1}, {{nan, 5.0f, nan}, 1}, {{nan, nan}, 0}, {{}, 0},
      {{-inf, -1.0f}, 1},            {{-inf, -inf}, 0},     {{0.0f, inf}, 1},
  };
  for (const auto& [logits, token] : cases) EXPECT_EQ(greedy_token(logits), token);
}

}  // namespace
}  // namespace kr::speech

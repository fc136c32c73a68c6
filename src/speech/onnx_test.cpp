#include "speech/onnx.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "speech/engine_cache.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

const fs::path kToneModel = fs::path(KR_TTS_MODEL_DIR) / "model.onnx";

std::shared_ptr<const onnx::Environment> environment() {
  auto env = shared_onnx_environment();
  EXPECT_TRUE(env) << env.error().message;
  return env ? *env : nullptr;
}

std::unique_ptr<onnx::Session> tone_session() {
  auto session = onnx::Session::open(environment(), kToneModel, {.intra_op_threads = 2});
  EXPECT_TRUE(session) << session.error().message;
  return session ? std::move(*session) : nullptr;
}

TEST(OnnxRuntime, LoadsTheRuntimeAtApi29AndSharesOneEnvironment) {
  auto api = onnx::runtime_api();
  ASSERT_TRUE(api) << api.error().message;
  EXPECT_NE(*api, nullptr);
  auto again = onnx::load_runtime(onnx::runtime_library());
  ASSERT_TRUE(again) << again.error().message;

  auto first = shared_onnx_environment();
  auto second = shared_onnx_environment();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());
}

TEST(OnnxRuntime, LoadFailuresSayWhy) {
  auto missing = onnx::load_runtime("/nonexistent/libonnxruntime.so.1");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message.rfind("could not load the runtime library: /nonexistent/libonnxruntime.so.1", 0),
            0u)
      << missing.error().message;

  auto not_runtime = onnx::load_runtime("libm.so.6");
  ASSERT_FALSE(not_runtime);
  EXPECT_EQ(not_runtime.error().message, "libm.so.6 is not ONNX Runtime");
}

TEST(OnnxRuntime, TheSharedSlotTriesAgainAfterAFailure) {
  SharedSlot<int> slot;
  int calls = 0;
  const auto make = [&]() -> Result<std::unique_ptr<int>> {
    if (++calls == 1) return fail_with("starting ONNX Runtime: not yet");
    return std::make_unique<int>(calls);
  };
  auto failed = slot.get(make);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "starting ONNX Runtime: not yet");
  auto made = slot.get(make);
  ASSERT_TRUE(made);
  EXPECT_EQ(**made, 2);
  auto kept = slot.get(make);
  EXPECT_EQ(kept->get(), made->get());
  EXPECT_EQ(calls, 2);
}

TEST(OnnxSession, RunsTheStandInWithNamedInputsAndOutputs) {
  auto session = tone_session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->input_names(), (std::vector<std::string>{"input_ids", "style", "speed"}));
  EXPECT_EQ(session->output_names(), (std::vector<std::string>{"waveform"}));

  auto ids = onnx::Tensor::from_int64s(std::vector<std::int64_t>(12, 43), {1, 12});
  auto style = onnx::Tensor::from_floats(std::vector<float>(256, 0.25f), {1, 256});
  auto speed = onnx::Tensor::from_floats({1.25f}, {1});
  ASSERT_TRUE(ids && style && speed);
  auto outputs = session->run({{"input_ids", *ids}, {"style", *style}, {"speed", *speed}}, {"waveform"});
  ASSERT_TRUE(outputs) << outputs.error().message;
  ASSERT_EQ(outputs->size(), 1u);
  const onnx::Tensor& waveform = (*outputs)[0];
  EXPECT_EQ(waveform.element_type(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
  EXPECT_EQ(waveform.shape(), (std::vector<std::int64_t>{1, 5760}));  // floor(12 * 600 / 1.25)
  auto samples = waveform.floats();
  ASSERT_TRUE(samples);
  ASSERT_EQ(samples->size(), 5760u);
  EXPECT_EQ((*samples)[0], 0.0f);
  EXPECT_NEAR((*samples)[20], 0.25f, 1e-6);  // a quarter period of 300 Hz, times the style's mean
  EXPECT_NEAR((*samples)[60], -0.25f, 1e-6);

  auto wrong_type = waveform.int64s();
  ASSERT_FALSE(wrong_type);
  EXPECT_EQ(wrong_type.error().message, "the tensor holds 32-bit floats, not 64-bit integers");

  // Tensors move without losing their values: an output can feed the next run.
  onnx::Tensor moved = std::move((*outputs)[0]);
  EXPECT_EQ(moved.floats()->size(), 5760u);
  onnx::Tensor ids_moved = std::move(*ids);
  EXPECT_EQ(ids_moved.int64s()->size(), 12u);
}

TEST(OnnxSession, FailuresComeBackAsTheRuntimesMessages) {
  auto session = tone_session();
  ASSERT_TRUE(session);
  auto ids = onnx::Tensor::from_int64s({0, 0}, {1, 2});
  auto speed = onnx::Tensor::from_floats({1.0f}, {1});
  ASSERT_TRUE(ids && speed);
  auto missing_input = session->run({{"input_ids", *ids}, {"speed", *speed}}, {"waveform"});
  ASSERT_FALSE(missing_input);
  EXPECT_NE(missing_input.error().message.find("style"), std::string::npos) << missing_input.error().message;

  auto style = onnx::Tensor::from_floats(std::vector<float>(256, 0.5f), {1, 256});
  auto unknown_output = session->run({{"input_ids", *ids}, {"style", *style}, {"speed", *speed}}, {"audio"});
  ASSERT_FALSE(unknown_output);
  EXPECT_NE(unknown_output.error().message.find("audio"), std::string::npos) << unknown_output.error().message;

  test::TempFolder temp;
  auto no_model = onnx::Session::open(environment(), temp / "model.onnx", {});
  ASSERT_FALSE(no_model);
  EXPECT_FALSE(no_model.error().message.empty());
  test::write_text(temp / "broken.onnx", "not a model");
  EXPECT_FALSE(onnx::Session::open(environment(), temp / "broken.onnx", {}));
}

TEST(OnnxTensor, ShapeMustFitTheValues) {
  auto short_of_values = onnx::Tensor::from_floats({1, 2, 3}, {2, 2});
  ASSERT_FALSE(short_of_values);
  EXPECT_EQ(short_of_values.error().message, "a tensor of the shape [2, 2] holds 4 values, not 3");
  auto negative = onnx::Tensor::from_int64s({}, {1, -1});
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().message, "a tensor cannot have the shape [1, -1]");
  auto empty = onnx::Tensor::from_floats({}, {1, 16, 0, 64});
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->shape(), (std::vector<std::int64_t>{1, 16, 0, 64}));
  EXPECT_TRUE(empty->floats()->empty());
}

}  // namespace
}  // namespace kr::speech

#pragma once
// ONNX Runtime for the speech engines: the runtime library loaded at run
// time, the one environment of the process, and small owning wrappers for
// sessions, tensors and runs.
//
// The runtime is not linked: its library is opened with dlopen on first use
// and reached through OrtGetApiBase() at API version 29. The library is the
// first of:
//   - the file named by KR_ONNXRUNTIME_LIBRARY, when it is set and not empty;
//   - libonnxruntime.so.1 beside the program;
//   - the copy the build was made against (scripts/setup.d/onnxruntime.sh);
//   - libonnxruntime.so.1 on the system's library path.
//
// Every wrapper owns its runtime object and releases it when destroyed; none
// may be copied. Errors of the runtime come back as its own message.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <onnxruntime_c_api.h>

#include "core/result.hpp"

namespace kr::speech::onnx {

// The API version the program is written against.
inline constexpr std::uint32_t kApiVersion = 29;

// The library the runtime is loaded from (see the list above).
std::filesystem::path runtime_library();

// Opens `library` and asks it for API version 29. Every call opens the
// library again (the system shares one copy); use `runtime_api` instead.
// Errors: "could not load the runtime library: <reason>", "<library> is not
// ONNX Runtime", "ONNX Runtime <version> does not offer API version 29".
Result<const OrtApi*> load_runtime(const std::filesystem::path& library);

// The runtime's API table, loaded from `runtime_library()` on the first call
// that succeeds; a failure is not remembered, so a later call tries again.
// Never unloaded while the program runs.
Result<const OrtApi*> runtime_api();

// The name of a tensor element type in messages ("32-bit float").
std::string element_type_name(ONNXTensorElementDataType type);

// One ONNX Runtime environment, which every session is made in.
class Environment {
 public:
  // A new environment with the runtime's default settings, its log lines
  // tagged with `name`.
  static Result<std::unique_ptr<Environment>> create(std::string_view name);
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  const OrtApi& api() const { return *api_; }
  OrtEnv* get() const { return env_; }

 private:
  Environment(const OrtApi* api, OrtEnv* env) : api_(api), env_(env) {}
  const OrtApi* api_;
  OrtEnv* env_;
};

// A tensor: either one the program made over values it owns, or one a run
// gave back (owned by the runtime's allocator). Moving keeps the values in
// place, so a run's output can be handed to the next run as an input.
class Tensor {
 public:
  // A tensor of `shape` over `values` (in storage order). The product of the
  // dimensions must equal the number of values; every dimension must be at
  // least 0.
  static Result<Tensor> from_floats(std::vector<float> values, std::vector<std::int64_t> shape);
  static Result<Tensor> from_int64s(std::vector<std::int64_t> values, std::vector<std::int64_t> shape);
  // Takes over a value the runtime made.
  static Tensor adopt(const OrtApi& api, OrtValue* value) { return Tensor(&api, value, {}); }

  Tensor(Tensor&& other) noexcept;
  Tensor& operator=(Tensor&& other) noexcept;
  ~Tensor();
  Tensor(const Tensor&) = delete;
  Tensor& operator=(const Tensor&) = delete;

  Result<ONNXTensorElementDataType> element_type() const;
  Result<std::vector<std::int64_t>> shape() const;
  // All elements in storage order, whatever the shape. Fails when the tensor
  // holds another element type ("the tensor holds 64-bit integers, not
  // 32-bit floats"). The view lives as long as the tensor.
  Result<std::span<const float>> floats() const;
  Result<std::span<const std::int64_t>> int64s() const;

  OrtValue* get() const { return value_; }

 private:
  using Storage = std::variant<std::monostate, std::vector<float>, std::vector<std::int64_t>>;
  Tensor(const OrtApi* api, OrtValue* value, Storage storage)
      : api_(api), value_(value), storage_(std::move(storage)) {}
  template <class T>
  Result<std::span<const T>> elements(ONNXTensorElementDataType wanted) const;

  const OrtApi* api_ = nullptr;
  OrtValue* value_ = nullptr;
  Storage storage_;
};

// How a session is made. Every session turns on the runtime's automatic
// choice of execution provider with the maximum-efficiency device policy and
// appends no provider of its own.
struct SessionSettings {
  // Threads of the intra-operator pool; 0 leaves the runtime's default.
  int intra_op_threads = 0;
};

// One model, loaded from a file (with any external data files beside it).
// Runs may come from several threads at once; callers that must keep runs
// apart hold their own lock.
class Session {
 public:
  // One named input of a run; `tensor` must stay alive during the run.
  struct Input {
    std::string_view name;
    const Tensor& tensor;
  };

  static Result<std::unique_ptr<Session>> open(std::shared_ptr<const Environment> environment,
                                               const std::filesystem::path& model, const SessionSettings& settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The model's input and output names, in the order the graph declares them.
  const std::vector<std::string>& input_names() const { return input_names_; }
  const std::vector<std::string>& output_names() const { return output_names_; }

  // Runs the model on `inputs` and gives back the outputs named in `outputs`,
  // in that order.
  Result<std::vector<Tensor>> run(std::span<const Input> inputs, std::span<const std::string_view> outputs) const;
  Result<std::vector<Tensor>> run(std::initializer_list<Input> inputs,
                                  std::initializer_list<std::string_view> outputs) const {
    return run(std::span<const Input>(inputs.begin(), inputs.size()),
               std::span<const std::string_view>(outputs.begin(), outputs.size()));
  }

  OrtSession* get() const { return session_; }

 private:
  Session(std::shared_ptr<const Environment> environment, OrtSession* session)
      : environment_(std::move(environment)), session_(session) {}
  std::shared_ptr<const Environment> environment_;
  OrtSession* session_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
};

}  // namespace kr::speech::onnx

namespace kr::speech {

// The process's one ONNX Runtime environment, named "kestrova", made on the
// first call that succeeds and kept until the program ends; the local voice
// and the voice-clone engines share it. A failure leaves nothing behind, so
// the next call tries again. Error: "starting ONNX Runtime: <reason>".
Result<std::shared_ptr<const onnx::Environment>> shared_onnx_environment();

}  // namespace kr::speech

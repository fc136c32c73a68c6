#include "speech/onnx.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "core/project_error.hpp"
#include "speech/engine_cache.hpp"

namespace kr::speech::onnx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLibraryName = "libonnxruntime.so.1";

// The loaded runtime: its API table and the description of plain CPU memory
// that tensors over the program's own values are made with.
struct Runtime {
  const OrtApi* api = nullptr;
  OrtMemoryInfo* cpu_memory = nullptr;
};

// Turns a runtime status into a result, releasing the status.
Result<void> check(const OrtApi& api, OrtStatus* status) {
  if (!status) return {};
  std::string message = api.GetErrorMessage(status);
  api.ReleaseStatus(status);
  if (message.empty()) message = "ONNX Runtime failed without saying why";
  return fail_with(std::move(message));
}

Result<const Runtime*> runtime() {
  static std::mutex mutex;
  static Runtime loaded;
  std::lock_guard lock(mutex);
  if (loaded.api) return &loaded;
  KR_TRY_ASSIGN(const OrtApi* api, load_runtime(runtime_library()));
  OrtMemoryInfo* memory = nullptr;
  KR_TRY(check(*api, api->CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &memory)));
  loaded.cpu_memory = memory;
  loaded.api = api;
  return &loaded;
}

std::string shape_text(std::span<const std::int64_t> shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(shape[i]);
  }
  return text + "]";
}

// The values a tensor of `shape` holds, or an error for a negative
// dimension or a count that would not fit.
Result<std::size_t> element_count(std::span<const std::int64_t> shape) {
  std::size_t count = 1;
  for (std::int64_t d : shape) {
    if (d < 0) return fail_with("a tensor cannot have the shape " + shape_text(shape));
    if (d != 0 && count > SIZE_MAX / static_cast<std::size_t>(d))
      return fail_with("a tensor of the shape " + shape_text(shape) + " is too large");
    count *= static_cast<std::size_t>(d);
  }
  return count;
}

template <class T>
Result<OrtValue*> value_over(std::vector<T>& values, std::span<const std::int64_t> shape,
                             ONNXTensorElementDataType type, const Runtime& rt) {
  KR_TRY_ASSIGN(const std::size_t count, element_count(shape));
  if (count != values.size())
    return fail_with("a tensor of the shape " + shape_text(shape) + " holds " + std::to_string(count) +
                     " values, not " + std::to_string(values.size()));
  OrtValue* value = nullptr;
  KR_TRY(check(*rt.api, rt.api->CreateTensorWithDataAsOrtValue(rt.cpu_memory, values.data(),
                                                                values.size() * sizeof(T), shape.data(),
                                                                shape.size(), type, &value)));
  return value;
}

// The model's input or output names through `count` and `name`.
template <class Count, class Name>
Result<std::vector<std::string>> session_names(const OrtApi& api, OrtSession* session, Count count, Name name) {
  OrtAllocator* allocator = nullptr;
  KR_TRY(check(api, api.GetAllocatorWithDefaultOptions(&allocator)));
  std::size_t n = 0;
  KR_TRY(check(api, (api.*count)(session, &n)));
  std::vector<std::string> names;
  names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char* text = nullptr;
    KR_TRY(check(api, (api.*name)(session, i, allocator, &text)));
    names.emplace_back(text);
    KR_TRY(check(api, api.AllocatorFree(allocator, text)));
  }
  return names;
}

}  // namespace

fs::path runtime_library() {
  if (const char* named = std::getenv("KR_ONNXRUNTIME_LIBRARY"); named && *named) return named;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    fs::path beside = program.parent_path() / kLibraryName;
    if (fs::is_regular_file(beside, error)) return beside;
  }
#ifdef KR_ONNXRUNTIME_BUILD_LIBRARY
  if (fs::is_regular_file(KR_ONNXRUNTIME_BUILD_LIBRARY, error)) return KR_ONNXRUNTIME_BUILD_LIBRARY;
#endif
  return kLibraryName;
}

Result<const OrtApi*> load_runtime(const fs::path& library) {
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    return fail_with(std::string("could not load the runtime library: ") + (reason ? reason : library.c_str()));
  }
  using GetApiBase = const OrtApiBase* (*)();
  auto get_api_base = reinterpret_cast<GetApiBase>(::dlsym(handle, "OrtGetApiBase"));
  const OrtApiBase* base = get_api_base ? get_api_base() : nullptr;
  if (!base) {
    ::dlclose(handle);
    return fail_with(core::path_display(library) + " is not ONNX Runtime");
  }
  const OrtApi* api = base->GetApi(kApiVersion);
  if (!api) {
    std::string version = base->GetVersionString ? base->GetVersionString() : "of unknown version";
    ::dlclose(handle);
    return fail_with("ONNX Runtime " + version + " does not offer API version " + std::to_string(kApiVersion));
  }
  // The library stays loaded for the life of the process.
  return api;
}

Result<const OrtApi*> runtime_api() {
  KR_TRY_ASSIGN(const Runtime* rt, runtime());
  return rt->api;
}

std::string element_type_name(ONNXTensorElementDataType type) {
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return "32-bit floats";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE: return "64-bit floats";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: return "16-bit floats";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BFLOAT16: return "bfloat16 values";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return "64-bit integers";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return "32-bit integers";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT16: return "16-bit integers";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8: return "8-bit integers";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8: return "8-bit unsigned integers";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: return "booleans";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_STRING: return "strings";
    default: return "elements of type " + std::to_string(static_cast<int>(type));
  }
}

// ---- Environment

Result<std::unique_ptr<Environment>> Environment::create(std::string_view name) {
  KR_TRY_ASSIGN(const Runtime* rt, runtime());
  OrtEnv* env = nullptr;
  KR_TRY(check(*rt->api, rt->api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, std::string(name).c_str(), &env)));
  return std::unique_ptr<Environment>(new Environment(rt->api, env));
}

Environment::~Environment() { api_->ReleaseEnv(env_); }

// ---- Tensor

Result<Tensor> Tensor::from_floats(std::vector<float> values, std::vector<std::int64_t> shape) {
  KR_TRY_ASSIGN(const Runtime* rt, runtime());
  KR_TRY_ASSIGN(OrtValue* value, value_over(values, shape, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, *rt));
  return Tensor(rt->api, value, std::move(values));
}

Result<Tensor> Tensor::from_int64s(std::vector<std::int64_t> values, std::vector<std::int64_t> shape) {
  KR_TRY_ASSIGN(const Runtime* rt, runtime());
  KR_TRY_ASSIGN(OrtValue* value, value_over(values, shape, ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, *rt));
  return Tensor(rt->api, value, std::move(values));
}

Tensor::Tensor(Tensor&& other) noexcept
    : api_(other.api_), value_(std::exchange(other.value_, nullptr)), storage_(std::move(other.storage_)) {}

Tensor& Tensor::operator=(Tensor&& other) noexcept {
  if (this != &other) {
    if (value_) api_->ReleaseValue(value_);
    api_ = other.api_;
    value_ = std::exchange(other.value_, nullptr);
    storage_ = std::move(other.storage_);
  }
  return *this;
}

Tensor::~Tensor() {
  if (value_) api_->ReleaseValue(value_);
}

Result<ONNXTensorElementDataType> Tensor::element_type() const {
  OrtTensorTypeAndShapeInfo* info = nullptr;
  KR_TRY(check(*api_, api_->GetTensorTypeAndShape(value_, &info)));
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  auto got = check(*api_, api_->GetTensorElementType(info, &type));
  api_->ReleaseTensorTypeAndShapeInfo(info);
  KR_TRY(got);
  return type;
}

Result<std::vector<std::int64_t>> Tensor::shape() const {
  OrtTensorTypeAndShapeInfo* info = nullptr;
  KR_TRY(check(*api_, api_->GetTensorTypeAndShape(value_, &info)));
  std::size_t rank = 0;
  std::vector<std::int64_t> dims;
  auto got = check(*api_, api_->GetDimensionsCount(info, &rank));
  if (got) {
    dims.resize(rank);
    got = check(*api_, api_->GetDimensions(info, dims.data(), rank));
  }
  api_->ReleaseTensorTypeAndShapeInfo(info);
  KR_TRY(got);
  return dims;
}

template <class T>
Result<std::span<const T>> Tensor::elements(ONNXTensorElementDataType wanted) const {
  OrtTensorTypeAndShapeInfo* info = nullptr;
  KR_TRY(check(*api_, api_->GetTensorTypeAndShape(value_, &info)));
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  std::size_t count = 0;
  auto got = check(*api_, api_->GetTensorElementType(info, &type));
  if (got) got = check(*api_, api_->GetTensorShapeElementCount(info, &count));
  api_->ReleaseTensorTypeAndShapeInfo(info);
  KR_TRY(got);
  if (type != wanted)
    return fail_with("the tensor holds " + element_type_name(type) + ", not " + element_type_name(wanted));
  if (count == 0) return std::span<const T>();
  void* data = nullptr;
  KR_TRY(check(*api_, api_->GetTensorMutableData(value_, &data)));
  return std::span<const T>(static_cast<const T*>(data), count);
}

Result<std::span<const float>> Tensor::floats() const {
  return elements<float>(ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
}

Result<std::span<const std::int64_t>> Tensor::int64s() const {
  return elements<std::int64_t>(ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64);
}

// ---- Session

Result<std::unique_ptr<Session>> Session::open(std::shared_ptr<const Environment> environment, const fs::path& model,
                                               const SessionSettings& settings) {
  const OrtApi& api = environment->api();
  OrtSessionOptions* options = nullptr;
  KR_TRY(check(api, api.CreateSessionOptions(&options)));
  std::unique_ptr<OrtSessionOptions, void (*)(OrtSessionOptions*)> owned_options(options, api.ReleaseSessionOptions);
  KR_TRY(check(api, api.SessionOptionsSetEpSelectionPolicy(options, OrtExecutionProviderDevicePolicy_MAX_EFFICIENCY)));
  if (settings.intra_op_threads > 0) KR_TRY(check(api, api.SetIntraOpNumThreads(options, settings.intra_op_threads)));

  OrtSession* session = nullptr;
  KR_TRY(check(api, api.CreateSession(environment->get(), model.c_str(), options, &session)));
  std::unique_ptr<Session> made(new Session(std::move(environment), session));
  KR_TRY_ASSIGN(made->input_names_,
                session_names(api, session, &OrtApi::SessionGetInputCount, &OrtApi::SessionGetInputName));
  KR_TRY_ASSIGN(made->output_names_,
                session_names(api, session, &OrtApi::SessionGetOutputCount, &OrtApi::SessionGetOutputName));
  return made;
}

Session::~Session() { environment_->api().ReleaseSession(session_); }

Result<std::vector<Tensor>> Session::run(std::span<const Input> inputs,
                                         std::span<const std::string_view> outputs) const {
  const OrtApi& api = environment_->api();
  // The runtime wants NUL-terminated names.
  std::vector<std::string> names;
  names.reserve(inputs.size() + outputs.size());
  std::vector<const char*> input_names;
  std::vector<const OrtValue*> input_values;
  for (const Input& input : inputs) {
    input_names.push_back(names.emplace_back(input.name).c_str());
    input_values.push_back(input.tensor.get());
  }
  std::vector<const char*> output_names;
  for (std::string_view output : outputs) output_names.push_back(names.emplace_back(output).c_str());

  std::vector<OrtValue*> values(outputs.size(), nullptr);
  auto ran = check(api, api.Run(session_, nullptr, input_names.data(), input_values.data(), input_values.size(),
                                output_names.data(), output_names.size(), values.data()));
  std::vector<Tensor> tensors;
  tensors.reserve(values.size());
  for (OrtValue* value : values) {
    if (value) tensors.push_back(Tensor::adopt(api, value));
  }
  KR_TRY(ran);
  if (tensors.size() != outputs.size()) return fail_with("ONNX Runtime gave back fewer outputs than were asked for");
  return tensors;
}

}  // namespace kr::speech::onnx

namespace kr::speech {

Result<std::shared_ptr<const onnx::Environment>> shared_onnx_environment() {
  static SharedSlot<onnx::Environment> slot;
  return slot.get([]() -> Result<std::unique_ptr<onnx::Environment>> {
    auto made = onnx::Environment::create("kestrova");
    if (!made) return fail_with("starting ONNX Runtime: " + made.error().message);
    return made;
  });
}

}  // namespace kr::speech

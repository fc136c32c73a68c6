#include "speech/model_files.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <system_error>

#include "core/project_error.hpp"
#include "platform/paths.hpp"
#include "speech/model_store.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKokoroFolder = "kokoro-v1.0";
constexpr std::string_view kCloneFolder = "chatterbox-turbo-q4";

// The Kokoro v1.0 model in ONNX form at a pinned revision of its repository
// on the model hub.
constexpr std::string_view kKokoroRepository =
    "/onnx-community/Kokoro-82M-v1.0-ONNX/resolve/1939ad2a8e416c0acfeecc08a694d14ef25f2231";
// The misaki pronunciation lexicons at a pinned revision, on the raw-file host.
constexpr std::string_view kLexiconFolder = "/hexgrad/misaki/fba1236595f2d2bf21d414ba6e57d25256afada3/misaki/data";
// The voice-cloning model at a pinned revision of its repository on the hub.
constexpr std::string_view kCloneRepository =
    "/ResembleAI/chatterbox-turbo-ONNX/resolve/d21799bd0354adb85e348b8a0442a8405110a2cf";
// The whisper.cpp models on the hub. Not pinned to a revision: the digest
// decides what is accepted.
constexpr std::string_view kWhisperRepository = "/ggerganov/whisper.cpp/resolve/main";

// The published files, the one place their digests and lengths are kept.
// The Kokoro files are those of the revision above (the full-precision
// onnx/model.onnx), the lexicons those of the misaki commit above, the
// voice-cloning files those of its revision above; the whisper.cpp files are
// those of its main branch.
constexpr std::array<PinnedModelFile, 20> kPinnedFiles = {{
    {"ggml-base.bin", "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe", 147951465},
    {"ggml-small.bin", "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b", 487601967},
    {"kokoro-v1.0/model.onnx", "8fbea51ea711f2af382e88c833d9e288c6dc82ce5e98421ea61c058ce21a34cb", 325532232},
    {"kokoro-v1.0/us_gold.json", "dc414872a49a28ae6c141463d502fd945f3b2fde040484fdc47d00cc4612686f", 3000469},
    {"kokoro-v1.0/us_silver.json", "de8f67be911bb6c659187b4a65fd966b6a30e56350e0f790d763210b053ac475", 3099517},
    {"kokoro-v1.0/voices/am_fenrir.bin", "c27989f741f7ee34d273a39d8a595cc0837d35f5ced9a29b7cc162614616df43", 522240},
    {"kokoro-v1.0/voices/am_michael.bin", "1d1f21dd8da39c30705cd4c75d039d265e9bc4a2a93ed09bc9e1b1225eb95ba1", 522240},
    {"kokoro-v1.0/voices/am_puck.bin", "fcf73c989033e9233e0b98713eca600c8c74dcc1614b37009d5450ff4a2274a0", 522240},
    {"kokoro-v1.0/voices/af_heart.bin", "d583ccff3cdca2f7fae535cb998ac07e9fcb90f09737b9a41fa2734ec44a8f0b", 522240},
    {"kokoro-v1.0/voices/af_bella.bin", "f69d836209b78eb8c66e75e3cda491e26ea838a3674257e9d4e5703cbaf55c8b", 522240},
    {"kokoro-v1.0/voices/af_nicole.bin", "cd2191ab31b914ed7b318416b0e4440fdf392ddad9106a060819aa600a64f59a", 522240},
    {"chatterbox-turbo-q4/tokenizer.json", "3f04e34bea22f9144d1a19151154095bc9ce0430bf421304f5797e716288a906",
     3562272},
    {"chatterbox-turbo-q4/onnx/speech_encoder_q4.onnx",
     "37956c20b67bed85a0da4bc83509d67b5969a1b257d1c546516a5236a17ad71e", 1200346},
    {"chatterbox-turbo-q4/onnx/speech_encoder_q4.onnx_data",
     "58956db217c6443e49c91bdd54d7cf76b4a243f225c748b7bf746459fc27bc7d", 229560112},
    {"chatterbox-turbo-q4/onnx/embed_tokens_q4.onnx",
     "fd6ba1d22902e8f539d3dd6d7c1c44b98ebb4c84ebbb5e47fcb826ddcf667561", 2844},
    {"chatterbox-turbo-q4/onnx/embed_tokens_q4.onnx_data",
     "f54a51e234b509b64c3a03bb79e1149fba7e2eba6c2d9c222f18883379e1f5d8", 37286384},
    {"chatterbox-turbo-q4/onnx/language_model_q4.onnx",
     "b39d03d3f8b943b9e60c6fce3fb41191dbc1df4589f913291db1e214eef669b1", 274572},
    {"chatterbox-turbo-q4/onnx/language_model_q4.onnx_data",
     "2c029dc0acf48752473d8c74c72b5ceaaad76b9886fe106eaf2022142d5b5d5e", 204456572},
    {"chatterbox-turbo-q4/onnx/conditional_decoder_q4.onnx",
     "dccb7a6cea3472dc7f7d070eeb70ade18e6327fb4ec61a3d62cf211bfed90ea2", 2179022},
    {"chatterbox-turbo-q4/onnx/conditional_decoder_q4.onnx_data",
     "b5c5317e0b79a1a19dd3d5e2b2091ea06b15716716ab801a54eaeb906c6971ec", 246397384},
}};

constexpr const PinnedModelFile* find_in(std::span<const PinnedModelFile> table, std::string_view place) {
  for (const auto& entry : table) {
    if (entry.place == place) return &entry;
  }
  return nullptr;
}

constexpr std::string_view pinned(std::string_view place) { return find_in(kPinnedFiles, place)->sha256; }

constexpr std::uint64_t pinned_size(std::string_view place) {
  const PinnedModelFile* entry = find_in(kPinnedFiles, place);
  return entry != nullptr ? entry->size : 0;
}

// The table a test put in place of this build's, if any.
std::atomic<const std::span<const PinnedModelFile>*> replaced_table{nullptr};

constexpr std::array<LocalVoice, 6> kLocalVoices = {{
    {"am_fenrir", "Fenrir", pinned("kokoro-v1.0/voices/am_fenrir.bin"), false},
    {"am_michael", "Michael", pinned("kokoro-v1.0/voices/am_michael.bin"), false},
    {"am_puck", "Puck", pinned("kokoro-v1.0/voices/am_puck.bin"), false},
    {"af_heart", "Heart", pinned("kokoro-v1.0/voices/af_heart.bin"), true},
    {"af_bella", "Bella", pinned("kokoro-v1.0/voices/af_bella.bin"), true},
    {"af_nicole", "Nicole", pinned("kokoro-v1.0/voices/af_nicole.bin"), true},
}};

// The voice-cloning files in download order.
constexpr std::array<std::string_view, 9> kCloneFiles = {
    "tokenizer.json",
    "onnx/speech_encoder_q4.onnx",
    "onnx/speech_encoder_q4.onnx_data",
    "onnx/embed_tokens_q4.onnx",
    "onnx/embed_tokens_q4.onnx_data",
    "onnx/language_model_q4.onnx",
    "onnx/language_model_q4.onnx_data",
    "onnx/conditional_decoder_q4.onnx",
    "onnx/conditional_decoder_q4.onnx_data",
};

// A file of a set: its digest and size are those pinned for
// "<set folder>/<name>".
ModelFile set_file(const ModelStoreSettings& settings, std::string_view set_folder, std::string name,
                   std::string source_url) {
  const std::string place = std::string(set_folder) + "/" + name;
  const PinnedModelFile* entry = find_pinned_file(settings.pinned, place);
  return {std::move(name), std::move(source_url), entry ? std::string(entry->sha256) : std::string(),
          entry ? entry->size : 0};
}

// The bytes this build pins for the files of a set: `names` under `set_folder`.
template <class Names>
std::uint64_t pinned_set_size(std::string_view set_folder, const Names& names) {
  std::uint64_t total = 0;
  for (const auto& name : names) total += pinned_size(std::string(set_folder) + "/" + std::string(name));
  return total;
}

// `folder` as the screens show it, with "~" for the home folder.
std::string shown_folder_text(const fs::path& folder) {
  const std::string text = core::path_display(folder);
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return text;
  std::string prefix = fs::path(home).lexically_normal().string();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (text == prefix) return "~";
  if (text.size() > prefix.size() && text.starts_with(prefix) && text[prefix.size()] == '/') {
    return "~" + text.substr(prefix.size());
  }
  return text;
}

// True when each of `files` is a regular file (links followed) in `folder`.
bool all_regular_files(const std::optional<fs::path>& folder, const std::vector<ModelFile>& files) {
  if (!folder) return false;
  for (const auto& file : files) {
    std::error_code error;
    if (!fs::is_regular_file(fs::status(*folder / file.relative_name, error))) return false;
  }
  return true;
}

constexpr std::string_view kNoModelsFolder = "No folder for speech models is known: set KR_WHISPER_MODELS to one.";

std::optional<fs::path> in_models_folder(std::string_view name) {
  auto models = speech_models_dir();
  if (!models) return std::nullopt;
  return *models / name;
}

}  // namespace

std::string shown_path(const fs::path& path) { return shown_folder_text(path); }

std::span<const PinnedModelFile> pinned_model_files() { return kPinnedFiles; }

const PinnedModelFile* find_pinned_file(std::span<const PinnedModelFile> table, std::string_view place) {
  return find_in(table, place);
}

std::span<const PinnedModelFile> store_pinned_model_files() {
  const std::span<const PinnedModelFile>* table = replaced_table.load();
  return table != nullptr ? *table : std::span<const PinnedModelFile>(kPinnedFiles);
}

void replace_store_pinned_model_files(const std::span<const PinnedModelFile>* table) { replaced_table.store(table); }

std::optional<fs::path> speech_models_dir() {
  if (const char* value = std::getenv("KR_WHISPER_MODELS"); value && *value) return fs::path(value);
  return platform::user_folders().models;
}

std::optional<fs::path> kokoro_model_dir() { return in_models_folder(kKokoroFolder); }

std::optional<fs::path> voice_clone_model_dir() { return in_models_folder(kCloneFolder); }

std::span<const LocalVoice> local_voices() { return kLocalVoices; }

const LocalVoice* find_local_voice(std::string_view id) {
  for (const auto& voice : kLocalVoices) {
    if (voice.id == id) return &voice;
  }
  return nullptr;
}

std::vector<ModelFile> kokoro_model_files(const ModelStoreSettings& settings) {
  const std::string repository = settings.model_hub + std::string(kKokoroRepository);
  const std::string lexicons = settings.raw_file_host + std::string(kLexiconFolder);
  std::vector<ModelFile> files;
  files.reserve(3 + kLocalVoices.size());
  files.push_back(set_file(settings, kKokoroFolder, "model.onnx", repository + "/onnx/model.onnx"));
  files.push_back(set_file(settings, kKokoroFolder, "us_gold.json", lexicons + "/us_gold.json"));
  files.push_back(set_file(settings, kKokoroFolder, "us_silver.json", lexicons + "/us_silver.json"));
  for (const auto& voice : kLocalVoices) {
    std::string name = "voices/" + std::string(voice.id) + ".bin";
    std::string source = repository + "/" + name;
    files.push_back(set_file(settings, kKokoroFolder, std::move(name), std::move(source)));
  }
  return files;
}

std::vector<std::string> kokoro_file_urls(const ModelFile& file, const ModelStoreSettings& settings) {
  std::string mirror_name = file.relative_name;
  for (char& c : mirror_name) {
    if (c == '/') c = '-';
  }
  return {settings.model_server + "/kokoro-" + mirror_name, file.source_url};
}

std::uint64_t kokoro_download_size() {
  std::uint64_t total = 0;
  for (const auto& file : kokoro_model_files({.pinned = kPinnedFiles})) total += file.size;
  return total;
}

bool kokoro_model_installed() { return all_regular_files(kokoro_model_dir(), kokoro_model_files()); }

Result<void> remove_kokoro_model() {
  const auto folder = kokoro_model_dir();
  if (!folder) return {};
  std::lock_guard lock(kokoro_model_lock());  // not while a download or a load is at work
  std::error_code error;
  const auto status = fs::status(*folder, error);
  if (error || !fs::exists(status)) return {};
  fs::remove_all(*folder, error);
  if (error) return fail_with("removing " + core::path_display(*folder) + ": " + error.message());
  return {};
}

std::vector<ModelFile> clone_model_files(const ModelStoreSettings& settings) {
  const std::string repository = settings.model_hub + std::string(kCloneRepository);
  std::vector<ModelFile> files;
  files.reserve(kCloneFiles.size());
  for (const std::string_view file : kCloneFiles) {
    std::string name(file);
    std::string source = repository + "/" + name;
    files.push_back(set_file(settings, kCloneFolder, std::move(name), std::move(source)));
  }
  return files;
}

std::uint64_t clone_model_download_size() { return pinned_set_size(kCloneFolder, kCloneFiles); }

bool clone_model_installed() { return all_regular_files(voice_clone_model_dir(), clone_model_files()); }

std::string_view whisper_model_size_name(WhisperModelSize size) {
  return size == WhisperModelSize::Small ? "small" : "base";
}

std::string whisper_model_file_name(WhisperModelSize size) {
  return "ggml-" + std::string(whisper_model_size_name(size)) + ".bin";
}

std::uint64_t whisper_model_bytes(WhisperModelSize size) { return pinned_size(whisper_model_file_name(size)); }

std::optional<fs::path> whisper_model_path(WhisperModelSize size) {
  return in_models_folder(whisper_model_file_name(size));
}

bool whisper_model_present(WhisperModelSize size) {
  const auto path = whisper_model_path(size);
  if (!path) return false;
  std::error_code error;
  const auto status = fs::status(*path, error);
  if (error || !fs::is_regular_file(status)) return false;
  const auto length = fs::file_size(*path, error);
  return !error && length == whisper_model_bytes(size);
}

std::vector<std::string> whisper_model_urls(WhisperModelSize size, const ModelStoreSettings& settings) {
  const std::string name = whisper_model_file_name(size);
  return {settings.model_server + "/" + name, settings.model_hub + std::string(kWhisperRepository) + "/" + name};
}

std::string whisper_model_placement(WhisperModelSize size) {
  const auto models = speech_models_dir();
  if (!models) return std::string(kNoModelsFolder);
  return "Have " + whisper_model_file_name(size) + " already? Put it in " + shown_folder_text(*models) + ".";
}

std::string kokoro_model_placement() {
  const auto folder = kokoro_model_dir();
  if (!folder) return std::string(kNoModelsFolder);
  return "Have the Kokoro files already? Put model.onnx, us_gold.json, us_silver.json and voices/*.bin in " +
         shown_folder_text(*folder) + ".";
}

std::string clone_model_placement() {
  const auto folder = voice_clone_model_dir();
  if (!folder) return std::string(kNoModelsFolder);
  return "Have the Chatterbox files already? Put tokenizer.json and onnx/*.onnx with their .onnx_data files in " +
         shown_folder_text(*folder) + ".";
}

std::string megabytes_text(std::uint64_t bytes) {
  return std::to_string((bytes + 500'000) / 1'000'000) + " MB";
}

}  // namespace kr::speech

#include "speech/model_files.hpp"

#include <array>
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

constexpr std::uint64_t kModelSize = 325532232;
constexpr std::uint64_t kGoldLexiconSize = 3000469;
constexpr std::uint64_t kSilverLexiconSize = 3099517;
constexpr std::uint64_t kVoiceFileSize = 522240;

// The published files' SHA-256 digests, the one place they are kept. An
// empty digest is one this build lacks: the file is never downloaded.
constexpr std::array<PinnedDigest, 20> kPinnedDigests = {{
    {"ggml-base.bin", ""},
    {"ggml-small.bin", ""},
    {"kokoro-v1.0/model.onnx", ""},
    {"kokoro-v1.0/us_gold.json", ""},
    {"kokoro-v1.0/us_silver.json", ""},
    {"kokoro-v1.0/voices/am_fenrir.bin", ""},
    {"kokoro-v1.0/voices/am_michael.bin", ""},
    {"kokoro-v1.0/voices/am_puck.bin", ""},
    {"kokoro-v1.0/voices/af_heart.bin", ""},
    {"kokoro-v1.0/voices/af_bella.bin", ""},
    {"kokoro-v1.0/voices/af_nicole.bin", ""},
    {"chatterbox-turbo-q4/tokenizer.json", ""},
    {"chatterbox-turbo-q4/onnx/speech_encoder_q4.onnx", ""},
    {"chatterbox-turbo-q4/onnx/speech_encoder_q4.onnx_data", ""},
    {"chatterbox-turbo-q4/onnx/embed_tokens_q4.onnx", ""},
    {"chatterbox-turbo-q4/onnx/embed_tokens_q4.onnx_data", ""},
    {"chatterbox-turbo-q4/onnx/language_model_q4.onnx", ""},
    {"chatterbox-turbo-q4/onnx/language_model_q4.onnx_data", ""},
    {"chatterbox-turbo-q4/onnx/conditional_decoder_q4.onnx", ""},
    {"chatterbox-turbo-q4/onnx/conditional_decoder_q4.onnx_data", ""},
}};

constexpr std::string_view find_in(std::span<const PinnedDigest> table, std::string_view place) {
  for (const auto& entry : table) {
    if (entry.place == place) return entry.sha256;
  }
  return {};
}

constexpr std::string_view pinned(std::string_view place) { return find_in(kPinnedDigests, place); }

constexpr std::array<LocalVoice, 6> kLocalVoices = {{
    {"am_fenrir", "Fenrir", pinned("kokoro-v1.0/voices/am_fenrir.bin"), false},
    {"am_michael", "Michael", pinned("kokoro-v1.0/voices/am_michael.bin"), false},
    {"am_puck", "Puck", pinned("kokoro-v1.0/voices/am_puck.bin"), false},
    {"af_heart", "Heart", pinned("kokoro-v1.0/voices/af_heart.bin"), true},
    {"af_bella", "Bella", pinned("kokoro-v1.0/voices/af_bella.bin"), true},
    {"af_nicole", "Nicole", pinned("kokoro-v1.0/voices/af_nicole.bin"), true},
}};

// The voice-cloning files in download order with their published lengths.
struct CloneFile {
  std::string_view name;
  std::uint64_t size;
};
constexpr std::array<CloneFile, 9> kCloneFiles = {{
    {"tokenizer.json", 3562272},
    {"onnx/speech_encoder_q4.onnx", 1200346},
    {"onnx/speech_encoder_q4.onnx_data", 229560112},
    {"onnx/embed_tokens_q4.onnx", 2844},
    {"onnx/embed_tokens_q4.onnx_data", 37286384},
    {"onnx/language_model_q4.onnx", 274572},
    {"onnx/language_model_q4.onnx_data", 204456572},
    {"onnx/conditional_decoder_q4.onnx", 2179022},
    {"onnx/conditional_decoder_q4.onnx_data", 246397384},
}};

// A file of a set: its digest is the one pinned for "<set folder>/<name>".
ModelFile set_file(const ModelStoreSettings& settings, std::string_view set_folder, std::string name,
                   std::string source_url, std::uint64_t size) {
  const std::string place = std::string(set_folder) + "/" + name;
  return {std::move(name), std::move(source_url), std::string(find_pinned_digest(settings.digests, place)), size};
}

std::optional<fs::path> in_models_folder(std::string_view name) {
  auto models = speech_models_dir();
  if (!models) return std::nullopt;
  return *models / name;
}

}  // namespace

std::span<const PinnedDigest> pinned_model_digests() { return kPinnedDigests; }

std::string_view find_pinned_digest(std::span<const PinnedDigest> table, std::string_view place) {
  return find_in(table, place);
}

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
  files.push_back(set_file(settings, kKokoroFolder, "model.onnx", repository + "/onnx/model.onnx", kModelSize));
  files.push_back(set_file(settings, kKokoroFolder, "us_gold.json", lexicons + "/us_gold.json", kGoldLexiconSize));
  files.push_back(
      set_file(settings, kKokoroFolder, "us_silver.json", lexicons + "/us_silver.json", kSilverLexiconSize));
  for (const auto& voice : kLocalVoices) {
    std::string name = "voices/" + std::string(voice.id) + ".bin";
    std::string source = repository + "/" + name;
    files.push_back(set_file(settings, kKokoroFolder, std::move(name), std::move(source), kVoiceFileSize));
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
  for (const auto& file : kokoro_model_files()) total += file.size;
  return total;
}

bool kokoro_model_installed() {
  const auto folder = kokoro_model_dir();
  if (!folder) return false;
  for (const auto& file : kokoro_model_files()) {
    std::error_code error;
    if (!fs::is_regular_file(fs::status(*folder / file.relative_name, error))) return false;
  }
  return true;
}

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
  for (const auto& file : kCloneFiles) {
    std::string name(file.name);
    std::string source = repository + "/" + name;
    files.push_back(set_file(settings, kCloneFolder, std::move(name), std::move(source), file.size));
  }
  return files;
}

std::uint64_t clone_model_download_size() {
  std::uint64_t total = 0;
  for (const auto& file : kCloneFiles) total += file.size;
  return total;
}

std::string_view whisper_model_size_name(WhisperModelSize size) {
  return size == WhisperModelSize::Small ? "small" : "base";
}

std::string whisper_model_file_name(WhisperModelSize size) {
  return "ggml-" + std::string(whisper_model_size_name(size)) + ".bin";
}

std::uint64_t whisper_model_bytes(WhisperModelSize size) {
  return size == WhisperModelSize::Small ? 487601967 : 147951465;
}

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

}  // namespace kr::speech

#include "speech/model_files.hpp"

#include <array>
#include <cstdlib>
#include <system_error>

#include "core/project_error.hpp"
#include "platform/paths.hpp"

namespace kr::speech {
namespace {

namespace fs = std::filesystem;

// The Kokoro v1.0 model in ONNX form at a pinned revision of its repository.
constexpr std::string_view kKokoroRepository =
    "/onnx-community/Kokoro-82M-v1.0-ONNX/resolve/1939ad2a8e416c0acfeecc08a694d14ef25f2231";
// The misaki pronunciation lexicons at a pinned revision.
constexpr std::string_view kLexiconFolder =
    "https://raw.githubusercontent.com/hexgrad/misaki/fba1236595f2d2bf21d414ba6e57d25256afada3/misaki/data";

constexpr std::uint64_t kModelSize = 325532232;
constexpr std::uint64_t kGoldLexiconSize = 3000469;
constexpr std::uint64_t kSilverLexiconSize = 3099517;
constexpr std::uint64_t kVoiceFileSize = 522240;

// The published files' SHA-256 digests are not pinned yet (see
// `ModelFile::sha256`); they belong here and in the voice table below.
constexpr std::string_view kModelSha256 = "";
constexpr std::string_view kGoldLexiconSha256 = "";
constexpr std::string_view kSilverLexiconSha256 = "";

constexpr std::array<LocalVoice, 6> kLocalVoices = {{
    {"am_fenrir", "Fenrir", "", false},
    {"am_michael", "Michael", "", false},
    {"am_puck", "Puck", "", false},
    {"af_heart", "Heart", "", true},
    {"af_bella", "Bella", "", true},
    {"af_nicole", "Nicole", "", true},
}};

std::string model_repository() { return std::string(kModelHub) + std::string(kKokoroRepository); }

}  // namespace

std::optional<fs::path> speech_models_dir() {
  if (const char* value = std::getenv("KR_WHISPER_MODELS"); value && *value) return fs::path(value);
  return platform::user_folders().models;
}

std::optional<fs::path> kokoro_model_dir() {
  auto models = speech_models_dir();
  if (!models) return std::nullopt;
  return *models / "kokoro-v1.0";
}

std::optional<fs::path> voice_clone_model_dir() {
  auto models = speech_models_dir();
  if (!models) return std::nullopt;
  return *models / "chatterbox-turbo-q4";
}

std::span<const LocalVoice> local_voices() { return kLocalVoices; }

const LocalVoice* find_local_voice(std::string_view id) {
  for (const auto& voice : kLocalVoices) {
    if (voice.id == id) return &voice;
  }
  return nullptr;
}

std::vector<ModelFile> kokoro_model_files() {
  const std::string repository = model_repository();
  std::vector<ModelFile> files;
  files.reserve(3 + kLocalVoices.size());
  files.push_back({"model.onnx", repository + "/onnx/model.onnx", std::string(kModelSha256), kModelSize});
  files.push_back({"us_gold.json", std::string(kLexiconFolder) + "/us_gold.json", std::string(kGoldLexiconSha256),
                   kGoldLexiconSize});
  files.push_back({"us_silver.json", std::string(kLexiconFolder) + "/us_silver.json",
                   std::string(kSilverLexiconSha256), kSilverLexiconSize});
  for (const auto& voice : kLocalVoices) {
    const std::string name = "voices/" + std::string(voice.id) + ".bin";
    files.push_back({name, repository + "/" + name, std::string(voice.sha256), kVoiceFileSize});
  }
  return files;
}

std::vector<std::string> kokoro_file_urls(const ModelFile& file) {
  std::string mirror_name = file.relative_name;
  for (char& c : mirror_name) {
    if (c == '/') c = '-';
  }
  return {std::string(kSpeechModelServer) + "/kokoro-" + mirror_name, file.source_url};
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
  std::error_code error;
  const auto status = fs::status(*folder, error);
  if (error || !fs::exists(status)) return {};
  fs::remove_all(*folder, error);
  if (error) return fail_with("removing " + core::path_display(*folder) + ": " + error.message());
  return {};
}

}  // namespace kr::speech

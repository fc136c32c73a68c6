#include "library/voices/my_voice.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/utf8.hpp"
#include "media/audio.hpp"
#include "platform/paths.hpp"

namespace kr::library {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIdPrefix = "my_voice:";
constexpr std::size_t kNameCharacters = 40;

bool is_folder_key(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The byte length of the first `characters` characters of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t characters) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < characters && i < text.size(); ++n) core::next_code_point(text, i);
  return i;
}

// The metadata of a voice folder, defaults for whatever is missing.
void read_meta(const fs::path& folder, MyVoice& voice) {
  voice.name = kDefaultMyVoiceName;
  auto text = core::read_file(folder / "voice.json");
  if (!text) return;
  auto value = core::parse_json(*text);
  if (!value || !value->is_object()) return;
  if (auto it = value->find("name"); it != value->end() && it->is_string()) {
    const std::string& name = it->get_ref<const std::string&>();
    const std::string checked = core::utf8_lossy(name);
    if (!core::trim_unicode_white_space(checked).empty()) voice.name = name;
  }
  if (auto it = value->find("seconds"); it != value->end() && it->is_number()) voice.seconds = it->get<double>();
  if (auto it = value->find("createdAt"); it != value->end() && it->is_string()) {
    voice.createdAt = it->get_ref<const std::string&>();
  }
}

}  // namespace

std::optional<fs::path> my_voices_folder() { return platform::user_folders().own_voices; }

std::optional<fs::path> my_voice_folder(std::string_view id) {
  if (!id.starts_with(kIdPrefix)) return std::nullopt;
  const std::string_view key = id.substr(kIdPrefix.size());
  if (!is_folder_key(key)) return std::nullopt;
  auto root = my_voices_folder();
  if (!root) return std::nullopt;
  return *root / std::string(key);
}

std::optional<MyVoice> read_my_voice(std::string_view id) {
  auto folder = my_voice_folder(id);
  if (!folder || !is_plain_file(*folder / "reference.wav")) return std::nullopt;
  MyVoice voice;
  voice.id = std::string(id);
  read_meta(*folder, voice);
  return voice;
}

std::vector<MyVoice> list_my_voices() {
  std::vector<MyVoice> voices;
  auto root = my_voices_folder();
  if (!root) return voices;
  std::error_code ec;
  fs::directory_iterator it(*root, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string id = std::string(kIdPrefix) + core::utf8_lossy(it->path().filename().native());
    if (auto voice = read_my_voice(id)) voices.push_back(std::move(*voice));
  }
  std::stable_sort(voices.begin(), voices.end(),
                   [](const MyVoice& a, const MyVoice& b) { return a.createdAt < b.createdAt; });
  return voices;
}

std::optional<MyVoice> find_my_voice(std::string_view id) {
  if (id == kFirstMyVoiceId) {
    auto voices = list_my_voices();
    if (voices.empty()) return std::nullopt;
    return std::move(voices.front());
  }
  return read_my_voice(id);
}

std::string my_voice_label(std::string_view id) {
  auto voice = find_my_voice(id);
  return voice ? voice->name : std::string(kDefaultMyVoiceName);
}

std::string voice_name_or_default(std::string_view typed) {
  const std::string checked = core::utf8_lossy(typed);
  const std::string_view trimmed = core::trim_unicode_white_space(checked);
  std::string name(trimmed.substr(0, prefix_bytes(trimmed, kNameCharacters)));
  return name.empty() ? std::string(kDefaultMyVoiceName) : name;
}

void truncate_to_40_chars(std::string& text) { text.resize(prefix_bytes(text, kNameCharacters)); }

std::string my_voice_meta_text(const MyVoice& voice) {
  core::Json meta = core::Json::object();
  meta["name"] = voice.name;
  meta["seconds"] = std::isfinite(voice.seconds) ? core::Json(voice.seconds) : core::Json(nullptr);
  meta["createdAt"] = voice.createdAt;
  return core::write_json_compact(meta);
}

Result<void> save_my_voice_meta(const MyVoice& voice) {
  auto folder = my_voice_folder(voice.id);
  if (!folder) return fail_with("no folder for your voice");
  auto written = core::atomic_write(*folder / "voice.json", my_voice_meta_text(voice));
  if (!written) return fail_with("Could not save your voice: " + written.error().text());
  return {};
}

Result<std::vector<float>> load_my_voice_reference(std::string_view id) {
  auto voice = find_my_voice(id);
  if (!voice) return fail_with("You have not made your voice yet. Make it under Narration → My voice.");
  auto folder = my_voice_folder(voice->id);
  if (!folder) return fail_with("no folder for your voice");
  auto audio = media::decode_audio(*folder / "reference.wav", 24000, 1, std::nullopt);
  if (!audio) return fail_with("Could not read your voice: " + audio.error().display());
  return *audio->samples;
}

std::string voice_preview_prefix(std::string_view id) {
  std::string prefix(id);
  std::replace(prefix.begin(), prefix.end(), ':', '_');
  return prefix + "-";
}

std::optional<fs::path> voice_previews_folder() {
  auto cache = platform::user_folders().cache;
  if (!cache) return std::nullopt;
  return *cache / "voice-previews";
}

void forget_voice_previews(std::string_view id) {
  auto folder = voice_previews_folder();
  if (!folder) return;
  const std::string prefix = voice_preview_prefix(id);
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  std::vector<fs::path> doomed;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (core::utf8_lossy(it->path().filename().native()).starts_with(prefix)) doomed.push_back(it->path());
  }
  for (const auto& path : doomed) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
}

}  // namespace kr::library

#include "project/timeline/voice_settings.hpp"

#include <utility>

namespace kr::project {
namespace {

// The string under `key` of an object `source`, or none.
std::optional<std::string_view> string_key(const Json& source, std::string_view key) {
  const auto* object = source.get_ptr<const Json::object_t*>();
  if (!object) return std::nullopt;
  for (const auto& [k, v] : *object) {
    if (k != key) continue;
    if (const auto* s = v.get_ptr<const std::string*>()) return std::string_view(*s);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> voice_over_tts_voice_id(const Json& source) {
  if (string_key(source, "type") != std::optional<std::string_view>("kokoro")) return std::nullopt;
  return string_key(source, "voiceId");
}

std::optional<std::string_view> voice_over_enhanced_file(const Json& source) {
  return string_key(source, "krEnhanced");
}

std::string_view voice_over_original_file(const std::string& file_name, const Json& source) {
  return string_key(source, "krOriginal").value_or(std::string_view(file_name));
}

void voice_over_revert_enhancement(std::string& file_name, Json& source) {
  file_name = std::string(voice_over_original_file(file_name, source));
  auto* object = source.get_ptr<Json::object_t*>();
  if (!object) return;
  swap_remove(*object, "krEnhanced");
  swap_remove(*object, "krOriginal");
}

void voice_over_apply_enhanced(std::string& file_name, Json& source, std::string new_file_name,
                               std::string enhancement) {
  std::string recorded(voice_over_original_file(file_name, source));
  file_name = std::move(new_file_name);
  if (!source.is_object()) source = Json::object({{"type", "microphone"}});
  auto& object = *source.get_ptr<Json::object_t*>();
  object["krEnhanced"] = std::move(enhancement);
  object["krOriginal"] = std::move(recorded);
}

}  // namespace kr::project

#include "agent/bridge/value_lists.hpp"

namespace kr::agent {

core::Json layout_kind_values() {
  core::Json kinds = core::Json::array();
  for (std::string_view kind : kLayoutKindNames) kinds.push_back(std::string(kind));
  return kinds;
}

core::Json json_array_from_strings(std::span<const std::string> texts) {
  core::Json out = core::Json::array();
  auto& array = *out.get_ptr<core::Json::array_t*>();
  array.reserve(texts.size());
  for (const std::string& text : texts) array.emplace_back(text);
  return out;
}

core::Json json_array_from_values(std::span<const core::Json> values) {
  return core::Json(core::Json::array_t(values.begin(), values.end()));
}

std::optional<VoiceNamePair> next_voice_name_pair(std::span<const core::Json> list,
                                                  std::size_t from) {
  for (std::size_t i = from; i < list.size(); ++i) {
    const auto* entry = list[i].get_ptr<const core::Json::object_t*>();
    if (!entry) continue;
    const std::string* voice = nullptr;
    const std::string* name = nullptr;
    for (const auto& [key, value] : *entry) {
      if (key == "voice") voice = value.get_ptr<const std::string*>();
      if (key == "name") name = value.get_ptr<const std::string*>();
    }
    if (voice && name) return VoiceNamePair{*voice, *name, i + 1};
  }
  return std::nullopt;
}

}  // namespace kr::agent

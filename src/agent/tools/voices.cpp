#include "agent/tools/voices.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "agent/bridge/value_lists.hpp"
#include "core/utf8.hpp"
#include "speech/text_case.hpp"

namespace kr::agent {
namespace {

constexpr std::array<std::string_view, 15> kBuiltInVoices = {
    "af_heart", "af_bella",  "af_nicole",  "am_michael", "am_fenrir",
    "am_puck",  "el_eric",   "el_brian",   "el_george",  "el_daniel",
    "el_sarah", "el_matilda", "el_alice",  "el_jessica", "my_voice"};

bool is_word_char(char32_t c) { return c == U'_' || c == U':' || speech::is_alphanumeric(c); }

}  // namespace

std::vector<NamedVoice> voice_from_input(const core::Json& options, std::string_view key) {
  std::vector<NamedVoice> voices;
  const auto* object = options.get_ptr<const core::Json::object_t*>();
  if (!object) return voices;
  const auto member = object->find(std::string(key));
  if (member == object->end()) return voices;
  const auto* list = member->second.get_ptr<const core::Json::array_t*>();
  if (!list) return voices;
  const std::span<const core::Json> entries(*list);
  for (auto pair = next_voice_name_pair(entries, 0); pair;
       pair = next_voice_name_pair(entries, pair->next)) {
    voices.push_back({std::move(pair->voice), std::move(pair->name)});
  }
  return voices;
}

bool is_known_voice_id(const std::vector<NamedVoice>& voices, std::string_view id) {
  if (std::find(kBuiltInVoices.begin(), kBuiltInVoices.end(), id) != kBuiltInVoices.end()) {
    return true;
  }
  if (id.starts_with("my_voice:")) return true;
  return std::any_of(voices.begin(), voices.end(),
                     [&](const NamedVoice& voice) { return voice.id == id; });
}

std::optional<std::string_view> str_words_next(WordIterator& words) {
  const std::string_view text = words.text;
  std::size_t& i = words.position;
  // Skip separators.
  while (i < text.size()) {
    std::size_t next = i;
    if (is_word_char(core::next_code_point(text, next))) break;
    i = next;
  }
  if (i >= text.size()) return std::nullopt;
  const std::size_t start = i;
  while (i < text.size()) {
    std::size_t next = i;
    if (!is_word_char(core::next_code_point(text, next))) break;
    i = next;
  }
  return text.substr(start, i - start);
}

}  // namespace kr::agent

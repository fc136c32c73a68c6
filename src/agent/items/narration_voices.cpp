#include "agent/items/narration_voices.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "agent/tools/inputs.hpp"
#include "agent/tools/voices.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"

namespace kr::agent {
namespace {

constexpr std::array<std::string_view, 15> kVoiceIds = {
    "am_fenrir", "am_michael", "am_puck",    "af_heart", "af_bella",
    "af_nicole", "el_eric",    "el_brian",   "el_george", "el_daniel",
    "el_sarah",  "el_matilda", "el_alice",   "el_jessica", "my_voice"};

// Words of a request that ask for a voice without naming one.
constexpr std::array<std::string_view, 10> kVoiceWords = {
    "man",    "male",   "voice",    "woman",     "studio",
    "female", "accent", "narrator", "realistic", "elevenlabs"};

core::Json options_of(const ToolContext& context) {
  return context.host ? context.host->host_options() : core::Json();
}

// `text` with every `from` replaced by one blank.
std::string blank_out(std::string_view text, std::string_view from) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, from.size()) == from) {
      out += ' ';
      at += from.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

// The text after the last "_" or ":".
std::string_view last_piece(std::string_view voice) {
  const std::size_t cut = voice.find_last_of("_:");
  return cut == std::string_view::npos ? voice : voice.substr(cut + 1);
}

// A display name up to its first " (" ("Tolva (studio quality)" gives Tolva).
std::string_view name_before_note(std::string_view name) {
  return name.substr(0, name.find(" ("));
}

const NamedVoice* voice_named(const std::vector<NamedVoice>& voices, std::string_view lower) {
  const auto it = std::find_if(voices.begin(), voices.end(), [&](const NamedVoice& voice) {
    return core::unicode_lower(voice.name) == lower;
  });
  return it == voices.end() ? nullptr : &*it;
}

bool is_language_code(std::string_view code) {
  return (code.size() == 2 || code.size() == 3) &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::span<const std::string_view> narration_voice_ids() { return kVoiceIds; }

std::optional<std::string> requested_narration_voice(const ToolContext& context,
                                                     const core::Json& input) {
  const auto given = input_text(input, "voice");
  if (!given) return std::nullopt;
  const std::string voice(core::trim_unicode_white_space(*given));
  if (voice.empty()) return std::nullopt;
  if (core::trim_unicode_white_space(context.request_text).empty() ||
      !context.project.config.audio.krNarrationVoice) {
    return voice;
  }
  std::string request = core::unicode_lower(context.request_text);
  for (const std::string_view blanked : {"voice-over", "voiceover", "voice over"}) {
    request = blank_out(request, blanked);
  }

  std::vector<std::string> names = {core::unicode_lower(voice),
                                    core::unicode_lower(last_piece(voice))};
  if (context.host) {
    const core::Json options = context.host->host_options();
    for (const char* key : {"myVoices", "cloudVoices"}) {
      for (const NamedVoice& entry : voice_from_input(options, key)) {
        if (entry.id == voice) names.push_back(core::unicode_lower(name_before_note(entry.name)));
      }
    }
  }
  for (const std::string& name : names) {
    if (name.size() >= 2 && request.find(name) != std::string::npos) return voice;
  }
  WordIterator words{request};
  while (const auto word = str_words_next(words)) {
    if (std::find(kVoiceWords.begin(), kVoiceWords.end(), *word) != kVoiceWords.end()) {
      return voice;
    }
  }
  return std::nullopt;
}

TextResult<std::string> resolve_narration_voice(const ToolContext& context,
                                                std::optional<std::string_view> requested) {
  const core::Json options = options_of(context);
  const std::vector<NamedVoice> own = voice_from_input(options, "myVoices");
  const std::vector<NamedVoice> cloud = voice_from_input(options, "cloudVoices");
  std::optional<std::string> narrator = context.project.config.audio.krNarrationVoice;
  if (narrator && !is_known_voice_id(cloud, *narrator)) narrator.reset();

  const std::string_view voice =
      requested ? core::trim_unicode_white_space(*requested) : std::string_view();
  if (voice.empty()) return narrator.value_or(std::string(kVoiceIds.front()));
  if (voice == "my_voice") {
    if (narrator && narrator->starts_with("my_voice:")) return *narrator;
    if (!own.empty()) return own.front().id;
    return fail(std::string(
        "the user has not made their voice yet: they can under Narration \u2192 My voices"));
  }
  if (is_known_voice_id(cloud, voice)) return std::string(voice);

  const std::string lower = core::unicode_lower(voice);
  if (const NamedVoice* entry = voice_named(own, lower)) return entry->id;
  for (const std::string_view id : kVoiceIds) {
    if (id.substr(id.find('_') + 1) == lower) return std::string(id);
  }
  if (const NamedVoice* entry = voice_named(cloud, lower)) return entry->id;
  std::string error = "unknown voice " + std::string(voice);
  if (!own.empty()) {
    error += "; the user's own voices are ";
    for (std::size_t i = 0; i < own.size(); ++i) error += (i ? ", " : "") + own[i].name;
  }
  return fail(std::move(error));
}

TextResult<std::optional<std::string>> narration_language_from_input(const ToolContext& context,
                                                                     const core::Json& input,
                                                                     std::string_view voice_id) {
  if (const auto given = input_text(input, "language")) {
    const std::string code = core::unicode_lower(core::trim_unicode_white_space(*given));
    if (code.empty() || code == "en") return std::optional<std::string>();
    if (!is_language_code(code)) {
      return fail("`language` is a two-letter language code (\"es\", \"de\", \"ja\"), not " + code);
    }
    return std::optional<std::string>(code);
  }
  if (context.host) {
    const core::Json options = context.host->host_options();
    const core::Json* list = core::json_member(options, "cloudVoices");
    if (list && list->is_array()) {
      for (const core::Json& entry : *list) {
        if (!entry.is_object()) continue;
        const auto voice = input_text(entry, "voice");
        if (!voice || *voice != voice_id) continue;
        const auto language = input_text(entry, "language");
        if (language && *language != "en") return std::optional<std::string>(*language);
        break;
      }
    }
  }
  return project::narration_language_code(context.project.config.audio);
}

}  // namespace kr::agent

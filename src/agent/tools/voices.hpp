#pragma once
// Narration voices as the agent's tools check them, and the words of a text
// in which the narration tools look for a voice the user named.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace kr::agent {

// One voice of a list: its id and its display name.
struct NamedVoice {
  std::string id;
  std::string name;
  friend bool operator==(const NamedVoice&, const NamedVoice&) = default;
};

// The voices stored under `key` ("myVoices", "cloudVoices") of the host's
// options document: every entry of that list that is an object whose "voice"
// and "name" are both strings, in list order. Empty when `options` is not an
// object or the member is not a list.
std::vector<NamedVoice> voice_from_input(const core::Json& options, std::string_view key);

// Whether the program can speak with `id`: one of the six on-device voices
// ("af_heart", "af_bella", "af_nicole", "am_michael", "am_fenrir", "am_puck"),
// the eight cloud voices ("el_eric", "el_brian", "el_george", "el_daniel",
// "el_sarah", "el_matilda", "el_alice", "el_jessica"), "my_voice" or any id
// beginning with "my_voice:", or the id of a voice of `voices`. Exact
// comparison: case and spaces count.
bool is_known_voice_id(const std::vector<NamedVoice>& voices, std::string_view id);

// Walks the words of a text from left to right. A word is a maximal run of
// letters and digits (Unicode alphabetic or numeric characters), underscores
// and colons; every other character separates words, and no empty word comes
// out: "ask my_voice:ann, now!" gives "ask", "my_voice:ann", "now". The text
// must outlive the iterator and its words; ill-formed UTF-8 separates.
struct WordIterator {
  std::string_view text;
  std::size_t position = 0;
};

// The next word (a slice of the text), or none at the end.
std::optional<std::string_view> str_words_next(WordIterator& words);

}  // namespace kr::agent

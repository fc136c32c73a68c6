#pragma once
// The user's own voices on this computer. Each is a folder in
// `my-voice-local` of the per-user data folder, named by its key (one or more
// ASCII letters and digits), holding:
//
//   reference.wav    the cloning reference (mono 16-bit, 24000 Hz); a folder
//                    without it is not an own voice
//   recordings.wav   every recording the voice was made from, joined
//                    (optional)
//   voice.json       {"name": ..., "seconds": ..., "createdAt": ...}, compact
//
// A voice's id is "my_voice:" and its key; the bare id "my_voice" stands for
// the oldest voice of the list. Voice previews of every voice are cached in
// `voice-previews` of the per-user cache folder, each file's name starting
// with the voice's preview prefix ("my_voice_<key>-", "el_my_voice-").
//
// Everything here reads the folders again at every call: no cache, no lock.
// No log line holds a voice's name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "library/voices/voice_backend.hpp"

namespace kr::library {

// The id that stands for the first own voice of the list.
inline constexpr std::string_view kFirstMyVoiceId = "my_voice";
// The name a voice without one shows.
inline constexpr std::string_view kDefaultMyVoiceName = "My voice";

struct MyVoice {
  std::string id;         // "my_voice:<key>", as asked for or built from the folder
  std::string name;       // "My voice" when voice.json has none, or a blank one
  std::string createdAt;  // RFC 3339 as stored; empty when none
  double seconds = 0;     // length of the reference; 0 when none
};

// `my-voice-local` in the per-user data folder; none without a data folder.
std::optional<std::filesystem::path> my_voices_folder();

// The folder of the voice `id`: none unless the id is "my_voice:" followed by
// one or more ASCII letters and digits, or without a data folder. Not looked
// up on disk.
std::optional<std::filesystem::path> my_voice_folder(std::string_view id);

// The voice `id` when its folder holds a regular `reference.wav` (links
// followed); its metadata from `voice.json`, with the defaults when that is
// missing, unreadable or not a JSON object.
std::optional<MyVoice> read_my_voice(std::string_view id);

// Every own voice, sorted by createdAt in byte order (voices without one
// first); equal createdAt keep the order of the folder listing. Entries that
// are not voices are skipped; no data folder gives an empty list.
std::vector<MyVoice> list_my_voices();

// "my_voice": the first voice of the list; any other id: `read_my_voice`.
std::optional<MyVoice> find_my_voice(std::string_view id);

// The name of `find_my_voice(id)`, or "My voice".
std::string my_voice_label(std::string_view id);

// The name to store for a typed text: trimmed of Unicode white space, at
// most its first 40 characters, "My voice" when nothing is left.
std::string voice_name_or_default(std::string_view typed);

// Cuts `text` after its 40th character; shorter texts stay.
void truncate_to_40_chars(std::string& text);

// The text of the voice's `voice.json`: compact, `seconds` null when not
// finite.
std::string my_voice_meta_text(const MyVoice& voice);

// Writes the voice's `voice.json` (through a temporary file renamed over it,
// so a crash never leaves a torn file); `seconds` is null when not finite.
// The folder must exist. Errors: "no folder for your voice", "Could not save
// your voice: <reason>".
Result<void> save_my_voice_meta(const MyVoice& voice);

// The cloning reference of the voice `id` (mono, 24000 Hz). Errors: "You
// have not made your voice yet. Make it under Narration → My voice.", "no
// folder for your voice", "Could not read your voice: <decoder's text>".
Result<std::vector<float>> load_my_voice_reference(std::string_view id);

// The start of the cached preview files of the voice `id`: the id with every
// ":" replaced by "_", then "-".
std::string voice_preview_prefix(std::string_view id);

// `voice-previews` in the per-user cache folder; none without a cache folder.
std::optional<std::filesystem::path> voice_previews_folder();

// Removes every cached preview of the voice `id` (own or cloud); single
// failures are ignored.
void forget_voice_previews(std::string_view id);

}  // namespace kr::library

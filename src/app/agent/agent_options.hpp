#pragma once
// The options document of an agent request: every choice the agent may make
// outside the project itself, as the model reads it through get_options
// (wallpapers, built-in music, favourite tracks, voices, the narrator and
// its language, cursor sets, camera looks, presets, what the recording
// holds), and the short form of music tracks the model sees.
//
// The document is part of what the model reads: its keys, their order and
// the shape of every entry are fixed here and nowhere else. It is a JSON
// object with, in this order:
//   wallpapers         ["<folder>/<file>", ...]
//   music              [{"track", "label", "favorite"}, ...]
//   favoriteMusic      [track summary, ...] (music_tracks_to_json)
//   myVoices           [{"voice", "name"}, ...]
//   cloudVoices        [{"voice", "name", "female", "style", "language"}, ...,
//                       then {"voice", "name", "style", "studio"} of the cloned voice]
//   narrationLanguage  "de" or null
//   narrationVoice     {"voice", "name"} or null
//   cursorSets         [{"id", "label"}, ...] (six)
//   cameraLooks        ["<file>.cube", ...]
//   presets            ["<name>", ...]
//   recordedAudio      ["microphone", "systemAudio"] (those the recording has)
//   hasCamera, hasTranscript   booleans
// Nothing here reads files or fails: callers gather the lists.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "library/music/music_track.hpp"
#include "library/voices/my_voice.hpp"
#include "speech/cloud_voices.hpp"

namespace kr::app {

// One row of the cursor set choices: the id the cursor settings store and
// the label the model and the sidebar show.
struct CursorSetChoice {
  std::string_view id;
  std::string_view label;
};

// "macos-tahoe" Regular, "macos" Classic, "light" Light, "pixel" Pixel,
// "dot" Dot, "touch" Hand.
std::span<const CursorSetChoice> cursor_set_choices();

// One summary per track, in order: {"id", "name", "artist", "seconds" (the
// duration as an integer), "license" (licence_label_of_url of the track's
// licence address, such as "CC BY-SA 3.0", or null)}.
core::Json music_tracks_to_json(std::span<const library::Track> tracks);

// The favourites the agent may bring into a video, in order: Jamendo tracks
// whose licence code (cc_licence_code) is exactly "by". Share-alike and
// non-commercial licences, a missing licence and library or own tracks are
// left out.
std::vector<library::Track> usable_favorites(std::span<const library::Track> favorites);

// What the document is made of, gathered by the caller when a request starts.
struct AgentOptionsInputs {
  std::vector<std::string> wallpapers;      // session::list_backgrounds
  std::vector<std::string> music;           // session::list_background_audio
  std::vector<library::Track> favorites;    // every favourite of the music library
  std::vector<library::MyVoice> my_voices;  // library::list_my_voices
  speech::CloudVoiceList cloud_voices;      // the catalogue (null: none)
  speech::CloudVoiceRef cloned_voice;       // the cloned voice, or null
  // The project's narration language code (project::narration_language_code).
  std::optional<std::string> narration_language;
  // The project's narration voice id and the name it is shown under.
  std::optional<std::string> narration_voice;
  std::string narration_voice_name;
  std::vector<std::string> camera_looks;
  std::vector<std::string> presets;  // the saved presets' names, in list order
  bool has_microphone = false;
  bool has_system_audio = false;
  bool has_camera = false;
  bool has_transcript = false;
};

// The document of the header's form. Built-in music is marked a favourite
// when any favourite (usable or not) has the id "library:" + its base name
// (session::asset_base_name); `favoriteMusic` lists the usable favourites;
// the catalogue's voices with one of the fixed ids the narration tools name
// themselves (agent::narration_voice_ids) are left out of `cloudVoices`.
core::Json agent_options_document(const AgentOptionsInputs& inputs);

}  // namespace kr::app

#include "app/agent/agent_options.hpp"

#include <algorithm>
#include <array>

#include "agent/items/narration_voices.hpp"
#include "library/music/music_credit.hpp"
#include "session/assets.hpp"

namespace kr::app {
namespace {

using core::Json;

constexpr std::array<CursorSetChoice, 6> kCursorSets = {{
    {"macos-tahoe", "Regular"},
    {"macos", "Classic"},
    {"light", "Light"},
    {"pixel", "Pixel"},
    {"dot", "Dot"},
    {"touch", "Hand"},
}};

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

bool is_fixed_voice(std::string_view id) {
  const auto ids = agent::narration_voice_ids();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Json library_music(const AgentOptionsInputs& inputs) {
  Json list = Json::array();
  for (const std::string& track : inputs.music) {
    const std::string id = "library:" + session::asset_base_name(track);
    const bool favorite = std::any_of(inputs.favorites.begin(), inputs.favorites.end(),
                                      [&](const library::Track& f) { return f.id == id; });
    list.push_back(Json{{"track", track}, {"label", session::asset_display_title(track)}, {"favorite", favorite}});
  }
  return list;
}

Json cloud_voices(const AgentOptionsInputs& inputs) {
  Json list = Json::array();
  if (inputs.cloud_voices) {
    for (const speech::CloudVoiceRef& voice : *inputs.cloud_voices) {
      if (!voice || is_fixed_voice(voice->id)) continue;
      list.push_back(Json{{"voice", voice->id},
                          {"name", voice->name},
                          {"female", voice->female},
                          {"style", voice->description},
                          {"language", optional_text(voice->language)}});
    }
  }
  if (const auto& cloned = inputs.cloned_voice) {
    list.push_back(Json{{"voice", cloned->id},
                        {"name", cloned->name + " (studio quality)"},
                        {"style", cloned->description},
                        {"studio", true}});
  }
  return list;
}

}  // namespace

std::span<const CursorSetChoice> cursor_set_choices() { return kCursorSets; }

Json music_tracks_to_json(std::span<const library::Track> tracks) {
  Json list = Json::array();
  for (const library::Track& track : tracks) {
    list.push_back(Json{{"id", track.id},
                        {"name", track.name},
                        {"artist", track.artist},
                        {"seconds", track.duration},
                        {"license", optional_text(library::licence_label_of_url(track.licenseUrl))}});
  }
  return list;
}

std::vector<library::Track> usable_favorites(std::span<const library::Track> favorites) {
  std::vector<library::Track> usable;
  for (const library::Track& track : favorites) {
    if (track.kind == library::TrackKind::Jamendo && library::cc_licence_code(track.licenseUrl) == "by") {
      usable.push_back(track);
    }
  }
  return usable;
}

Json agent_options_document(const AgentOptionsInputs& inputs) {
  Json my_voices = Json::array();
  for (const library::MyVoice& voice : inputs.my_voices) my_voices.push_back(Json{{"voice", voice.id}, {"name", voice.name}});
  Json cursor_sets = Json::array();
  for (const CursorSetChoice& set : kCursorSets) cursor_sets.push_back(Json{{"id", set.id}, {"label", set.label}});
  Json recorded_audio = Json::array();
  if (inputs.has_microphone) recorded_audio.push_back("microphone");
  if (inputs.has_system_audio) recorded_audio.push_back("systemAudio");
  const std::vector<library::Track> usable = usable_favorites(inputs.favorites);

  Json document = Json::object();
  document["wallpapers"] = inputs.wallpapers;
  document["music"] = library_music(inputs);
  document["favoriteMusic"] = music_tracks_to_json(usable);
  document["myVoices"] = std::move(my_voices);
  document["cloudVoices"] = cloud_voices(inputs);
  document["narrationLanguage"] = optional_text(inputs.narration_language);
  document["narrationVoice"] = inputs.narration_voice
                                   ? Json{{"voice", *inputs.narration_voice}, {"name", inputs.narration_voice_name}}
                                   : Json();
  document["cursorSets"] = std::move(cursor_sets);
  document["cameraLooks"] = inputs.camera_looks;
  document["presets"] = inputs.presets;
  document["recordedAudio"] = std::move(recorded_audio);
  document["hasCamera"] = inputs.has_camera;
  document["hasTranscript"] = inputs.has_transcript;
  return document;
}

}  // namespace kr::app

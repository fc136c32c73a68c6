#include "agent/items/stored_lists.hpp"

#include <algorithm>
#include <string>

#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

using core::Json;

// The stored array under `key`, or null when there is none.
const Json::array_t* stored_array(const project::Scene& scene, std::string_view key) {
  const Json* stored = scene.extra.find_value(key);
  return stored ? stored->get_ptr<const Json::array_t*>() : nullptr;
}

// The `id` text of a stored entry: the member of an object, or the first
// field of an audio clip stored as an array of its fields.
const std::string* entry_id(const Json& entry) {
  if (const auto* fields = entry.get_ptr<const Json::array_t*>()) {
    return fields->empty() ? nullptr : fields->front().get_ptr<const std::string*>();
  }
  const auto* object = entry.get_ptr<const Json::object_t*>();
  if (!object) return nullptr;
  const auto it = object->find("id");
  return it == object->end() ? nullptr : it->second.get_ptr<const std::string*>();
}

bool is_one_of(const std::string* id, std::span<const std::string_view> ids) {
  return id && std::binary_search(ids.begin(), ids.end(), std::string_view(*id));
}

}  // namespace

bool stored_audio_clips_have_id(const project::Scene& scene,
                                std::span<const std::string_view> ids) {
  const Json::array_t* clips = stored_array(scene, project::kAudioClipsKey);
  if (!clips) return false;
  return std::any_of(clips->begin(), clips->end(),
                     [&](const Json& clip) { return is_one_of(entry_id(clip), ids); });
}

bool stored_tracks_have_clip(const project::Scene& scene, std::span<const std::string_view> ids) {
  const Json::array_t* tracks = stored_array(scene, project::kTracksKey);
  if (!tracks) return false;
  for (const Json& track : *tracks) {
    const auto* object = track.get_ptr<const Json::object_t*>();
    if (!object) continue;
    const auto it = object->find("clips");
    if (it == object->end() || !it->second.is_array()) continue;
    for (const Json& clip : it->second) {
      if (is_one_of(entry_id(clip), ids)) return true;
    }
  }
  return false;
}

std::optional<StoredAudioClip> find_stored_audio_clip(const project::Scene& scene,
                                                      std::string_view id) {
  const Json::array_t* clips = stored_array(scene, project::kAudioClipsKey);
  if (!clips) return std::nullopt;
  for (std::size_t i = 0; i < clips->size(); ++i) {
    const std::string* stored_id = entry_id((*clips)[i]);
    if (!stored_id || *stored_id != id) continue;
    auto clip = project::deserialize_audio_clip((*clips)[i]);
    if (clip && clip->id == id) return StoredAudioClip{i, std::move(*clip)};
  }
  return std::nullopt;
}

void store_audio_clip(project::Scene& scene, std::size_t index, const project::AudioClip& clip) {
  for (auto& [key, value] : scene.extra) {
    if (key != project::kAudioClipsKey) continue;
    auto* clips = value.get_ptr<Json::array_t*>();
    if (clips && index < clips->size()) (*clips)[index] = project::serialize_audio_clip(clip);
    return;
  }
}

}  // namespace kr::agent

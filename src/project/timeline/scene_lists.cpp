#include "project/timeline/scene_lists.hpp"

#include <string>
#include <utility>

#include "core/log.hpp"

namespace kr::project {
namespace {

// The entries of the list under `key` that read, or nothing when the key is
// missing or holds something other than an array.
template <class T>
std::optional<std::vector<T>> read_list(const JsonMap& extra, std::string_view key,
                                        std::string_view scene_id) {
  const Json* stored = extra.find_value(key);
  if (!stored) return std::nullopt;
  const auto* array = stored->get_ptr<const Json::array_t*>();
  if (!array) return std::nullopt;
  std::vector<T> out;
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    auto entry = JsonCodec<T>::read(Json((*array)[i]));
    if (entry) {
      out.push_back(std::move(*entry));
    } else {
      core::logger("kr_project::timeline")
          ->warn("Scene \"{}\": entry {} of {} does not read and is left out: {}", scene_id, i,
                 key, entry.error().message);
    }
  }
  return out;
}

// Recorded audio and music: a stored list of which no entry reads is no
// list, so the engine derives the clips again (the recording's sound plays)
// instead of taking it for a list the user emptied. An empty stored list
// stays the user's empty list.
template <class T>
std::optional<std::vector<T>> read_optional_list(const JsonMap& extra, std::string_view key,
                                                 std::string_view scene_id) {
  std::optional<std::vector<T>> list = read_list<T>(extra, key, scene_id);
  if (!list || !list->empty()) return list;
  const auto* stored = extra.find_value(key)->get_ptr<const Json::array_t*>();
  if (stored->empty()) return list;
  core::logger("kr_project::timeline")
      ->warn("Scene \"{}\": no entry of {} reads, so the scene has no list of its own", scene_id, key);
  return std::nullopt;
}

template <class T>
void store_list(JsonMap& extra, std::string_view key, const std::vector<T>& list) {
  extra[std::string(key)] = JsonCodec<std::vector<T>>::write(list);
}

// Tracks, media and chapters: an empty list is stored as no key.
template <class T>
void write_list_or_remove(JsonMap& extra, std::string_view key, const std::vector<T>& list) {
  if (list.empty()) {
    extra.swap_remove(key);
  } else {
    store_list(extra, key, list);
  }
}

// Recorded audio and music: no list is no key, an empty list is stored.
template <class T>
void write_optional_list(JsonMap& extra, std::string_view key,
                         const std::optional<std::vector<T>>& list) {
  if (list) {
    store_list(extra, key, *list);
  } else {
    extra.swap_remove(key);
  }
}

}  // namespace

std::vector<Track> read_scene_tracks(const JsonMap& extra, std::string_view scene_id) {
  return read_list<Track>(extra, kTracksKey, scene_id).value_or(std::vector<Track>{});
}

void write_scene_tracks(JsonMap& extra, std::vector<Track> tracks) {
  write_list_or_remove(extra, kTracksKey, tracks);
}

std::vector<MediaItem> read_scene_media(const JsonMap& extra, std::string_view scene_id) {
  return read_list<MediaItem>(extra, kMediaKey, scene_id).value_or(std::vector<MediaItem>{});
}

void write_scene_media(JsonMap& extra, std::vector<MediaItem> media) {
  write_list_or_remove(extra, kMediaKey, media);
}

std::optional<std::vector<AudioClip>> read_scene_audio_clips(const JsonMap& extra,
                                                             std::string_view scene_id) {
  return read_optional_list<AudioClip>(extra, kAudioClipsKey, scene_id);
}

void write_scene_audio_clips(JsonMap& extra, std::optional<std::vector<AudioClip>> clips) {
  write_optional_list(extra, kAudioClipsKey, clips);
}

std::optional<std::vector<MusicClip>> read_scene_music_clips(const JsonMap& extra,
                                                             std::string_view scene_id) {
  return read_optional_list<MusicClip>(extra, kMusicClipsKey, scene_id);
}

void write_scene_music_clips(JsonMap& extra, std::optional<std::vector<MusicClip>> clips) {
  write_optional_list(extra, kMusicClipsKey, clips);
}

std::vector<Chapter> read_scene_chapters(const JsonMap& extra, std::string_view scene_id) {
  return read_list<Chapter>(extra, kChaptersKey, scene_id).value_or(std::vector<Chapter>{});
}

void write_scene_chapters(JsonMap& extra, std::vector<Chapter> chapters) {
  write_list_or_remove(extra, kChaptersKey, chapters);
}

}  // namespace kr::project

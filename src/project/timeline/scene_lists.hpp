#pragma once
// The program's own timeline lists of a scene, kept in the scene's map of
// extra keys, one key per list:
//
//   key            entry       nothing readable stored   writing an empty list   writing no list
//   krTracks       Track       empty list                removes the key         -
//   krMedia        MediaItem   empty list                removes the key         -
//   krAudioClips   AudioClip   no list                   stores []               removes the key
//   krMusicClips   MusicClip   no list                   stores []               removes the key
//   krChapters     Chapter     empty list                removes the key         -
//
// For recorded audio and music, no list and an empty list differ: no list
// means the timeline engine derives the clips (from the slices, from the
// configured background audio); an empty list means the user removed them
// all. "Relink audio to video" writes no audio list.
//
// The typed lists are never held in the scene: a user reads a fresh copy,
// changes it and writes the whole list back. None of these calls fails.
// A number that is not finite is written as null, and that entry then drops
// out on the next read: editing guards refuse NaN and infinities before they
// store a value (and `save_package` refuses a document holding one).
//
// Reading copies the stored value and never changes the map. A missing key,
// or a stored value that is not an array (null included), gives the fallback
// of the table. An array is read entry by entry: an entry that does not read
// is left out with a warning on the `kr_project::timeline` logger naming the
// scene, the key and the entry's index, and the other entries stay (the
// stored value itself stays until that list is written). A non-empty array
// of which no entry reads gives the fallback too, with one more warning: for
// recorded audio that is no list, so the recording's sound plays rather
// than none.
//
// Writing stores the list as an array of entry objects: a key already in the
// map keeps its place and gets the new value, a new key is appended at the
// end. Removing a key moves the map's last entry into its place (see
// JsonMap::swap_remove); every other key of the map keeps its value and place.
//
// Each operation comes in two forms: over a Scene, and over a scene's extra
// keys (the readers then take the scene's id for their warnings).

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "project/document/scene.hpp"
#include "project/record.hpp"
#include "project/timeline/audio_clip.hpp"
#include "project/timeline/chapter.hpp"
#include "project/timeline/media.hpp"
#include "project/timeline/music_clip.hpp"
#include "project/timeline/track.hpp"

namespace kr::project {

inline constexpr std::string_view kTracksKey = "krTracks";
inline constexpr std::string_view kMediaKey = "krMedia";
inline constexpr std::string_view kAudioClipsKey = "krAudioClips";
inline constexpr std::string_view kMusicClipsKey = "krMusicClips";
inline constexpr std::string_view kChaptersKey = "krChapters";

std::vector<Track> read_scene_tracks(const JsonMap& extra, std::string_view scene_id);
void write_scene_tracks(JsonMap& extra, std::vector<Track> tracks);

std::vector<MediaItem> read_scene_media(const JsonMap& extra, std::string_view scene_id);
void write_scene_media(JsonMap& extra, std::vector<MediaItem> media);

// Absent: the scene has no list of its own.
std::optional<std::vector<AudioClip>> read_scene_audio_clips(const JsonMap& extra,
                                                             std::string_view scene_id);
void write_scene_audio_clips(JsonMap& extra, std::optional<std::vector<AudioClip>> clips);

// Absent: the scene has no list of its own.
std::optional<std::vector<MusicClip>> read_scene_music_clips(const JsonMap& extra,
                                                             std::string_view scene_id);
void write_scene_music_clips(JsonMap& extra, std::optional<std::vector<MusicClip>> clips);

std::vector<Chapter> read_scene_chapters(const JsonMap& extra, std::string_view scene_id);
void write_scene_chapters(JsonMap& extra, std::vector<Chapter> chapters);

inline std::vector<Track> read_scene_tracks(const Scene& scene) {
  return read_scene_tracks(scene.extra, scene.id);
}
inline void write_scene_tracks(Scene& scene, std::vector<Track> tracks) {
  write_scene_tracks(scene.extra, std::move(tracks));
}

inline std::vector<MediaItem> read_scene_media(const Scene& scene) {
  return read_scene_media(scene.extra, scene.id);
}
inline void write_scene_media(Scene& scene, std::vector<MediaItem> media) {
  write_scene_media(scene.extra, std::move(media));
}

inline std::optional<std::vector<AudioClip>> read_scene_audio_clips(const Scene& scene) {
  return read_scene_audio_clips(scene.extra, scene.id);
}
inline void write_scene_audio_clips(Scene& scene, std::optional<std::vector<AudioClip>> clips) {
  write_scene_audio_clips(scene.extra, std::move(clips));
}

inline std::optional<std::vector<MusicClip>> read_scene_music_clips(const Scene& scene) {
  return read_scene_music_clips(scene.extra, scene.id);
}
inline void write_scene_music_clips(Scene& scene, std::optional<std::vector<MusicClip>> clips) {
  write_scene_music_clips(scene.extra, std::move(clips));
}

inline std::vector<Chapter> read_scene_chapters(const Scene& scene) {
  return read_scene_chapters(scene.extra, scene.id);
}
inline void write_scene_chapters(Scene& scene, std::vector<Chapter> chapters) {
  write_scene_chapters(scene.extra, std::move(chapters));
}

}  // namespace kr::project

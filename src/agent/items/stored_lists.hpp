#pragma once
// Looks into the first scene's stored timeline lists (`krAudioClips`,
// `krTracks`) as they are stored, so that a tool that may leave a long list
// alone finds out without reading every entry into its record, and a tool
// that changes one audio clip rewrites that entry only.
//
// An entry counts as the readers of project/timeline/scene_lists.hpp count
// it: the first entry with an id that reads as a record is the one the whole
// list's reader would find first.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "project/document/scene.hpp"
#include "project/timeline/audio_clip.hpp"

namespace kr::agent {

// Whether a stored entry of `krAudioClips` has one of `ids` (sorted) as its
// `id`.
bool stored_audio_clips_have_id(const project::Scene& scene, std::span<const std::string_view> ids);

// Whether a clip of a stored track of `krTracks` has one of `ids` (sorted)
// as its `id`.
bool stored_tracks_have_clip(const project::Scene& scene, std::span<const std::string_view> ids);

// The first stored entry of `krAudioClips` that reads as an audio clip with
// `id`, and its place in the stored list; none when the scene stores no list
// or no such clip. A clip found means the audio is detached.
struct StoredAudioClip {
  std::size_t index = 0;
  project::AudioClip clip;
};
std::optional<StoredAudioClip> find_stored_audio_clip(const project::Scene& scene,
                                                      std::string_view id);

// Writes `clip` over the stored entry at `index` (one find_stored_audio_clip
// gave), leaving every other entry as it is stored.
void store_audio_clip(project::Scene& scene, std::size_t index, const project::AudioClip& clip);

}  // namespace kr::agent

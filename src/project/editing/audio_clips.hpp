#pragma once
// Editing a scene's detached recorded-audio clips: making them from the
// slices, and the bookkeeping of the numbered layers they sit on (which clips
// share a layer, where a clip fits, moving a clip between layers, closing
// gaps in the numbering), and splitting.
//
// Callers read the scene's list (`read_scene_audio_clips`), change the copy
// and write it back. Nothing here fails or keeps state.
//
// An audio clip occupies its output interval: from `outputStartMs` for
// max(`sourceEndMs` - `sourceStartMs`, 0) / max(`speed`, 0.01) ms (a NaN
// length counts as 0, a NaN speed as 0.01). A range is free of a clip when it
// ends at or before the clip's start or starts at or after its end; touching
// ends do not collide, and a comparison with a NaN counts as a collision.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/document/scene.hpp"
#include "project/timeline/audio_clip.hpp"

namespace kr::project {

// The least a split leaves on either side of an audio clip, in ms.
inline constexpr double kMinAudioSplitMs = 50;

// The clip's output length and end (see the top of this file).
double audio_clip_output_length(const AudioClip& clip);
double audio_clip_output_end(const AudioClip& clip);

// One clip per slice and requested track kind (in the order of `tracks`, a
// kind listed twice giving two clips), placed end to end from output time 0
// on layer 0: a recording slice's clip plays its source range at speed
// max(1 / timeScale, 0.01) (1 when timeScale is not positive) with the
// slice's microphone or system-audio volume; a title card makes no clip and
// only takes its length (at least 0) of output time. Fresh ids.
std::vector<AudioClip> audio_clips_from_slices(const Scene& scene,
                                               const std::vector<AudioTrackKind>& tracks);

// The clips on `layer` whose id is not `exclude_id` (an empty `exclude_id`
// passes over only clips with an empty id), sorted by `outputStartMs` in the
// total float order, equal starts in list order. The pointers live as long as
// `clips` is not changed.
std::vector<const AudioClip*> audio_clips_in_layer(const std::vector<AudioClip>& clips,
                                                   std::uint32_t layer, std::string_view exclude_id);

// True when `start` to `end` is free of every clip of `layer` but `exclude_id`.
bool audio_layer_is_free(const std::vector<AudioClip>& clips, std::uint32_t layer, double start,
                         double end, std::string_view exclude_id);

// The room around a clip on its layer, bounding a drag.
struct AudioFreeRange {
  // The latest end of the other clips starting before the clip; none if none.
  std::optional<double> before;
  // The earliest start of the other clips ending after the clip; none if none.
  std::optional<double> after;
};

// The room around the first clip with `id`; both none when there is none.
AudioFreeRange audio_clip_free_range(const std::vector<AudioClip>& clips, std::string_view id);

// The start nearest to `wanted_start` (taken as at least 0) at which a clip
// of `length` fits on `layer` beside its clips other than `exclude_id`: each
// gap between them (and from 0 to the first) that is long enough, within
// 1e-6 ms, offers the wanted start clamped into it, and the open room after
// the last clip offers the later of the wanted start and that clip's end.
// Ties go to the earlier gap. None only for an infinite or NaN length.
std::optional<double> nearest_free_audio_slot(const std::vector<AudioClip>& clips,
                                              std::uint32_t layer, double length,
                                              double wanted_start, std::string_view exclude_id);

// Moves the first clip with `id` onto `layer`, at `wanted_start` (at least 0)
// when that range is free there, else at the nearest free slot. Returns false,
// changing nothing, when there is no such clip or no slot.
bool place_audio_clip(std::vector<AudioClip>& clips, std::string_view id, std::uint32_t layer,
                      double wanted_start);

// Moves the first clip with `id` by `delta` layers, clamped to 0 and to one
// above the highest layer in use, keeping its start when it can (see
// `place_audio_clip`), then renumbers the layers densely. Returns the clip's
// layer after that, or none (nothing changed) for an empty list, an unknown
// id or no room.
std::optional<std::uint32_t> shift_audio_clip_layer(std::vector<AudioClip>& clips,
                                                    std::string_view id, std::int32_t delta);

// Renumbers the layers in use 0, 1, 2, ... keeping their order (0, 2, 5
// become 0, 1, 2).
void compact_audio_clip_layers(std::vector<AudioClip>& clips);

// Splits `clip` at output time `t` when t lies more than 50 ms inside both of
// its ends (a NaN t is refused): the clip keeps the first part and the second
// part is returned, a copy with a fresh id starting at `t`. The split point in
// source time is `sourceStartMs` + (t - start) x max(`speed`, 0.01).
std::optional<AudioClip> split_audio_clip_at(AudioClip& clip, double t);

// Splits the first clip with `id` at `t` and inserts the second part right
// after it. With `to_free_layer` the second part goes onto the first of the
// layers above its own (layer + 1, + 2, ...) where its range is free. Returns
// the second part's id, or none (list unchanged).
std::optional<std::string> split_audio_clip(std::vector<AudioClip>& clips, std::string_view id,
                                            double t, bool to_free_layer);

}  // namespace kr::project

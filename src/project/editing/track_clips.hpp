#pragma once
// Editing a scene's title and overlay lanes: making clips and overlay tracks,
// and finding, placing, splitting and removing clips on a track list.
//
// Callers read the scene's tracks (`read_scene_tracks`), change that copy with
// these operations and write it back (`write_scene_tracks`). None of them
// fails or keeps state; each works only on the values it is given.
//
// A clip occupies the output time from `outputStartMs` to its output end (see
// `clip_output_end`). Two clips are free of each other when one ends at or
// before the other starts; touching ends do not overlap, and a comparison with
// a NaN counts as an overlap.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/timeline/clip.hpp"
#include "project/timeline/media.hpp"
#include "project/timeline/track.hpp"

namespace kr::project {

// The shortest clip, and the least a split leaves on either side, in ms.
inline constexpr double kMinClipMs = 200;
// How long new clips animate in and out, in ms.
inline constexpr double kClipAnimMs = 450;

// `outputStartMs` + max(`sourceEndMs` - `sourceStartMs`, 0) / max(`speed`,
// 0.01); a NaN length counts as 0 and a NaN speed as 0.01.
double clip_output_end(const Clip& clip);

// True when the two clips' output intervals do not overlap (touching is free).
bool clips_are_free(const Clip& a, const Clip& b);

// A title clip at `output_start_ms`: a fresh id, the default text style
// around `text`, animated in by "words" and out by "blur", lasting
// `duration_ms` when that is above 200 ms and 200 ms otherwise (NaN
// included), at speed 1.
Clip new_text_clip(double output_start_ms, double duration_ms, std::string text);

// An overlay clip showing `media`, centred, fading in and out, silent (volume
// 0), with corner ratio 0.03 and shadow 0.5. It lasts max(`duration_ms`, 200);
// for a video of known length no longer than the video, and never under 200.
Clip new_media_clip(const MediaItem& media, double output_start_ms, double duration_ms);

// An empty, visible overlay lane (kind video, role "overlay") with a fresh id.
Track new_overlay_track();

// The first clip with `id`, tracks and clips searched in list order; null
// when there is none. The pointer lives as long as the list is not changed.
const Clip* find_track_clip(const std::vector<Track>& tracks, std::string_view id);
// The same clip in tracks the caller may change.
Clip* find_track_clip(std::vector<Track>& tracks, std::string_view id);

// Puts `clip` on the first lane of its family where it overlaps no clip:
// a clip with `text` on a text track (whatever its role), any other on an
// overlay track; hidden lanes count. When none has room, a new lane of the
// family is appended. The lane's clips stay sorted by `outputStartMs` (a
// stable sort in the total float order: the new clip goes after clips with
// the same start). Returns the index of the receiving track.
std::size_t tracks_insert_clip(std::vector<Track>& tracks, Clip clip);

// Splits the first clip with `id` at output time `t`, when t lies more than
// 200 ms inside both ends (a NaN t is refused). The clip keeps the first part
// and loses its `animOut`; the second part, placed right after it on the same
// track, is a copy with a fresh id, starting at `t` in output time and at the
// split point in source time, without `animIn`, its `link` moved on by the
// output time cut off. The split point is `sourceStartMs` + (t - start) x
// max(`speed`, 0.01), the same speed that `clip_output_end` uses, so a clip of
// speed 0 or NaN splits where it is shown instead of collapsing. Returns the second part's id, or nothing (tracks
// unchanged).
std::optional<std::string> split_track_clip(std::vector<Track>& tracks, std::string_view id,
                                            double t);

// Removes every clip with `id` from every track, then every text or overlay
// track left without clips (also ones that were empty before). Empty tracks of
// other kinds stay. Returns true when a clip was removed.
bool tracks_remove_clip(std::vector<Track>& tracks, std::string_view id);

}  // namespace kr::project

#pragma once
// Editing a scene's music clips: splitting one, and the fades that actually
// play, which the timeline draws and the audio player and the export mix.
//
// A music clip occupies `outputStartMs` to `outputStartMs` + `durationMs`.
// Nothing here fails or keeps state.

#include <optional>
#include <vector>

#include "project/timeline/music_clip.hpp"

namespace kr::project {

// The least a split leaves on either side of a music clip, in ms.
inline constexpr double kMinMusicSplitMs = 200;
// The fade each side of a music split gets at the cut, in ms.
inline constexpr double kMusicSplitFadeMs = 1000;
// Music clips whose end and start lie closer than this adjoin, in ms.
inline constexpr double kMusicAdjoinMs = 5;

// Splits `clip` at output time `t` when t lies at least 200 ms inside both of
// its ends (a NaN t is refused). The clip keeps the first part and fades out
// over 1000 ms at the cut; the returned second part, with a fresh id, starts
// at `t`, reads the file that much later, fades in over 1000 ms and keeps the
// clip's fade-out. Otherwise returns none and leaves the clip unchanged.
std::optional<MusicClip> split_music_clip(MusicClip& clip, double t);

// The fades that play, in ms.
struct MusicFades {
  double in = 0;
  double out = 0;
};

// One pair per clip, in list order. A side that adjoins another clip (one
// with another id, on any layer, ending or starting within 5 ms of it) does
// not fade; the others fade over their stored length (at least 0). When the
// two fades together exceed the clip, both shrink in proportion to fill it.
// Compares every clip with every other; allocates only the result.
std::vector<MusicFades> music_clip_fades(const std::vector<MusicClip>& clips);

// The gain from 0 to 1 of `clip` at output time `t` under the fades `fade_in`
// and `fade_out` (from `music_clip_fades`): the smaller of the fade-in ramp
// from the clip's start and the fade-out ramp to its end, 1 for a fade of 0
// or less. A NaN ramp counts as 0, so the gain is never NaN. Plain arithmetic
// for the audio callback: no allocation, no lock.
double music_clip_fade_gain(const MusicClip& clip, double fade_in, double fade_out, double t);

}  // namespace kr::project

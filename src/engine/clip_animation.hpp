#pragma once
// How a track clip (a title or an overlay) looks at a moment while it enters
// and leaves: its opacity, blur, offset and scale, and whether its words are
// being revealed. The track item layers ask for every visible clip of every
// rendered frame.

#include <optional>
#include <string_view>

#include "project/timeline/clip.hpp"

namespace kr::engine {

// The look of a clip at one moment; the defaults are its normal look.
struct ClipAnimState {
  bool words = false;         // the clip reveals its words one by one
  float words_progress = 0;   // progress of that reveal, 0 to 1
  float alpha = 1;            // multiplier of the clip's opacity
  float blur = 0;             // blur amount, 0 to 1
  float offset_x = 0;         // fraction of the frame width, positive moves right
  float offset_y = 0;         // fraction of the frame height, positive moves down
  float scale = 1;            // size multiplier
};

enum class AnimDirection { In, Out };

// The state of `clip` at output time `output_ms` when it starts at
// `clip_start_ms` (its `clip_output_start`). Absent when the clip is not on
// screen then: before its start, or at or after its end.
//
// Each animation lasts its `durationMs` limited to 1 ms .. half the clip. The
// entrance eases out cubically from the clip's start; a "words" entrance
// reveals the words linearly instead. The exit eases the same way towards the
// clip's end, a "words" exit acting like "blur". When both act at once their
// effects combine.
std::optional<ClipAnimState> clip_animation_at(const project::Clip& clip, double clip_start_ms,
                                               double output_ms);

// Applies the animation `kind` to `state` at eased value `x` (0 to 1, where 1
// is the normal look), entering or leaving. Alphas and scales multiply,
// offsets add, the larger blur wins:
//   "fade"                alpha x= x
//   "blur", "words"       alpha x= x, blur = max(blur, 1 - x)
//   "rise"                alpha x= x, offset_y += 0.04 (1 - x) k
//   "zoom"                alpha x= x, scale x= 1 - 0.08 (1 - x)
//   "slide-up"/"-down"    offset_y += / -= 0.3 (1 - x) k
//   "slide-left"/"-right" offset_x += / -= 0.3 (1 - x) k
// with k = 1 entering and -1 leaving; so "slide-up" enters from below and
// leaves upwards. Any other kind changes nothing.
void apply_clip_anim(ClipAnimState& state, std::string_view kind, double x,
                     AnimDirection direction);

}  // namespace kr::engine

#include "engine/clip_animation.hpp"

#include <algorithm>

#include "engine/timeline.hpp"

namespace kr::engine {

namespace {

// The length of an animation on a clip of `half` = half its length: its
// duration, at least 1 ms (a duration that is not a number counts as 1) and
// at most `half`, which wins on clips shorter than 2 ms so the length stays
// above 0.
double animation_length(const project::ClipAnim& anim, double half) {
  const double at_least_one = anim.durationMs > 1 ? anim.durationMs : 1;
  return std::min(at_least_one, half);
}

double ease_out_cubic(double p) {
  const double rest = 1 - p;
  return 1 - rest * rest * rest;
}

void multiply(float& value, double factor) { value = static_cast<float>(value * factor); }
void add(float& value, double term) { value = static_cast<float>(value + term); }

}  // namespace

void apply_clip_anim(ClipAnimState& state, std::string_view kind, double x,
                     AnimDirection direction) {
  const double k = direction == AnimDirection::In ? 1 : -1;
  const double w = 1 - x;
  if (kind == "fade") {
    multiply(state.alpha, x);
  } else if (kind == "blur" || kind == "words") {
    multiply(state.alpha, x);
    state.blur = static_cast<float>(std::max(static_cast<double>(state.blur), w));
  } else if (kind == "rise") {
    multiply(state.alpha, x);
    add(state.offset_y, 0.04 * w * k);
  } else if (kind == "zoom") {
    multiply(state.alpha, x);
    multiply(state.scale, 1 - 0.08 * w);
  } else if (kind == "slide-up") {
    add(state.offset_y, 0.3 * w * k);
  } else if (kind == "slide-down") {
    add(state.offset_y, -0.3 * w * k);
  } else if (kind == "slide-left") {
    add(state.offset_x, 0.3 * w * k);
  } else if (kind == "slide-right") {
    add(state.offset_x, -0.3 * w * k);
  }
}

std::optional<ClipAnimState> clip_animation_at(const project::Clip& clip, double clip_start_ms,
                                               double output_ms) {
  const double local = output_ms - clip_start_ms;
  const double length = clip_output_length(clip);
  if (!(local >= 0 && local < length)) return std::nullopt;  // NaN: not on screen
  const double half = length / 2;
  ClipAnimState state;
  if (clip.animIn) {
    const double p = std::clamp(local / animation_length(*clip.animIn, half), 0.0, 1.0);
    if (clip.animIn->kind == "words") {
      state.words = true;
      state.words_progress = static_cast<float>(p);
    } else {
      apply_clip_anim(state, clip.animIn->kind, ease_out_cubic(p), AnimDirection::In);
    }
  }
  if (clip.animOut) {
    const double r =
        std::clamp((length - local) / animation_length(*clip.animOut, half), 0.0, 1.0);
    apply_clip_anim(state, clip.animOut->kind, ease_out_cubic(r), AnimDirection::Out);
  }
  return state;
}

}  // namespace kr::engine

#pragma once
// A slice: one piece of a scene's output timeline. The scene's `slices` list,
// in order, is the cut list of the video: each slice plays a range of source
// time at its own speed, with its own audio gains and cursor options, and may
// open with a transition. A slice with a card is a title card instead: it
// fills the card's length of output time and its source range only anchors it.

#include <optional>
#include <string>

#include "project/record.hpp"

namespace kr::project {

// The effect played at the start of a slice. Unknown keys are dropped.
struct Transition {
  std::string kind;  // "crossfade", "fade-black", "blur"; any text is kept
  double durationMs = 0;  // output time
};

// The title card of a card slice. Unknown keys are dropped.
struct Card {
  double durationMs = 0;  // output time
  std::optional<std::string> background;  // hex colour such as "#0f1220"
};

// Nothing here is checked: an end before the start, a zero or negative
// `timeScale` or a negative card length is stored as it is.
struct Slice {
  std::string id;
  double timeScale = 1;  // output length over source length (1 / speed)
  double sourceStartMs = 0;
  double sourceEndMs = 0;
  double volume = 1;  // microphone gain
  double systemAudioVolume = 1;
  double externalDeviceAudioVolume = 1;
  bool hideCursor = false;
  bool disableSmoothMouseMovement = false;
  std::optional<Transition> krTransition;
  std::optional<Card> krCard;  // present: a title card
  JsonMap extra;
};

// A transition given as an object {kind, durationMs} (both required, other
// keys dropped) or as an array [kind, durationMs]; fewer elements fail with
// "invalid length N, expected struct Transition with 2 elements", more with
// "... expected fewer elements in array".
ReadResult<Transition> deserialize_transition(Json value);
Json serialize_transition(const Transition& transition);

// A card given as an object {durationMs, background?} or an array
// [durationMs, background?]; `background` may be null (absent). An empty array
// fails expecting "struct Card with 2 elements".
ReadResult<Card> deserialize_card(Json value);
// `durationMs`, then `background` only when set.
Json serialize_card(const Card& card);

// Reads a slice object (anything else fails expecting "struct Slice"). The
// nine keys up to `disableSmoothMouseMovement` are required and the first one
// missing is named; `krTransition` and `krCard` may be missing or null
// (absent). Other keys are kept in order.
ReadResult<Slice> deserialize_slice(Json value);
// The nine required keys, `krTransition` and `krCard` only when present (as
// objects), then the extras. A non-finite number is written as null.
Json serialize_slice(const Slice& slice);

template <> struct JsonCodec<Transition> : CodecOf<deserialize_transition, serialize_transition> {};
template <> struct JsonCodec<Card> : CodecOf<deserialize_card, serialize_card> {};
template <> struct JsonCodec<Slice> : CodecOf<deserialize_slice, serialize_slice> {};

}  // namespace kr::project

#pragma once
// The `cursor` section of the editing configuration: how the recorded mouse
// cursor is drawn (shown or hidden, size, image set, rotation, hiding, click
// effect).

#include <optional>
#include <string>
#include <variant>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// The effect drawn at each click: a ripple (with an optional pull size, a
// fraction) or a circle. In JSON an object tagged by `type` ("ripple" or
// "circle"), or an array [tag, pull_size01?].
struct ClickEffect {
  struct Ripple {
    std::optional<double> pull_size01;
  };
  struct Circle {};
  std::variant<Ripple, Circle> effect;
};

struct CursorConfig {
  bool hide = false;
  double size = 0;
  double stopMovementInLastPartMs = 0;
  CursorSet set;
  std::string rotationMode;  // "velocity" or "directional"; any text is kept
  double rotateOnXMovementRatio = 0;
  double baseRotation = 0;
  bool useDefaultIfAppHasLowResolution = false;
  bool alwaysUseDefault = false;
  std::optional<double> hideNotMovingAfterMs;
  std::optional<double> loopPositionBeforeEndMs;
  double removeShakeTreshold = 0;  // sic: the stored key is spelt so
  bool optimizeOriginalTypes = false;
  std::optional<ClickEffect> clickEffect;
  JsonMap extra;
};

// The cursor section of a new configuration: set "macos-tahoe", size 48,
// rotation "velocity", no click effect.
CursorConfig default_cursor_config();

// Reads the object under `cursor`. Every key is required except
// `hideNotMovingAfterMs`, `loopPositionBeforeEndMs` and `clickEffect` (missing
// or null: absent); other keys, a `type` key among them, are kept as extras.
ReadResult<CursorConfig> deserialize_cursor_config(Json value);
// The `cursor` object: declared keys in order (the three optional ones as
// null when absent), then the extras.
Json serialize_cursor_config(const CursorConfig& cursor);

// Reads a click effect (not null: the cursor reader handles null).
// - object: `type` is read where it stands; a missing one fails with
//   "missing field `type`"; `pull_size01` (null or a number) for a ripple;
//   every other key is ignored.
// - array: [tag] or, for a ripple, [tag, pull_size01]; an empty array fails as
//   a missing `type`; surplus elements fail with "invalid length N, expected
//   1 element in sequence" (ripple) or "... 0 elements in sequence" (circle).
// - anything else fails expecting "internally tagged enum ClickEffect".
ReadResult<ClickEffect> deserialize_click_effect(Json value);
// The tag: a string "ripple" or "circle", else "unknown variant `x`, expected
// `ripple` or `circle`"; another kind of value expects "variant identifier".
ReadResult<ClickEffect> read_click_effect_tag(Json value);
// {"type": "circle"}, or {"type": "ripple"} with `pull_size01` when set (a
// non-finite one as null). The cursor writer writes a missing effect as null.
Json serialize_click_effect(const ClickEffect& effect);

template <>
struct JsonCodec<ClickEffect> : CodecOf<deserialize_click_effect, serialize_click_effect> {};
template <>
struct JsonCodec<CursorConfig> : CodecOf<deserialize_cursor_config, serialize_cursor_config> {};

}  // namespace kr::project

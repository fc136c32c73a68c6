#pragma once
// One item on a lane of a scene's tracks: a title (a clip with `text`) or an
// image or video overlay (a clip whose `media` names an entry of the scene's
// media list). Times are milliseconds; `01` keys and ratios are fractions of
// the output video.

#include <optional>
#include <string>

#include "project/config/values.hpp"
#include "project/record.hpp"
#include "project/timeline/text_style.hpp"

namespace kr::project {

// Pins a clip to a moment of the recording: its start then follows that
// moment through the cuts. Keeps no extra keys; reads from an object or from
// an array of exactly one number.
struct Link {
  double sourceMs = 0;
};

struct Clip {
  std::string id;
  std::optional<std::string> media;  // id of a media item; absent for titles
  double outputStartMs = 0;
  double sourceStartMs = 0;  // a time in the video file; 0 for titles and images
  double sourceEndMs = 0;    // for titles and images: the clip's length
  // Playback rate: the clip lasts max(sourceEnd - sourceStart, 0) / max(speed,
  // 0.01) ms on the output timeline.
  double speed = 1;
  std::optional<double> volume;  // sound level of the clip's own media
  // Present when pinned; `outputStartMs` then holds the start the clip had at
  // the last write.
  std::optional<Link> link;
  // "full", "pip-tl", "pip-tr", "pip-bl", "pip-br", "custom" (in `rect01`);
  // absent, "center" or any other text: centred. Kept as read.
  std::optional<std::string> placement;
  std::optional<Rect> rect01;
  std::optional<TextStyle> text;  // present for a title
  std::optional<ClipAnim> animIn;
  std::optional<ClipAnim> animOut;
  double cornerRatio = 0;   // overlay corners, fraction of the shorter side, 0 to 0.5
  double shadow = 0;        // overlay drop shadow, 0 to 1
  double backdropBlur = 0;  // blur of the recording behind while shown, 0 to 1
  double backdropDim = 0;   // darkening of the recording behind while shown, 0 to 1
  JsonMap extra;
};

// {sourceMs} or [sourceMs]; anything else fails expecting "struct Link".
ReadResult<Link> deserialize_link(Json value);
Json serialize_link(const Link& link);

// Reads a clip object: only `id` is required; optional keys read null as
// absent; the times default to 0 and `speed` to 1; keys it does not declare
// are kept in `extra`. Anything but an object fails expecting "struct Clip".
ReadResult<Clip> parse_clip(Json value);
// `id`, `media`?, the three times and `speed`, `volume`?, `link`?,
// `placement`?, `rect01`?, `text`?, `animIn`?, `animOut`?, then the four
// overlay numbers each only when not 0, then the extra keys.
Json serialize_clip(const Clip& clip);

template <> struct JsonCodec<Link> : CodecOf<deserialize_link, serialize_link> {};
template <> struct JsonCodec<Clip> : CodecOf<parse_clip, serialize_clip> {};

}  // namespace kr::project

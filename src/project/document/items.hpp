#pragma once
// The items a scene places on ranges of its recording: camera layouts, masks
// and voice-over takes. Each keeps the keys of its stored object that it does
// not name, in order, and writes them back after its own keys. None checks its
// values: an end before the start, overlapping items, a negative duration or
// an empty `bounds` list are stored as they are. Times are milliseconds of
// source time.

#include <cstdint>
#include <string>
#include <vector>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// Over its range the camera is shown another way than the project's default
// layout. The five parameter maps hold the keys of the matching default
// layout sections (`overlayCameraPosition01`, `cutoutCameraPositionX01`, ...)
// as raw JSON; the frame assembly reads them.
struct Layout {
  std::string id;
  double sourceStartMs = 0;
  double sourceEndMs = 0;
  std::uint32_t version = 2;  // parameter set version; 2 for every new layout
  // "screen-only", "camera-overlay", "split-screen", "fullscreen-camera" or
  // "cutout-camera"; any text is kept.
  std::string type;
  bool isDisabled = false;
  JsonMap cameraOverlay;
  JsonMap splitScreen;
  JsonMap fullscreenCamera;
  JsonMap screenOnly;
  JsonMap cutoutCamera;
  JsonMap extra;
};

// Over its range the rectangles are blurred or highlighted.
struct Mask {
  std::string id;
  double sourceStartMs = 0;  // shown from here
  double sourceEndMs = 0;    // no longer shown here
  bool isDisabled = false;
  // "highlight", or "sensitive-data" for a blur; any other text is kept and
  // drawn as a blur.
  std::string type;
  std::vector<Rect> bounds;  // pixels of the recording's frame
  double blur = 32;
  double highlightMaskOpacity = 0.5;  // used within 0..1
  JsonMap extra;
};

// A recorded or synthesised take, an audio file anchored at a point of source
// time.
struct VoiceOver {
  std::string id;
  double sourceStartMs = 0;  // the anchor
  double voiceoverDurationMs = 0;  // length of the take's audio
  bool isDisabled = false;
  std::string fileName;  // in the package's `voiceovers` folder
  double timeScale = 1;  // output length over audio length
  double volume = 1;
  // Where the take came from, raw JSON: {"type": "microphone"} or
  // {"type": "kokoro", "voiceId": ...}, with `krOriginal` / `krEnhanced` after
  // a voice enhancement. Null when the stored take has none.
  Json source;
  std::string attachMode = "first-frame";  // carried, not interpreted
  bool hideRecording = true;  // carried, not interpreted
  double krFileOffsetMs = 0;  // where in the file the take starts
  std::uint32_t krLayer = 0;  // the take's lane on the timeline
  double krBoostDb = 0;
  JsonMap extra;
};

// Reading (each from an object only; anything else fails expecting "struct
// Layout", "struct Mask" or "struct VoiceOver"). Numbers take any JSON number,
// `version` and `krLayer` only an integer 0..4294967295; null is refused by
// every typed key. The required keys are looked for in this order:
//   Layout: id, sourceStartMs, sourceEndMs, type. Missing: version 2,
//     isDisabled false, each parameter map empty (null fails expecting
//     "a map").
//   Mask: id, sourceStartMs, sourceEndMs, type. Missing: isDisabled false,
//     bounds empty (each element an object {x, y, width, height} or an array
//     of the four), blur 32, highlightMaskOpacity 0.5.
//   VoiceOver: id, sourceStartMs, voiceoverDurationMs, fileName. Missing:
//     isDisabled false, timeScale 1, volume 1, source null (any value is kept
//     as it is, null included), attachMode "first-frame", hideRecording true,
//     krFileOffsetMs, krLayer and krBoostDb 0.
ReadResult<Layout> deserialize_layout(Json value);
ReadResult<Mask> deserialize_mask(Json value);
ReadResult<VoiceOver> deserialize_voice_over(Json value);

// Writing: every named key in the order of the record (parameter maps as {}
// when empty, rectangles as objects), except that a voice-over writes
// `krFileOffsetMs`, `krLayer` and `krBoostDb` only when they are not 0 (NaN
// counts as not 0 and is written as null); then the extras.
Json serialize_layout(const Layout& layout);
Json serialize_mask(const Mask& mask);
Json serialize_voice_over(const VoiceOver& voice_over);

// Insert the key `masks` / `voiceOvers` into `scene` with one object per item,
// in list order.
void serialize_masks(const std::vector<Mask>& masks, Json::object_t& scene);
void serialize_voice_overs(const std::vector<VoiceOver>& voice_overs, Json::object_t& scene);

template <> struct JsonCodec<Layout> : CodecOf<deserialize_layout, serialize_layout> {};
template <> struct JsonCodec<Mask> : CodecOf<deserialize_mask, serialize_mask> {};
template <> struct JsonCodec<VoiceOver> : CodecOf<deserialize_voice_over, serialize_voice_over> {};

// A new layout: a fresh id, the given range kept exactly (not rounded, not
// ordered), the type as given, version 2, enabled, `cameraOverlay` holding
// {"overlayCameraPosition01": {"x": 1, "y": 1}}, `cutoutCamera` holding
// {"cutoutCameraPositionX01": 1} (integers), the other maps empty.
Layout new_layout(double start_ms, double end_ms, std::string type);

// A new mask: a fresh id, the range and type as given, `bounds` taken over,
// blur 32, highlightMaskOpacity 0.5, enabled.
Mask new_mask(double start_ms, double end_ms, std::string type, std::vector<Rect> bounds);

}  // namespace kr::project

#pragma once
// The typed model of a recording folder's `metadata.json`, as the recording
// library reads it back from JSON values: the document library's records
// (`RecordingMetadata`, `Recorder`, `RecorderSession`, `Session`, `Rect`),
// read by the document library's reader, so that one set of rules and
// messages holds for both.
//
// A recording folder holds the media and event files of its recorders, the
// two metadata files `metadata.json` and `metadata-raw.json` (the same
// document), the cursor images with their index and the recorder log; every
// file name in the document is relative to the folder. All times are
// milliseconds as 64-bit floats: `processTime*` keys on the recording
// process's clock, `unix*` keys Unix time, `durationMs` a length. A recorder's
// `configuration` is kept whole and uninterpreted; the program's own keys in
// it (`cropRect`, `krBoundsMoves`, `krParts`, `krAppended`) are read by
// project/recording/recorder_keys.hpp.

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "project/config/values.hpp"
#include "project/recording/recorder.hpp"
#include "project/recording/recording_metadata.hpp"

namespace kr::recording {

using project::Recorder;
using project::RecorderSession;
using project::RecordingMetadata;
using project::Rect;
using project::Session;

// Reads a whole metadata document. Each record takes its named keys and keeps
// every other member, unchanged and in document order, in its `extra`; no key
// is refused. The first problem ends the reading with one message (no
// position: a value has no text):
//   missing field `recorders`          (then `id`, `type`, the five times in
//                                       table order, `x`, `y`, `width`, `height`)
//   invalid type: <found>, expected a string | a sequence | a map | f64 |
//                 struct Recorder | struct Session | struct RecorderSession |
//                 struct Rect | struct RecordingMetadata
//   invalid length 3, expected struct Rect with 4 elements
//   invalid length 5, expected fewer elements in array
// `<found>` is "null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"60\"", "sequence" or "map". Callers wrap the error as the Json
// variant of RecordingError.
Result<RecordingMetadata, core::JsonError> recording_metadata_from_value(core::Json document);

// A rectangle from any JSON value: an object with the numbers `x`, `y`,
// `width` and `height` (in any order, other members ignored) or an array of
// exactly four numbers; messages as above.
Result<Rect, core::JsonError> recording_rect_from_value(core::Json value);

// The first element of a `recorders` array that is an object whose `type` is
// the string "display" ("window" does not count), for editing in place; null
// when there is none. Other elements are passed over.
core::Json* find_display_recorder(core::Json::array_t& recorders);

}  // namespace kr::recording

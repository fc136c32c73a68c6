#pragma once
// A recording folder as joining, appending and shortening read it: its parsed
// `metadata.json` with the facts about its screen video that a join needs
// (`JoinSource`), the questions asked of it (its start, its channel numbers,
// its recorders and their files, its cursor images), and the small rules the
// recording-folder operations share (a session's end times moved, a
// playlist's stem).
//
// Everything here works on the raw JSON document, not on the typed model, so
// that members no model names stay untouched. Names the document gives for
// files are used only when they name an entry directly inside the folder
// (`recording_file_name`).

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "project/recording/recorder_keys.hpp"
#include "recording/folder_model.hpp"
#include "recording/joined_canvas.hpp"
#include "recording/recording_error.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {

using project::BoundsMove;

// One recording folder read for a join; built by `load_join_source` and only
// read afterwards.
struct JoinSource {
  std::filesystem::path folder;  // as passed in
  // `outputFilename` of the screen recorder's only session: the screen
  // video's playlist, a plain name inside `folder`.
  std::string display_file;
  VideoProbe display_probe;  // of `folder / display_file`
  // `krBoundsMoves` of the screen recorder, by time (stably, -0 before 0);
  // empty when any entry does not read.
  std::vector<BoundsMove> bounds_moves;
  // `krParts` of the screen recorder, by start, with the same rules.
  std::vector<Part> parts;
  core::Json metadata;         // the whole document
  core::Json display_session;  // a copy of the screen recorder's session
  // `processTimeStartMs` of that session (the process clock), 0 when it is
  // not a number.
  double display_start_ms = 0;
  // The captured area, in the coordinates of the input events: the session's
  // `bounds`, else the recorder's `cropRect`, else (0, 0) and the probed size.
  double origin_x = 0;
  double origin_y = 0;
  double width = 0;
  double height = 0;
};

// Reads `folder`: its `metadata.json`, whose screen recorder is the first
// recorder of type "display" or "window", and a probe of that recorder's
// video. Errors, in the order they are tested:
//   Io with the path of `metadata.json` when it cannot be read;
//   Json when it is not JSON (a document that is not an object has no
//   recorders);
//   InvalidConfig "the recording has no screen video";
//   InvalidConfig "a recording that was paused and resumed cannot be joined
//   yet" unless the screen recorder has exactly one session;
//   InvalidConfig "the screen video has no file" when that session's
//   `outputFilename` is not a plain name inside the folder;
//   the error of `ffprobe_json`, unchanged.
// Unreadable bounds, crops, moves, parts and times fall back as described on
// the fields. Changes nothing on disk.
Result<JoinSource, RecordingError> load_join_source(const std::filesystem::path& folder);

// What planning the joined canvas reads of a source: the probed picture and
// length, the parts, and the captured area's size as the crop.
JoinedCanvasSource joined_canvas_source(const JoinSource& source);

// The Unix time in milliseconds at which the recording began: `unixStartMs`
// of the first top-level session, else of the screen session, else 0.
double join_source_unix_start_ms(const JoinSource& source);

// The channel number in a recorder's `id` ("channel-3-microphone" gives 3):
// every leading "channel-" removed, the text before the next "-" read as a
// decimal number (digits, one optional leading "+"). None when `id` is not a
// string or that text is no number within 64 bits.
std::optional<std::uint64_t> recorder_channel_number(const core::Json& recorder);

// The lowest channel number above every one the recording's recorders use;
// 2 when none has one. Stays at the largest 64-bit number when that is
// already in use.
std::uint64_t next_channel_number(const JoinSource& source);

// A copy of the first recorder whose `type` is one of `types` and whose
// `sessions` is a non-empty array; recorders of a matching type without
// sessions are passed over.
std::optional<core::Json> find_recorder(const JoinSource& source, std::initializer_list<std::string_view> types);

// The first element of `metadata`'s `recorders` that is an object whose
// `type` is a string equal to one of `types`, whatever its sessions; null
// when there is none (or no `recorders` array).
const core::Json* first_recorder(const core::Json& metadata, std::initializer_list<std::string_view> types);

// The first element of a recorder's `sessions` when that is a non-empty
// array; null otherwise.
const core::Json* first_session(const core::Json& recorder);
core::Json* first_session(core::Json& recorder);

// The media file of the recorder `find_recorder` gives and how many
// milliseconds after the screen video it began (its first session's
// `processTimeStartMs` minus `display_start_ms`; 0 when that is not a
// number). None when there is no such recorder, its first session names no
// plain file name, or that name is not an existing regular file in the folder.
std::optional<std::pair<std::string, double>> recorder_file_offset(const JoinSource& source,
                                                                   std::initializer_list<std::string_view> types);

// `cursorImagesFolder` of the first recorder of type "cursor", when it is a
// plain name; later cursor recorders are not looked at.
std::optional<std::string> cursor_images_folder(const JoinSource& source);

// The default name of the cursor index file, "cursors.json".
inline constexpr std::string_view kDefaultCursorsInfoFile = "cursors.json";
inline std::string default_cursors_info_file() { return std::string(kDefaultCursorsInfoFile); }

// A rectangle read from `value` (an object or an array of four numbers) whose
// width and height are both above 0; none for anything else, null and a
// missing member included.
std::optional<Rect> positive_rect_from_value(const core::Json* value);

// Adds `added_ms` to the numbers `durationMs`, `processTimeEndMs` and
// `unixEndMs` of `session`, each stored as a float (null when the sum is not
// finite). Members that are missing or hold no number stay as they are; the
// start times are not touched; a `session` that is no object is unchanged.
void extend_session_end_times(double added_ms, core::Json& session);

// `name` with every trailing ".m3u8" removed ("a.m3u8.m3u8" gives "a"); any
// other name whole. An HLS channel's segments are named by its stem, "-" and
// a number.
std::string playlist_stem(std::string_view name);

}  // namespace kr::recording

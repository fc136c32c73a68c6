#pragma once
// The metadata files of a recording folder, `metadata.json` and
// `metadata-raw.json`: what the recording controller knows of a recording
// (`RecordingDescription`), laid out as the other recorder lays out its own
// (`ravazavizireVersion`, `logFilename`, `recorders` with channel ids such as
// "channel-1-display", `sessions`, `state`), written in full at the start of
// a recording ("partial"), after every pause ("partial") and at its end
// ("complete"), and handed back read into the typed model.
//
// Recorders in the document, in this order (ids and file names use the
// session's index and the channel number in plain decimal):
//   cursor   "channel-0-cursor", with `cursorImagesFolder` "cursors" and
//            `cursorsInfoFile` "cursors.json", no sessions  } both only with
//   input    "channel-0-input", sessions name              } an input recorder
//            "keystrokes-<n>.json", "mouseclicks-<n>.json", "mousemoves-<n>.json"
//   display  "channel-1-display", sessions "channel-1-display-<n>.m3u8" with
//            `bounds`, `displayRefreshRate`, `recordingScale`
//   audio    "channel-<k>-<kind>" per audio channel, sessions "<id>-<n>.m4a"
//   camera   "channel-<k>-camera" when there is one, sessions "<id>-<n>.m3u8"
// Every recorder but the cursor has one session per finished session (and
// one for the session that runs), each with the times of its own media (see
// `channel_session`); the input recorder has the screen's, the top level the
// session's own. Layout: `recording_integerize_json_numbers`, then
// core's pretty writer (two spaces, no line break at the end).
//
// `metadata-raw.json` is written by this writer alone; joins and appends
// rewrite only `metadata.json`, so the raw file keeps the recorder's own last
// account of the recording.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/json.hpp"
#include "core/result.hpp"
#include "recording/folder_model.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

inline constexpr std::string_view kMetadataFileName = "metadata.json";
inline constexpr std::string_view kRawMetadataFileName = "metadata-raw.json";
inline constexpr std::string_view kStatePartial = "partial";
inline constexpr std::string_view kStateComplete = "complete";

// Room set aside in a recording folder for what finishing writes (the final
// metadata, then the project made of the recording): a file of this size
// lies in the folder while it is recorded into and goes just before the
// final metadata is written. On a disk that fills, the encoder's last frames
// (many on a busy computer, where it runs behind) then meet the full disk,
// and the metadata does not.
inline constexpr std::string_view kFinishReserveName = ".finish-reserve";
inline constexpr std::uint64_t kFinishReserveBytes = 1024 * 1024;

// Sets the room aside in `folder`; false when the disk has not that much.
bool reserve_finish_space(const std::filesystem::path& folder);
// Gives the room back (nothing when it was not set aside).
void release_finish_space(const std::filesystem::path& folder);

// The channel of the screen; the input recorder's sessions carry its times,
// since the input events are placed against the screen's picture.
inline constexpr std::uint64_t kDisplayChannel = 1;

// Where one channel's media of a session begins on the process clock when
// that is not the session's media time 0 (a camera whose first frame came
// later).
struct ChannelStart {
  std::uint64_t channel = 0;
  double process_ms = 0;
  friend bool operator==(const ChannelStart&, const ChannelStart&) = default;
};

// One session of the recording.
struct SessionRecord {
  std::uint64_t index = 0;      // 0 for the first session
  double process_start_ms = 0;  // process time (recording_config.hpp)
  double process_end_ms = 0;
  double unix_start_ms = 0;     // Unix time
  double unix_end_ms = 0;
  // Time 0 of the session's media on the process clock: the screen's first
  // grab, with which the sound files and the camera are lined up; absent,
  // the session's start.
  std::optional<double> media_start_ms;
  // The channels whose media began later than that.
  std::vector<ChannelStart> channel_starts;
  // The frames of the frame rate that the session's video lacks because the
  // computer was too busy to grab or encode them; none: not counted.
  std::optional<std::uint64_t> dropped_frames;
};

// The session as the recorder of `channel` writes it: from its media's start
// (the Unix start moved by as much) to the session's end.
SessionRecord channel_session(const SessionRecord& session, std::uint64_t channel);

struct AudioChannelDescription {
  std::optional<std::string> device_id;  // the capture device; none for the system sound
  std::string kind;                      // "microphone" or "systemAudio"
  std::uint64_t channel = 0;
};

struct CameraChannelDescription {
  std::string device_id;  // the camera's device name
  std::uint64_t channel = 0;
};

// What the controller knows of a recording; the writer only reads it.
struct RecordingDescription {
  std::optional<Rect> crop;                           // the cropped part of the display
  std::vector<std::uint32_t> excluded_window_ids;     // windows kept out of the capture
  std::vector<std::array<double, 3>> bounds_moves;    // copied into `krBoundsMoves` in order
  double quality = 0.85;                              // the video quality setting
  Rect bounds;                                        // the captured area
  double display_refresh_rate = 60;
  double recording_scale = 1;
  std::uint32_t display_id = 0;
  std::uint32_t max_key_frame_interval = 120;
  bool exclude_desktop_icons = false;
  std::string version;                                // `ravazavizireVersion`, "kestrova-0.1.65"
  std::vector<AudioChannelDescription> audio_channels;  // in channel order
  std::vector<SessionRecord> sessions;                // finished sessions, oldest first
  // The session that runs, written after the finished ones with
  // "krUnfinished": true and its end at its start, so that a recording cut
  // short (a crash, a kill) still names every file it was writing.
  std::optional<SessionRecord> running;
  std::optional<CameraChannelDescription> camera;
  // Present exactly when there is an input recorder (and so a cursor
  // recorder): whether it records key strokes.
  std::optional<bool> capture_key_strokes;
};

// The session-times object of `session`: `durationMs` (end - start on the
// process clock), `processTimeStartMs`, `processTimeEndMs`, `unixStartMs`,
// `unixEndMs`, in this order; each a number, or null when not finite.
core::Json session_times_json(const SessionRecord& session);

// The event files of session `session`: "keystrokes-<n>.json",
// "mouseclicks-<n>.json", "mousemoves-<n>.json", in this order.
std::tuple<std::string, std::string, std::string> input_event_file_names(std::uint64_t session);

// The normalised document with the state text `state`.
core::Json build_recording_metadata(const RecordingDescription& description, std::string_view state);

// Builds the document, reads it back into the typed model and only then
// writes it, through a temporary file renamed over the old one, to
// `metadata.json` and then `metadata-raw.json` in `folder`, so that a crash
// or a failed write leaves each file whole (old or new). Errors:
//   Json when the document does not read back (a session time that is not
//   finite, written as null); nothing is written then;
//   Io with the path of the file that could not be written (the temporary
//   file's or the file's own); `metadata.json` keeps its new content when
//   only `metadata-raw.json` fails.
Result<RecordingMetadata, RecordingError> write_recording_metadata(const RecordingDescription& description,
                                                                   const std::filesystem::path& folder,
                                                                   std::string_view state);

}  // namespace kr::recording

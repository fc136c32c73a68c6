#pragma once
// Recordings cut short: the program crashed or was killed while it recorded.
// Such a folder keeps `metadata.json` in the state "partial" with the
// running session marked "krUnfinished", but its screen and camera playlists
// were never written (ffmpeg writes a finished playlist at its end), its last
// media segment or sound fragment may be torn, and its event files were
// never closed. Recovery makes it a finished recording of everything on
// disk, which opens like any other:
// - every playlist of an unfinished session (or one that was never
//   finished) is written anew from its init segment and media segments, each
//   segment's length read from its fragments; a torn or empty segment is
//   left out and removed;
// - a sound file's torn last fragment is cut off;
// - the event files of an unfinished session are closed with the events
//   they hold;
// - each unfinished session ends where its screen's last segment ends, on
//   every recorder; the state becomes "complete", and "krRecovered": true
//   tells that the recording was recovered. Only `metadata.json` is
//   rewritten: `metadata-raw.json` keeps the recorder's own last account.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

inline constexpr std::string_view kRecoveredKey = "krRecovered";

// Whether `folder` holds a recording cut short: its `metadata.json` says
// "partial" and no recorder records into it now (`recording_in_progress`).
bool needs_recovery(const std::filesystem::path& folder);

// Whether `folder` holds a finished recording: its `metadata.json` says
// "complete" and no recorder records into it now.
bool recording_complete(const std::filesystem::path& folder);

// The folders directly inside `recordings` that need recovery, by name; none
// when it cannot be listed.
std::vector<std::filesystem::path> unfinished_recordings(const std::filesystem::path& recordings);

struct RecoveredRecording {
  // For the user: "The recording "<folder name>" was cut short; it has been
  // recovered with the <n> s it holds." Empty when the recording had been
  // finished and nothing was done.
  std::string notice;
  double duration_ms = 0;             // the screen's recorded length, every session
  std::vector<std::string> dropped;   // the torn files left out, by name
};

// Recovers the recording in `folder` (see above). Does nothing for a
// recording that was finished. Errors: Io and Json of reading
// `metadata.json`; InvalidConfig "the recording is still being made" while
// a recorder records into it; InvalidConfig "the recording holds no picture
// to recover" when its screen has no whole segment; Io of a file that cannot
// be read, repaired or written. A failure leaves `metadata.json` as it was.
Result<RecoveredRecording, RecordingError> recover_recording(const std::filesystem::path& folder);

// Whether the playlist at `path` is a finished one (ffmpeg ends it with
// "#EXT-X-ENDLIST" when it finishes).
bool playlist_finished(const std::filesystem::path& path);

// Finishes the playlist `name` of `folder` when its writer could not (a
// full disk stopped it, or the encoder failed): written anew from its whole
// segments as recovery writes it, torn segments removed and named in
// `dropped`. Returns whether it was written anew; a finished playlist, or one
// without a whole segment, is left as it is.
Result<bool, RecordingError> finish_torn_playlist(const std::filesystem::path& folder, const std::string& name,
                                                  std::vector<std::string>& dropped);

// Writes the finished playlist `name` of `folder` anew as recovery writes it,
// each segment's length as its fragments hold it: from its first frame's
// decode time to the next segment's, the last to the end of its last frame.
// ffmpeg's own figures drift from the video when frames come at uneven
// times. A playlist without an init segment or whole segments is left as it
// is. Errors: Io of a file that cannot be read or written.
Result<void, RecordingError> restate_playlist_lengths(const std::filesystem::path& folder, const std::string& name);

// Recovers every recording of `unfinished_recordings(recordings)`, by name,
// and gives one notice for the user per recording: the recovered one's
// `notice`, or "The recording "<folder name>" was cut short and could not be
// recovered: <reason>." for one that failed, which stays as it was (and is
// tried again at the next call). None when nothing needed recovery.
std::vector<std::string> recover_unfinished_recordings(const std::filesystem::path& recordings);

}  // namespace kr::recording

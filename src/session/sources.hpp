#pragma once
// The recording of an open package: which files it edits with (the screen
// recording, the camera, the microphone and the system sound) and the input
// events its zooms, cursor and keystroke overlays are made from.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/result.hpp"
#include "engine/input_timeline.hpp"
#include "media/probe.hpp"
#include "project/config/values.hpp"
#include "project/package/package_files.hpp"
#include "project/recording/recorder.hpp"
#include "project/recording/recorder_keys.hpp"
#include "session/media_source.hpp"
#include "session/session_error.hpp"

namespace kr::session {

// One session's sound file of a recorded track: it holds source time
// `start_ms` .. `end_ms` (infinity for a recorder's last session), the
// file's own time 0 at `start_ms`.
struct AudioPiece {
  std::filesystem::path file;
  double start_ms = 0;
  double end_ms = std::numeric_limits<double>::infinity();

  friend bool operator==(const AudioPiece&, const AudioPiece&) = default;
};

// Times are milliseconds. A recording that was paused has one session per
// stretch between pauses; source time runs through them one after the
// other: session k starts at the sum of the earlier sessions' `durationMs`
// of the screen recorder (a duration that is not a finite positive number
// counts as 0).
struct RecordingSources {
  // The first session of the screen recorder (the first "display" recorder,
  // else the first "window" one), copied.
  project::RecorderSession display_session;
  // That session's media file, in the package's recording folder.
  std::filesystem::path display_file;
  // Where a recorded window moved (`krBoundsMoves`), and the rectangles of
  // the parts of a joined recording (`krParts`), of the screen recorder.
  std::vector<project::BoundsMove> bounds_moves;
  std::vector<project::Part> parts;
  // The media file of every session of every "microphone" ("systemAudio")
  // recorder, in recorder order then session order; sessions without a file
  // are left out.
  std::vector<std::filesystem::path> microphone_files;
  std::vector<std::filesystem::path> system_audio_files;
  // The same files placed in source time: a recording paused once has two
  // sound files, the second holding the sound from where the screen's second
  // session starts, so each plays only its own stretch. Anything that plays
  // sound uses these, not the plain file lists.
  std::vector<AudioPiece> microphone_pieces;
  std::vector<AudioPiece> system_audio_pieces;
  // The files of the camera recorder's sessions (the first "webcam" recorder
  // with a file, else the first such "camera" recorder), or the one file
  // that KR_DEBUG_CAMERA names.
  std::vector<std::filesystem::path> camera_files;
  // The frame rate of the display video stream, 60 when it gives none.
  double fps = 60;
  // The length of the screen recording: for one session the probed duration
  // of its file, else its `durationMs`; for several sessions the sum of
  // their `durationMs`.
  double duration_ms = 0;
  // The captured rectangle in pixels: the session's `bounds`, else the
  // recorder's `cropRect`, else the video's size at 0, 0 (1 by 1 when the
  // stream gives none). A rectangle whose width or height is not a finite
  // positive number passes to the next of these.
  project::Rect capture_rect;
  // `processTimeStartMs` of `display_session`.
  double display_start_ms = 0;
  // `display_start_ms` minus the camera recorder's first session's
  // `processTimeStartMs`: the camera picture for source time t is the camera's
  // frame at t + `camera_offset_ms`. 0 without a camera, with
  // KR_DEBUG_CAMERA, or when that difference is not a finite number.
  double camera_offset_ms = 0;
  // The display video stream's size, 0 when it gives none.
  std::uint32_t video_width = 0;
  std::uint32_t video_height = 0;

  // Where each session of the screen recorder starts in source time, and
  // its `processTimeStartMs` (the recorder-clock time of that start).
  std::vector<double> session_starts_ms;
  std::vector<double> session_clock_starts_ms;
  // The screen's files in source time, one per session with a file; the
  // first holds the probe of `display_file`.
  std::vector<MediaPiece> display_pieces;
  // The camera's files in the time the camera is asked for (source time +
  // `camera_offset_ms`): session k takes over where display session k
  // starts, at its own camera offset into its file.
  std::vector<MediaPiece> camera_pieces;
};

// Where session `k` of a recorder whose session began at `clock_start_ms`
// on the recorder clock starts in source time: where the screen's session k
// starts, moved by how much later than the screen's that session began (not
// moved when that is no finite number). Sessions beyond the screen's start at
// the screen's last start; 0 without screen sessions. Sound files and their
// transcripts are placed by it, so a paused recording's later sessions play
// where the screen shows them.
double session_source_start_ms(const RecordingSources& sources, std::size_t k, double clock_start_ms);

// Locates the recording of `package`. Errors: "package has no
// recording/metadata.json"; "no display/window recorder in metadata";
// "display recorder has no sessions"; "display media file missing" (the
// first session has no file); the media error of probing the display file;
// "display media has no video stream"; "The screen (camera) recording is
// missing its segment "<file>", so it cannot be opened." when a playlist of
// the screen (camera) names a segment that is not there. With KR_DEBUG_CAMERA naming an
// existing regular file, that file is the camera (logged at info level).
Result<RecordingSources, SessionError> locate_recording_sources(const project::PackageFiles& package);
// The same with the probe of the display media file already run
// (`media::probe_media` of `display_media_file` as foreign input), so that
// a caller can do other work while ffprobe runs.
Result<RecordingSources, SessionError> locate_recording_sources(const project::PackageFiles& package,
                                                                Result<media::MediaInfo, media::MediaError> probe);

// The display media file that `locate_recording_sources` probes, with its
// errors before the probe's.
Result<std::filesystem::path, SessionError> display_media_file(const project::PackageFiles& package);

// The input events of the recording's first "input" recorder, prepared for
// editing with the sources' capture rectangle and bounds moves and the
// project's cursor shake threshold. Event times become source times: for
// session k, the event time minus that input session's `processTimeStartMs`
// plus the start of display session k (sessions beyond the display's are
// left out). Errors: "no recording"; "no input recorder"; "input recorder
// has no sessions"; the package error of an event file that cannot be read.
Result<engine::InputTimeline, SessionError> load_session_input_timeline(const RecordingSources& sources,
                                                                        const project::PackageFiles& package);

}  // namespace kr::session

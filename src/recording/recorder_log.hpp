#pragma once
// The recorder log: the plain-text file `ravazavizire.log` that every
// recording folder holds, written line by line while the recording runs
// (session starts and ends, ffmpeg command lines and everything ffmpeg prints
// on its error stream, device problems, markers, cancelling, completing), and
// the four emitters through which the recorder and its workers log: each
// writes the line to the file and passes it to the program's structured log
// (target "kr_recording::log", message "[<source>] <message>").
//
// Line layout, one line per call, ending in a single "\n":
//   2025-03-02T14:05:09.042+0100 notice   [Recorder] Session 0 started.
// the local time with milliseconds and the UTC offset, a space, the level
// word padded with spaces to 8 characters, a space, the source in brackets,
// a space and the message unchanged (a line break inside it is not escaped).
//
// Sources: "Recorder" for the controller; the workers' names
// "DisplayRecorder", "CameraRecorder", "MicrophoneRecorder",
// "SystemAudioRecorder", "InputRecorder", "CursorRecorder".

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.hpp"

namespace kr::recording {

inline constexpr std::string_view kRecorderLogName = "ravazavizire.log";

// A shared handle of one recording's log; copies refer to the same log, and
// any thread may write through any copy. The log's file is closed when the
// last copy goes. A default-made log has no file: lines written to it are
// dropped (the emitters still pass them to the structured log); the camera
// opener uses one before any recording folder exists.
class RecorderLog {
 public:
  RecorderLog() = default;

  // True when lines reach a file.
  bool has_file() const { return state_ != nullptr; }

  struct State;  // the open file, behind the log's one lock

 private:
  friend Result<RecorderLog, std::error_code> open_recorder_log(const std::filesystem::path& folder);
  friend void write_log_line(const RecorderLog& log, std::string_view level_word, std::string_view source,
                             std::string_view message);
  friend bool hold_recording_lock(const RecorderLog& log);
  explicit RecorderLog(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Opens `folder`/ravazavizire.log for appending, creating it when missing: an
// existing file keeps its lines and new ones go after its end. Errors: the
// system's (a missing folder, a folder in the file's place); there is no
// fallback to a log without a file.
Result<RecorderLog, std::error_code> open_recorder_log(const std::filesystem::path& folder);

// Marks the folder of `log` as being recorded into for as long as the log
// stays open: an exclusive lock on the log file, which the system lets go
// when the process ends, however it ends. `recording_in_progress` asks for
// it. False when the log has no file or the lock is held already.
bool hold_recording_lock(const RecorderLog& log);

// Whether a recorder of any process records into `folder` now (holds the
// lock of its log).
bool recording_in_progress(const std::filesystem::path& folder);

// Writes one line with the time of the call. Each line reaches the file
// before the call returns, and concurrent lines never interleave (their order
// in the file may differ slightly from their times). A failed write is not
// reported: the bytes not written go out with the next line that succeeds
// (at most 64 KiB wait; further lines are dropped until then).
void write_log_line(const RecorderLog& log, std::string_view level_word, std::string_view source,
                    std::string_view message);

// The local time of `time` as the log writes it: "%Y-%m-%dT%H:%M:%S.mmm%z",
// such as "2025-03-02T14:05:09.042+0100".
std::string log_timestamp(std::chrono::system_clock::time_point time);

// One line as the log writes it, "\n" included.
std::string format_log_line(std::string_view timestamp, std::string_view level_word, std::string_view source,
                            std::string_view message);

// The emitters, with the level word of the log and the structured log's
// level: "debug" (debug), "notice" (info), "warning" (warn), "error" (error).
// The file gets the line whatever the structured log's filter lets through.
void log_debug(const RecorderLog& log, std::string_view source, std::string message);
void log_notice(const RecorderLog& log, std::string_view source, std::string message);
void log_warning(const RecorderLog& log, std::string_view source, std::string message);
void log_error(const RecorderLog& log, std::string_view source, std::string message);

}  // namespace kr::recording

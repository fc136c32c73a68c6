#pragma once
// The input event files of a recording session, written while it records:
// "keystrokes-<n>.json" ("keyDown", "keyUp"), "mouseclicks-<n>.json"
// ("mouseDown", "mouseUp") and "mousemoves-<n>.json" (every other type).
// Each is one JSON array written element by element behind an 8 KiB buffer:
//   "[" at the start; each event as one compact object, preceded by "\n"
//   when it is the file's first and by ",\n" otherwise; "\n]" at the end.
// A file without events reads "[\n]". A file whose writer ended without
// closing it ends after its last complete event, without the bracket, which
// the reader accepts (project/recording/input_events.hpp).
//
// An event object's keys stand in this order, each optional key written only
// when present (never as null): activeModifiers (always, [] when none),
// button, caretX, caretY, character, cursorId, isARepeat, keyCode,
// processTimeMs, type, unixTimeMs, x, y; then the event's extra keys, in
// their order. Numbers are written as core's writer writes floats (640 as
// 640.0, shortest round-trip digits, null when not finite); keyCode as an
// integer.
//
// The writer thread of the input recorder owns the files of the open
// session; nothing here is shared between threads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/posix_file.hpp"
#include "core/result.hpp"
#include "project/recording/input_events.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// One input event as the files hold it; the reader's record, so that what
// is read can be written back (joins move events between recordings).
using project::InputEvent;

// The buffer in front of each event file.
inline constexpr std::size_t kEventFileBuffer = 8192;

// One open event file. Move-only. Dropping it without `close_event_file`
// writes the buffered events (the file then lacks its closing bracket).
class EventFile {
 public:
  EventFile(EventFile&& other) noexcept;
  EventFile& operator=(EventFile&& other) noexcept;
  EventFile(const EventFile&) = delete;
  EventFile& operator=(const EventFile&) = delete;
  ~EventFile();

  const std::filesystem::path& path() const { return path_; }
  // The events appended so far.
  std::uint64_t count() const { return count_; }

 private:
  friend struct EventFileAccess;
  EventFile(std::filesystem::path path, core::FileDescriptor file);

  std::filesystem::path path_;
  core::FileDescriptor file_;
  std::string buffer_;
  std::uint64_t count_ = 0;
};

// Creates the file `path` (an existing one is emptied) with "[" in its
// buffer. Io with the path and the system's error when it cannot be created.
Result<EventFile, RecordingError> open_event_file(const std::filesystem::path& path);

// Appends "\n]", writes out the buffer and closes the file, which is closed
// in any case. Io with the path when writing fails.
Result<void, RecordingError> close_event_file(EventFile file);

// Appends `event` with its separator. The buffer is written out when the
// event does not fit; when that fails, the event is not appended (the count
// stays), the bytes not written stay buffered, and the result is Io with the
// file's path.
Result<void, RecordingError> append_input_event(EventFile& file, const InputEvent& event);

// The compact object of one event, as the files hold it.
std::string input_event_json(const InputEvent& event);
void append_input_event_json(std::string& out, const InputEvent& event);

// The three event files of one session.
struct SessionFiles {
  EventFile keystrokes;
  EventFile mouse_clicks;
  EventFile mouse_moves;
};

// Opens the keystroke, click and move file of session `session` in `folder`
// (names from `input_event_file_names`), in this order. On the first failure
// the files opened before it are closed and its error is returned.
Result<SessionFiles, RecordingError> open_session_files(const std::filesystem::path& folder, std::uint64_t session);

// Appends `event` to its file of the open session (by its type, see the file
// comment); with no session open the event is dropped. A failure is logged
// as the warning "Could not write event: <error>" of "InputRecorder" and the
// event is lost; the session goes on.
void write_input_event(std::optional<SessionFiles>& files, const RecorderLog& log, const InputEvent& event);

// Closes the open session's files, if any (the slot is emptied): keystrokes,
// clicks, moves. Each is closed, and ends in "\n]" as far as writing allows,
// even when an earlier one failed; the first failure is returned.
Result<void, RecordingError> close_event_files(std::optional<SessionFiles>& files);

}  // namespace kr::recording

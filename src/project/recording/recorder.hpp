#pragma once
// The recorders of a recording as `metadata.json` lists them, and the sessions
// of each recorder with the files it wrote. Read straight from the text.

#include <optional>
#include <string>
#include <vector>

#include "core/json/json_reader.hpp"
#include "core/result.hpp"
#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// One session of one recorder (pausing ends a session, resuming starts the
// next): its times and the files the recorder wrote for it.
struct RecorderSession {
  // Times in milliseconds, stored as read; no relation between them is checked.
  double durationMs = 0;
  double processTimeStartMs = 0;  // on the recorder's process clock
  double processTimeEndMs = 0;
  double unixStartMs = 0;  // since the Unix epoch
  double unixEndMs = 0;
  // The media file (or playlist) of the session, inside the recording folder.
  std::optional<std::string> outputFilename;
  std::optional<Rect> bounds;
  std::optional<double> displayRefreshRate;
  std::optional<double> recordingScale;
  // The session's input event files, inside the recording folder.
  std::optional<std::string> keyStrokesFilename;
  std::optional<std::string> mouseClicksFilename;
  std::optional<std::string> mouseMovesFilename;
  // Every other key of the session object, in file order.
  JsonMap extra;

  friend bool operator==(const RecorderSession&, const RecorderSession&) = default;
};

// One element of the recording's `recorders` list.
struct Recorder {
  std::string id;
  std::string type;  // such as "display" or "window"; any text
  // The recorder's configuration object whole, in file order; the program's
  // own keys in it are read by recorder_keys.hpp.
  JsonMap configuration;
  std::vector<RecorderSession> sessions;
  std::optional<std::string> cursorImagesFolder;
  std::optional<std::string> cursorsInfoFile;
  // Every other key of the recorder object, in file order.
  JsonMap extra;

  friend bool operator==(const Recorder&, const Recorder&) = default;
};

// Reads the members of one recorder object whose "{" the caller has consumed
// (with JsonReader::begin_object, which counts its nesting), through its "}".
// Errors carry the reader's position.
Result<Recorder, core::JsonError> parse_recorder(core::JsonReader& reader);

// Reads one whole session object at the reader's position; any other value
// fails with "invalid type: <found>, expected struct RecorderSession".
Result<RecorderSession, core::JsonError> parse_recorder_session(core::JsonReader& reader);

}  // namespace kr::project

#pragma once
// A recording folder's `metadata.json` as the editor reads it: the recording's
// sessions, its recorders (recorder.hpp) and a few descriptive texts.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_reader.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/record.hpp"
#include "project/recording/recorder.hpp"

namespace kr::project {

// One session of the recording as a whole (pausing ends a session).
struct Session {
  // Milliseconds, stored as read; no relation between them is checked.
  double durationMs = 0;
  double processTimeStartMs = 0;
  double processTimeEndMs = 0;
  double unixStartMs = 0;
  double unixEndMs = 0;
  JsonMap extra;  // every other key, in file order

  friend bool operator==(const Session&, const Session&) = default;
};

struct RecordingMetadata {
  std::vector<Recorder> recorders;  // in file order
  std::vector<Session> sessions;    // in file order
  std::optional<std::string> state;
  std::optional<std::string> logFilename;
  std::optional<std::string> ravazavizireVersion;
  JsonMap extra;  // every other top-level key, in file order

  friend bool operator==(const RecordingMetadata&, const RecordingMetadata&) = default;
};

// Parses the record at the reader's position; what follows it is not looked
// at. Anything but an object fails with "invalid type: <found>, expected
// struct RecordingMetadata". Errors carry the reader's position.
Result<RecordingMetadata, core::JsonError> parse_recording_metadata(core::JsonReader& reader);

// Reads `metadata.json` in `recording_folder`. A file that cannot be read
// (a link, anything but a regular file, more than core::kJsonFileLimit
// bytes), or is not valid UTF-8, gives Io with the file's path; text that is not the
// record, or has anything but white space after it, gives Json with the path.
// Only reads.
Result<RecordingMetadata, core::ProjectError> load_recording_metadata(const std::filesystem::path& recording_folder);

}  // namespace kr::project

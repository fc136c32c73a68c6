#pragma once
// The error of every fallible operation of the recording library. Its
// display texts are what the user sees, often after a context text of the
// caller's own ("Could not start the recording: " and the text); callers
// never parse them.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/json/json_error.hpp"
#include "core/project_error.hpp"

namespace kr::recording {

class RecordingError {
 public:
  enum class Kind {
    Unsupported,       // recording is not possible on this platform
    PermissionDenied,  // the system refused a permission; `text` names it
    FfmpegNotFound,    // no ffmpeg executable was found
    InvalidConfig,     // the recording cannot be set up as asked; `text` says why
    OutputExists,      // `path`, the output folder, exists and is not empty
    Capture,           // a capture worker failed (ffmpeg, camera, display); `text`
    Audio,             // an audio worker failed (microphone, system sound); `text`
    Io,                // a file or process operation at `path` failed
    Json,              // reading or writing a metadata file failed
    Project,           // a failure of the project library, passed through
  };

  static RecordingError unsupported();
  // `permission` is a short camel-case word ("inputMonitoring").
  static RecordingError permission_denied(std::string permission);
  static RecordingError ffmpeg_not_found();
  static RecordingError invalid_config(std::string text);
  static RecordingError output_exists(std::filesystem::path path);
  static RecordingError capture(std::string text);
  static RecordingError audio(std::string text);
  // `path` is the file concerned or, for failures that concern no file, a
  // word naming what failed: "thread" for a worker thread that did not start,
  // "ffmpeg" for starting or driving an ffmpeg child.
  static RecordingError io(std::filesystem::path path, std::error_code source);
  // The same with a cause of the program's own that has no system error code.
  static RecordingError io(std::filesystem::path path, std::string source);
  static RecordingError json(core::JsonError source);
  static RecordingError project(core::ProjectError source);

  // The conversions that let reading and project failures propagate with
  // KR_TRY into a function returning a RecordingError.
  RecordingError(core::JsonError source) : RecordingError(json(std::move(source))) {}
  RecordingError(core::ProjectError source) : RecordingError(project(std::move(source))) {}

  Kind kind() const { return kind_; }
  // The permission name, or the text of InvalidConfig, Capture and Audio.
  const std::string& text() const { return text_; }
  // The path of OutputExists and Io; empty otherwise.
  const std::filesystem::path& path() const { return path_; }
  // The system error of Io; empty when it has none (or for other kinds).
  std::error_code io_code() const { return io_code_; }
  // The JSON error of Json.
  const core::JsonError& json_source() const { return json_; }
  // The wrapped error of Project; null for other kinds.
  const core::ProjectError* project_source() const { return project_ ? &*project_ : nullptr; }

  // The text shown to the user:
  //   Unsupported       "recording is not supported on this platform"
  //   PermissionDenied  "missing permission: <name>"
  //   FfmpegNotFound    "ffmpeg not found. Install it (apt install ffmpeg) or set KR_FFMPEG=/path/to/ffmpeg"
  //   InvalidConfig     "invalid configuration: <text>"
  //   OutputExists      "output directory already exists and is not empty: <path>"
  //   Capture           "capture: <text>"
  //   Audio             "audio: <text>"
  //   Io                "I/O error at <path>: <system message>"
  //   Json              "JSON: <the JSON error with its position, if any>"
  //   Project           the project error's own text, unchanged
  // Paths are shown with ill-formed UTF-8 replaced by U+FFFD.
  std::string display() const;

  // The text of the cause: the I/O error of Io, the JSON error of Json, and
  // the cause of the project error for Project (its I/O or JSON error); none
  // for every other kind.
  std::optional<std::string> cause() const;

  // The debug notation: the variant name with its payload in parentheses
  // (`InvalidConfig("no display 3")`), Io in braces
  // (`Io { path: "thread", source: Os { code: 11, message: "..." } }`), unit
  // variants as their name alone.
  std::string debug() const;

  friend bool operator==(const RecordingError&, const RecordingError&) = default;

 private:
  RecordingError(Kind kind, std::string text, std::filesystem::path path)
      : kind_(kind), text_(std::move(text)), path_(std::move(path)) {}

  Kind kind_;
  std::string text_;  // for Io: the cause's message
  std::filesystem::path path_;
  std::error_code io_code_;
  core::JsonError json_;
  std::optional<core::ProjectError> project_;
};

// The Capture error of an ffmpeg child that could not be started or driven:
// "ffmpeg: " and the system's message.
RecordingError ffmpeg_capture_error(std::error_code error);

}  // namespace kr::recording

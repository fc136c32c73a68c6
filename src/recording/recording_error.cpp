#include "recording/recording_error.hpp"

#include "recording/debug_form.hpp"

namespace kr::recording {

RecordingError RecordingError::unsupported() { return {Kind::Unsupported, {}, {}}; }

RecordingError RecordingError::permission_denied(std::string permission) {
  return {Kind::PermissionDenied, std::move(permission), {}};
}

RecordingError RecordingError::ffmpeg_not_found() { return {Kind::FfmpegNotFound, {}, {}}; }

RecordingError RecordingError::invalid_config(std::string text) { return {Kind::InvalidConfig, std::move(text), {}}; }

RecordingError RecordingError::output_exists(std::filesystem::path path) {
  return {Kind::OutputExists, {}, std::move(path)};
}

RecordingError RecordingError::capture(std::string text) { return {Kind::Capture, std::move(text), {}}; }

RecordingError RecordingError::audio(std::string text) { return {Kind::Audio, std::move(text), {}}; }

RecordingError RecordingError::io(std::filesystem::path path, std::error_code source) {
  RecordingError e(Kind::Io, source.message(), std::move(path));
  e.io_code_ = source;
  return e;
}

RecordingError RecordingError::io(std::filesystem::path path, std::string source) {
  return {Kind::Io, std::move(source), std::move(path)};
}

RecordingError RecordingError::json(core::JsonError source) {
  RecordingError e(Kind::Json, {}, {});
  e.json_ = std::move(source);
  return e;
}

RecordingError RecordingError::project(core::ProjectError source) {
  RecordingError e(Kind::Project, {}, {});
  e.project_ = std::move(source);
  return e;
}

std::string RecordingError::display() const {
  switch (kind_) {
    case Kind::Unsupported: return "recording is not supported on this platform";
    case Kind::PermissionDenied: return "missing permission: " + text_;
    case Kind::FfmpegNotFound:
      return "ffmpeg not found. Install it (apt install ffmpeg) or set KR_FFMPEG=/path/to/ffmpeg";
    case Kind::InvalidConfig: return "invalid configuration: " + text_;
    case Kind::OutputExists:
      return "output directory already exists and is not empty: " + core::path_display(path_);
    case Kind::Capture: return "capture: " + text_;
    case Kind::Audio: return "audio: " + text_;
    case Kind::Io: return "I/O error at " + core::path_display(path_) + ": " + text_;
    case Kind::Json: return "JSON: " + json_.display();
    case Kind::Project: return project_->display();
  }
  return {};
}

std::optional<std::string> RecordingError::cause() const {
  switch (kind_) {
    case Kind::Io: return text_;
    case Kind::Json: return json_.display();
    case Kind::Project:
      if (project_->kind() == core::ProjectError::Kind::Io || project_->kind() == core::ProjectError::Kind::Json)
        return project_->text();
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::string RecordingError::debug() const {
  auto with = [](std::string_view name, const std::string& payload) {
    return std::string(name) + "(" + debug_quoted(payload) + ")";
  };
  switch (kind_) {
    case Kind::Unsupported: return "Unsupported";
    case Kind::PermissionDenied: return with("PermissionDenied", text_);
    case Kind::FfmpegNotFound: return "FfmpegNotFound";
    case Kind::InvalidConfig: return with("InvalidConfig", text_);
    case Kind::OutputExists: return with("OutputExists", core::path_display(path_));
    case Kind::Capture: return with("Capture", text_);
    case Kind::Audio: return with("Audio", text_);
    case Kind::Io: {
      std::string source = io_code_ ? "Os { code: " + std::to_string(io_code_.value()) +
                                          ", message: " + debug_quoted(text_) + " }"
                                    : debug_quoted(text_);
      return "Io { path: " + debug_quoted(core::path_display(path_)) + ", source: " + source + " }";
    }
    case Kind::Json:
      return "Json(Error(" + debug_quoted(json_.message) + ", line: " + std::to_string(json_.line) +
             ", column: " + std::to_string(json_.column) + "))";
    case Kind::Project: return "Project(" + project_->debug() + ")";
  }
  return {};
}

RecordingError ffmpeg_capture_error(std::error_code error) { return RecordingError::capture("ffmpeg: " + error.message()); }

}  // namespace kr::recording

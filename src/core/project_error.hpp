#pragma once
// The error of every package, preset and recording-file operation.

#include <filesystem>
#include <string>
#include <system_error>

#include "core/json/json_error.hpp"

namespace kr::core {

class ProjectError {
 public:
  enum class Kind { Io, Json, NotAPackage, UnsupportedVersion, SuperJson, Cancelled };

  // "I/O error at <path>: <source>"; `source` is the system's message, or a
  // text of the program's own.
  static ProjectError io(std::filesystem::path path, std::string source);
  static ProjectError io(std::filesystem::path path, std::error_code error);
  // "JSON error in <path>: <reader error with its position>"
  static ProjectError json(std::filesystem::path path, JsonError source);
  // "not a project package: <path>"
  static ProjectError not_a_package(std::filesystem::path path);
  // "unsupported project version <version>"
  static ProjectError unsupported_version(std::string version);
  // "superjson: <message>"
  static ProjectError super_json(std::string message);
  // "cancelled"
  static ProjectError cancelled();

  Kind kind() const { return kind_; }
  // The path of Io, Json and NotAPackage; empty otherwise.
  const std::filesystem::path& path() const { return path_; }
  // The source text of Io, the version of UnsupportedVersion, the message of
  // SuperJson, the reader message (with position) of Json.
  const std::string& text() const { return text_; }
  // The JSON reader's error of a Json error.
  const JsonError& json_source() const { return json_source_; }

  std::string display() const;
  // The variant's name and, for Io and Json, its `path` and `source` fields.
  std::string debug() const;

  friend bool operator==(const ProjectError&, const ProjectError&) = default;

 private:
  ProjectError(Kind kind, std::filesystem::path path, std::string text)
      : kind_(kind), path_(std::move(path)), text_(std::move(text)) {}

  Kind kind_;
  std::filesystem::path path_;
  std::string text_;
  JsonError json_source_;
};

std::string project_error_display(const ProjectError& error);

// A path as shown in messages: its bytes, with ill-formed UTF-8 replaced.
std::string path_display(const std::filesystem::path& path);

}  // namespace kr::core

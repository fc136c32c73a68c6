#include "core/project_error.hpp"

#include "core/utf8.hpp"

namespace kr::core {

std::string path_display(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

ProjectError ProjectError::io(std::filesystem::path path, std::string source) {
  return ProjectError(Kind::Io, std::move(path), std::move(source));
}

ProjectError ProjectError::io(std::filesystem::path path, std::error_code error) {
  return io(std::move(path), error.message());
}

ProjectError ProjectError::json(std::filesystem::path path, JsonError source) {
  ProjectError e(Kind::Json, std::move(path), source.display());
  e.json_source_ = std::move(source);
  return e;
}

ProjectError ProjectError::not_a_package(std::filesystem::path path) {
  return ProjectError(Kind::NotAPackage, std::move(path), {});
}

ProjectError ProjectError::unsupported_version(std::string version) {
  return ProjectError(Kind::UnsupportedVersion, {}, std::move(version));
}

ProjectError ProjectError::super_json(std::string message) {
  return ProjectError(Kind::SuperJson, {}, std::move(message));
}

ProjectError ProjectError::cancelled() { return ProjectError(Kind::Cancelled, {}, {}); }

std::string ProjectError::display() const {
  switch (kind_) {
    case Kind::Io: return "I/O error at " + path_display(path_) + ": " + text_;
    case Kind::Json: return "JSON error in " + path_display(path_) + ": " + text_;
    case Kind::NotAPackage: return "not a project package: " + path_display(path_);
    case Kind::UnsupportedVersion: return "unsupported project version " + text_;
    case Kind::SuperJson: return "superjson: " + text_;
    case Kind::Cancelled: return "cancelled";
  }
  return text_;
}

std::string ProjectError::debug() const {
  switch (kind_) {
    case Kind::Io: return "Io { path: \"" + path_display(path_) + "\", source: \"" + text_ + "\" }";
    case Kind::Json: return "Json { path: \"" + path_display(path_) + "\", source: \"" + text_ + "\" }";
    case Kind::NotAPackage: return "NotAPackage(\"" + path_display(path_) + "\")";
    case Kind::UnsupportedVersion: return "UnsupportedVersion(\"" + text_ + "\")";
    case Kind::SuperJson: return "SuperJson(\"" + text_ + "\")";
    case Kind::Cancelled: return "Cancelled";
  }
  return {};
}

std::string project_error_display(const ProjectError& error) { return error.display(); }

}  // namespace kr::core

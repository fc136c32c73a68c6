#include "project/package/project_document.hpp"

#include "project/flat/flat_project.hpp"
#include "project/flat/migrate.hpp"

namespace kr::project {
namespace {

// The text before the first ".", or the whole text.
std::string_view major_part(std::string_view version) {
  return version.substr(0, version.find('.'));
}

Result<Project, core::ProjectError> read_current_project(Json document) {
  auto project = deserialize_current_project(std::move(document));
  if (!project) return fail(core::ProjectError::super_json(std::move(project).error().message));
  return std::move(*project);
}

Result<Project, core::ProjectError> read_flat_project(Json document) {
  auto flat = deserialize_flat_project(std::move(document));
  if (!flat) return fail(core::ProjectError::super_json(std::move(flat).error().message));
  return migrate_flat_project(std::move(*flat));
}

}  // namespace

std::string project_version(const Json& document) {
  const auto* object = document.get_ptr<const Json::object_t*>();
  if (!object) return "3.0.0";
  if (auto version = object->find("version"); version != object->end()) {
    if (const auto* text = version->second.get_ptr<const std::string*>()) return *text;
  }
  if (auto config = object->find("config"); config != object->end()) {
    if (const auto* settings = config->second.get_ptr<const Json::object_t*>()) {
      if (settings->find("recordingCrop") != settings->end()) return "3.0.0";
      if (settings->find("crop") != settings->end()) return "4.0.0";
    }
  }
  return "3.0.0";
}

Result<Project, core::ProjectError> deserialize_project(Json document) {
  const std::string version = project_version(document);
  const std::string_view major = major_part(version);
  Result<Project, core::ProjectError> project = fail(core::ProjectError::unsupported_version(version));
  if (major == "4") {
    project = read_current_project(std::move(document));
  } else if (major == "3") {
    project = read_flat_project(std::move(document));
  }
  if (project) normalize_loaded_project(*project);
  return project;
}

}  // namespace kr::project

#include "agent/bridge/project_value.hpp"

namespace kr::agent {

core::Json project_to_value(const project::Project& project) {
  return project::serialize_project(project);
}

Result<project::Project, std::string> project_from_value(core::Json value) {
  auto project = project::deserialize_current_project(std::move(value));
  if (!project) return fail(std::move(project).error().message);
  return std::move(*project);
}

}  // namespace kr::agent

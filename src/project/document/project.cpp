#include "project/document/project.hpp"

#include "project/flat/migrate.hpp"

namespace kr::project {

template <>
struct RecordSchema<Project> {
  using R = Project;
  static constexpr std::string_view name = "Project";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("version", &R::version),
      field("id", &R::id),
      field("name", &R::name),
      field("createdAt", &R::createdAt),
      field("updatedAt", &R::updatedAt),
      field("lastSavedAt", &R::lastSavedAt, Absent::WriteNull),
      field("config", &R::config),
      field("scenes", &R::scenes),
      defaulted("data", &R::data, JsonMap{}),
  };
};

// The flat scenes are read as one list by their own reader.
struct FlatScenesCodec {
  static ReadResult<std::vector<FlatScene>> read(Json&& value) {
    return deserialize_flat_scenes(std::move(value));
  }
};

template <>
struct RecordSchema<FlatProject> {
  using R = FlatProject;
  static constexpr std::string_view name = "Project";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("createdAt", &R::createdAt),
      field("updatedAt", &R::updatedAt),
      field("lastSavedAt", &R::lastSavedAt, Absent::Omit),
      field("config", &R::config),
      defaulted("meta", &R::meta, JsonMap{}),
      field<FlatScenesCodec>("scenes", &R::scenes),
  };
};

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
  auto flat = read_record<FlatProject>(std::move(document));
  if (!flat) return fail(core::ProjectError::super_json(std::move(flat).error().message));
  return migrate_flat_project(std::move(*flat));
}

}  // namespace

ReadResult<Project> deserialize_current_project(Json document) {
  return read_record<Project>(std::move(document));
}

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

void normalize_loaded_project(Project& project) {
  double& size = project.config.cursor.size;
  if (size > 0.75 && size <= 12) size *= 16;
  for (Scene& scene : project.scenes) {
    for (Layout& layout : scene.layouts) {
      if (!layout.cutoutCamera.find_value("cutoutCameraPositionX01")) {
        layout.cutoutCamera.emplace_back("cutoutCameraPositionX01", Json::number_unsigned_t{1});
      }
    }
  }
}

Json serialize_project(const Project& project) { return write_record(project); }

}  // namespace kr::project

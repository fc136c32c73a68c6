#include "project/document/project.hpp"

#include "core/json/json_value.hpp"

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

ReadResult<Project> deserialize_current_project(Json document) {
  return read_record<Project>(std::move(document));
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

bool projects_identical(const Project& a, const Project& b) {
  return core::json_identical(serialize_project(a), serialize_project(b));
}

}  // namespace kr::project

#include "project/flat/migrate.hpp"

namespace kr::project {

// Takes over the project level, the scenes' identity and slices; the
// configuration is the default one. The flat settings and the scenes' loose
// zoom, layout, mask and voice-over entries are not carried over yet.
Project migrate_flat_project(FlatProject flat) {
  Project project;
  project.version = std::string(kCurrentProjectVersion);
  project.id = std::move(flat.id);
  project.name = std::move(flat.name);
  project.createdAt = flat.createdAt;
  project.updatedAt = flat.updatedAt;
  project.lastSavedAt = flat.lastSavedAt;
  project.config = default_config();
  for (FlatScene& old : flat.scenes) {
    Scene scene;
    scene.type = std::move(old.type);
    scene.id = std::move(old.id);
    scene.name = std::move(old.name);
    scene.index = old.sessionIndex;
    scene.slices = std::move(old.slices);
    project.scenes.push_back(std::move(scene));
  }
  if (project.scenes.empty()) project.scenes.push_back(new_recording_scene("Default", 0));
  const Json* flags = flat.meta.find_value("recordingFlags");
  project.data["recordingFlags"] = flags ? *flags : Json::array();
  for (auto& [key, value] : flat.extra) {
    if (key != "version" && key != "data") project.extra.emplace_back(key, std::move(value));
  }
  return project;
}

}  // namespace kr::project

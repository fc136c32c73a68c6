#pragma once
// Helpers of the edit session tests: package folders on disk around copies of
// generated recordings, with a project written by the package saver.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "fixtures/recording_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/config/config.hpp"
#include "project/document/project.hpp"
#include "project/document/scene.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "session/layer_test_support.hpp"

namespace kr::session::testing {

namespace fs = std::filesystem;

// A project with the default configuration and one scene playing the whole
// recording of `spec` once.
inline project::Project recording_project(const kr::test::RecordingSpec& spec) {
  double length = 0;
  for (double ms : spec.session_ms) length += ms;
  project::Project project;
  project.version = "4.0.0";
  project.id = "TestProj01";
  project.name = "Test";
  project.config = project::default_config();
  project::Scene scene = project::new_recording_scene("Default", 0);
  scene.slices.push_back(video_slice("slice-0", 0, length));
  project.scenes.push_back(std::move(scene));
  return project;
}

// Writes `project` as the package folder `folder` (made when missing) with
// the package saver.
inline void write_project(const fs::path& folder, const project::Project& project) {
  fs::create_directories(folder);
  project::PackageFiles files;
  files.project = project;
  files.path = folder;
  files.meta = project::new_package_meta();
  auto saved = project::save_package(files);
  ASSERT_TRUE(saved) << saved.error().display();
}

// Copies the generated recording of `spec` into `folder / "recording"`.
inline void copy_recording(const fs::path& folder, const kr::test::RecordingSpec& spec) {
  auto recording = kr::test::shared_recording_folder(spec);
  ASSERT_TRUE(recording) << recording.error().text();
  fs::create_directories(folder);
  fs::copy(*recording, folder / "recording", fs::copy_options::recursive);
}

// A package folder `folder` with a copy of the recording of `spec` and
// `project` (by default `recording_project(spec)`).
inline fs::path write_package(const fs::path& folder, const kr::test::RecordingSpec& spec) {
  copy_recording(folder, spec);
  write_project(folder, recording_project(spec));
  return folder;
}
inline fs::path write_package(const fs::path& folder, const kr::test::RecordingSpec& spec,
                              const project::Project& project) {
  copy_recording(folder, spec);
  write_project(folder, project);
  return folder;
}

// A test's own folder with the per-user folders inside it and the other
// recorder's archive switched off, so that opening packages (which builds
// the asset roots and starts converting the system's wallpapers) touches
// nothing outside.
class SessionFolder {
 public:
  SessionFolder() : users_(folder_.path() / "user"), no_archive_("KR_NO_RUZADEVORIDI", "1") {}
  const fs::path& path() const { return folder_.path(); }
  fs::path operator/(std::string_view name) const { return folder_ / name; }

 private:
  kr::test::TempFolder folder_{"kr-session"};
  kr::test::ScopedUserFolders users_;
  kr::test::ScopedEnv no_archive_;
};

}  // namespace kr::session::testing

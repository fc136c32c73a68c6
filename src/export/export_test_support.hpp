#pragma once
// Helpers of the export tests: edit sessions assembled around a project
// without opening a package, and chapters and clips in a few words.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/timeline.hpp"
#include "project/config/config.hpp"
#include "project/document/project.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/edit_session.hpp"
#include "session/layer_test_support.hpp"

namespace kr::export_::testing {

using session::testing::video_slice;

// A project with the default configuration and one scene of `slices`.
inline project::Project project_of(std::vector<project::Slice> slices) {
  project::Project project = session::testing::project_with(std::move(slices), {});
  project.id = "TestProj01";
  project.name = "Demo";
  return project;
}

// A session of `project` whose package folder is `folder`, with the
// segments of its first scene; nothing is read from disk.
inline session::EditSession session_of(project::Project project,
                                       std::filesystem::path folder = "/packages/Demo.kestrova") {
  session::EditSession session;
  session.package.path = std::move(folder);
  session.package.project = std::move(project);
  if (!session.package.project.scenes.empty())
    session.segments = engine::timeline_segments(session.package.project.scenes.front().slices);
  return session;
}

inline project::Chapter chapter(std::string id, std::string title, double source_ms) {
  project::Chapter chapter;
  chapter.id = std::move(id);
  chapter.title = std::move(title);
  chapter.sourceMs = source_ms;
  return chapter;
}

}  // namespace kr::export_::testing

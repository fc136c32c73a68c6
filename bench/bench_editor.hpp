#pragma once
// An edit session on a project held in memory (no package on disk, no GPU,
// no recording to decode), for the benchmarks that run editor commands on an
// `app::EditorState` made from it.

#include <utility>

#include "project/document/project.hpp"
#include "session/edit_session.hpp"

namespace kr::bench {

// A 1920 x 1080, 60 fps recording's session holding `project`.
inline session::EditSession memory_session(project::Project project) {
  session::EditSession session;
  session.package.path = "/nonexistent/Bench.kestrova";
  session.package.project = std::move(project);
  session.sources.fps = 60;
  session.sources.video_width = 1920;
  session.sources.video_height = 1080;
  session.sources.capture_rect = {0, 0, 1920, 1080};
  return session;
}

}  // namespace kr::bench

#pragma once
// An edit session over the large project of bench_projects.hpp, for the
// benchmarks of the editor and its panels: no package on disk, a 1920 x 1080
// recording at 60 frames per second and an hour of input.

#include "bench_projects.hpp"
#include "session/edit_session.hpp"

namespace kr::bench {

inline session::EditSession hour_session() {
  session::EditSession session;
  session.package.path = "/nonexistent/Bench.kestrova";
  session.package.project = large_project(3600);
  session.sources.fps = 60;
  session.sources.video_width = 1920;
  session.sources.video_height = 1080;
  session.sources.capture_rect = {0, 0, 1920, 1080};
  session.input_timeline = hour_of_input();
  return session;
}

}  // namespace kr::bench

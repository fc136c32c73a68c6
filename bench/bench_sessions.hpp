#pragma once
// An edit session over the large project of bench_projects.hpp, for the
// benchmarks of the editor and its panels: no package on disk, a 1920 x 1080
// recording at 60 frames per second and an hour of input.

#include "bench_editor.hpp"
#include "bench_projects.hpp"
#include "session/edit_session.hpp"

namespace kr::bench {

inline session::EditSession hour_session() {
  session::EditSession session = memory_session(large_project(3600));
  session.input_timeline = hour_of_input();
  return session;
}

}  // namespace kr::bench

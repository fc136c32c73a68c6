#include "agent/tools/settle_edit.hpp"

#include <string>

#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/package/save_package.hpp"
#include "project/record.hpp"

namespace kr::agent {

TextResult<void> settle_edit(project::Project& project) {
  // Non-finite numbers stay numbers in what the records write from here on.
  const project::KeepNonFiniteNumbers keep;
  if (!project.scenes.empty()) {
    const engine::SegmentList segments = engine::timeline_segments(project.scenes.front().slices);
    engine::normalize_lanes(project, segments);
  }
  auto checked = project::check_package_document(project::kProjectFileName, project::serialize_project(project));
  if (!checked) return fail("the change would leave a project that cannot be saved: " + checked.error().text());
  return {};
}

}  // namespace kr::agent

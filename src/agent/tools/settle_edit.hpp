#pragma once
// What follows every tool call that changed the project: the audio lanes
// packed again, and the proof that the project can still be saved.
//
// A value a tool accepts can make the timeline compute a number that is not
// finite (a `timeScale` of 1e308 gives an infinitely long timeline, and the
// music derived from it an infinite length). Written as null such a number
// would not read again, and the list holding it would be dropped: the
// project must never take it.

#include "agent/text_result.hpp"
#include "project/document/project.hpp"

namespace kr::agent {

// Packs the audio lanes of the first scene again (engine::normalize_lanes
// over its timeline), then checks that every value of the project can be
// saved and read back, as the package saver checks it: non-finite numbers,
// the lanes' own included, are found instead of becoming null. Errors:
// "the change would leave a project that cannot be saved: cannot write
// project.json: the value at scenes.0.krMusicClips.0.durationMs is infinity,
// which JSON cannot hold" (and the saver's other texts); the project is then
// left as the packing made it, for the caller to put back. A project
// without a scene is only checked.
TextResult<void> settle_edit(project::Project& project);

}  // namespace kr::agent

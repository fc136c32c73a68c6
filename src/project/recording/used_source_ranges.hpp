#pragma once
// The stretches of the recording that a project uses: the source ranges its
// slices and recorded-audio clips play. Joining asks them to know what of
// a recording the edit still needs, export to know what it reads, and the
// extend check (project/recording/recorder_output.hpp) whether an appended
// tail is still used.

#include <vector>

#include "project/document/project.hpp"

namespace kr::project {

// A stretch of the recording's time in milliseconds, start to end, as a
// slice or an audio clip stores it (not sorted, not clamped: an end before
// its start, or a NaN, stays as stored).
struct SourceRange {
  double start_ms = 0;
  double end_ms = 0;
};

// The used source ranges of `project`, scene by scene in scene order: the
// `sourceStartMs` to `sourceEndMs` of each slice in slice order (title-card
// slices included, as stored), then of each clip of the scene's
// `krAudioClips` in clip order. A scene without its own audio list, or one
// of which no entry reads, contributes its slices only; entries that do not
// read are left out (read_scene_audio_clips, with its warnings). Pure; reads
// nothing but the document.
std::vector<SourceRange> used_source_ranges(const Project& project);

}  // namespace kr::project

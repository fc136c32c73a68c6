#include "project/recording/used_source_ranges.hpp"

#include "project/timeline/scene_lists.hpp"

namespace kr::project {

std::vector<SourceRange> used_source_ranges(const Project& project) {
  std::vector<SourceRange> ranges;
  for (const Scene& scene : project.scenes) {
    for (const Slice& slice : scene.slices) ranges.push_back({slice.sourceStartMs, slice.sourceEndMs});
    if (auto clips = read_scene_audio_clips(scene)) {
      for (const AudioClip& clip : *clips) ranges.push_back({clip.sourceStartMs, clip.sourceEndMs});
    }
  }
  return ranges;
}

}  // namespace kr::project

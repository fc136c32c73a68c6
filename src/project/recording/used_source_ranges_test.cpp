#include "project/recording/used_source_ranges.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "project/document/scene.hpp"
#include "project/test_support.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::project {
namespace {

using testing::parse;

std::string ranges_text(const std::vector<SourceRange>& ranges) {
  std::ostringstream out;
  for (const SourceRange& range : ranges) out << range.start_ms << '-' << range.end_ms << ' ';
  return out.str();
}

Slice slice_over(double start, double end) {
  Slice slice;
  slice.sourceStartMs = start;
  slice.sourceEndMs = end;
  return slice;
}

TEST(UsedSourceRanges, ScenesInOrderSlicesThenReadableAudioClips) {
  Project project;
  Scene first = new_recording_scene("First", 0);
  first.slices = {slice_over(2000, 3000), slice_over(0, 1000)};
  // One clip reads, one does not: the readable one counts.
  first.extra["krAudioClips"] = parse(R"([["a", "microphone", 0, 500, 800], 7])");
  Scene second = new_recording_scene("Second", 1);
  second.slices = {slice_over(5000, 6000)};
  // No entry reads: the scene has no list, its slices alone count.
  second.extra["krAudioClips"] = parse("[1]");
  Scene third = new_recording_scene("Third", 2);
  third.slices = {slice_over(7000, 7500)};
  write_scene_audio_clips(third, std::vector<AudioClip>{});  // every clip removed
  Scene fourth = new_recording_scene("Fourth", 3);
  fourth.slices = {slice_over(9000, 9100)};
  write_scene_audio_clips(fourth, std::vector<AudioClip>{AudioClip{.id = "b", .sourceStartMs = 8000, .sourceEndMs = 8200}});
  project.scenes = {first, second, third, fourth};

  EXPECT_EQ(ranges_text(used_source_ranges(project)),
            "2000-3000 0-1000 500-800 5000-6000 7000-7500 9000-9100 8000-8200 ");
  EXPECT_EQ(ranges_text(used_source_ranges(Project{})), "");
}

}  // namespace
}  // namespace kr::project

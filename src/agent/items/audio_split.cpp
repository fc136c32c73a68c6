#include "agent/items/audio_split.hpp"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "agent/items/item_tools.hpp"
#include "agent/tools/clock_text.hpp"
#include "engine/audio_lanes.hpp"
#include "engine/timeline.hpp"
#include "project/editing/audio_clips.hpp"
#include "project/editing/music_clips.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

ToolAnswer split_result(const std::string& right, std::string_view what, double at_ms) {
  return tool_edit(core::Json{{"right", right}},
                   "Split " + std::string(what) + " at " + format_clock_ms(at_ms));
}

}  // namespace

ToolAnswer split_audio_item(ToolContext& context, std::string_view id, double at_ms) {
  project::Project& project = context.project;
  if (project.scenes.empty()) return fail(std::string("the project has no scene"));
  project::Scene& scene = project.scenes.front();
  const engine::SegmentList segments = engine::timeline_segments(scene.slices);
  const std::string at = format_clock_ms(at_ms);

  if (auto clips = project::read_scene_audio_clips(scene); clips && first_with_id(*clips, id)) {
    const auto right = project::split_audio_clip(*clips, id, at_ms, /*to_free_layer=*/false);
    if (!right) return fail(at + " is not inside that audio clip, or too close to its edge");
    project::write_scene_audio_clips(scene, std::move(clips));
    return split_result(*right, "audio", at_ms);
  }

  if (first_with_id(scene.voiceOvers, id)) {
    const auto right = engine::split_voice_over(scene, segments, id, at_ms);
    if (!right) return fail(at + " is not inside that voice-over");
    return split_result(*right, "voice-over", at_ms);
  }

  std::vector<project::MusicClip> parts = engine::project_music_clips(project, segments);
  project::MusicClip* part = first_with_id(parts, id);
  if (!part) return fail("no audio clip, voice-over or music part " + std::string(id));
  auto second = project::split_music_clip(*part, at_ms);
  if (!second) return fail(at + " is not inside that music part, or too close to its edge");
  const std::string right = second->id;
  parts.insert(std::next(parts.begin(), part - parts.data() + 1), std::move(*second));
  project::write_scene_music_clips(scene, std::move(parts));
  return split_result(right, "music", at_ms);
}

}  // namespace kr::agent

#include "agent/tools/tool_context.hpp"

#include <cmath>

#include "core/json/json_writer.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {

ToolOutput tool_reading(const core::Json& result, std::string summary) {
  return ToolOutput{core::write_json_compact(result), std::move(summary), {}, false};
}

ToolOutput tool_edit(const core::Json& result, std::string summary) {
  return ToolOutput{core::write_json_compact(result), std::move(summary), {}, true};
}

TextResult<AgentHost*> require_host(const ToolContext& context) {
  if (!context.host) return fail(std::string(kNoEditor));
  return context.host.get();
}

engine::SegmentList first_scene_segments(const project::Project& project) {
  if (project.scenes.empty()) return {};
  return engine::timeline_segments(project.scenes.front().slices);
}

const SceneLists& first_scene_lists(const ToolContext& context) {
  if (!context.scene_lists) {
    auto lists = std::make_shared<SceneLists>();
    if (!context.project.scenes.empty()) {
      const project::Scene& scene = context.project.scenes.front();
      lists->tracks = project::read_scene_tracks(scene);
      lists->media = project::read_scene_media(scene);
      lists->audio_clips = project::read_scene_audio_clips(scene);
    }
    context.scene_lists = std::move(lists);
  }
  return *context.scene_lists;
}

core::Json whole_ms_value(double ms) {
  if (!std::isfinite(ms)) return nullptr;
  return std::round(ms) + 0.0;  // + 0.0: a rounded -0.4 is written 0.0, not -0.0
}

}  // namespace kr::agent

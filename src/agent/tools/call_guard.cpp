#include "agent/tools/call_guard.hpp"

#include <algorithm>
#include <array>

namespace kr::agent {
namespace {

constexpr std::array<std::string_view, 14> kReadingTools = {
    "get_project",   "get_config",   "get_options",    "get_transcript", "get_activity",
    "get_motion",    "view_frames",  "seek",           "search_photos",  "search_music",
    "favorite_music", "transcribe",  "open_export",    "get_chapters"};

}  // namespace

bool tool_only_reads(std::string_view name) {
  return std::find(kReadingTools.begin(), kReadingTools.end(), name) != kReadingTools.end();
}

ToolCallGuard::ToolCallGuard(ToolContext& context, bool keep_project)
    : context_(context),
      seek_to_(context.seek_to),
      panel_actions_(context.panel_actions.size()),
      answer_snapshots_(context.answer_snapshots) {
  if (!keep_project) return;
  config_ = context.project.config;
  if (!context.project.scenes.empty()) first_scene_ = context.project.scenes.front();
}

ToolAnswer ToolCallGuard::settle(ToolAnswer answer) {
  if (!answer) restore();
  return answer;
}

void ToolCallGuard::restore() {
  project::Project& project = context_.project;
  if (config_) project.config = std::move(*config_);
  if (first_scene_) {
    if (project.scenes.empty()) project.scenes.push_back(std::move(*first_scene_));
    else project.scenes.front() = std::move(*first_scene_);
  }
  context_.seek_to = seek_to_;
  if (context_.panel_actions.size() > panel_actions_) context_.panel_actions.resize(panel_actions_);
  context_.answer_snapshots = std::move(answer_snapshots_);
}

}  // namespace kr::agent

#pragma once
// All or nothing for one tool call: a call that fails changes nothing.
//
// Several tools take their inputs step by step and write into the project as
// they go; a later step can still fail. The router wraps every call in a
// ToolCallGuard so that the error the model reads and the document agree:
// the guard keeps copies of what a call may change on its way to an error,
// and puts them back when the call fails.
//
// After a call that may change the project (not tool_only_reads), the
// context's typed lists (`ToolContext::scene_lists`) are dropped, whether
// the call succeeded or not.
//
// What it keeps: the first scene (the only one the tools edit) and the
// configuration, except for a tool that only reads the project
// (tool_only_reads); `seek_to`, the length of `panel_actions` and
// `answer_snapshots` always. A tool that replaces anything else of the
// project (the whole document, a later scene, the top-level fields) must do
// so only once it can no longer fail. An editing call costs one copy of the
// first scene and the configuration, and the discarding of one.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/tools/tool_context.hpp"
#include "project/config/config.hpp"
#include "project/document/scene.hpp"

namespace kr::agent {

// Whether the tool `name` never changes the project, whatever its input:
// get_project, get_config, get_options, get_transcript, get_activity,
// get_motion, view_frames, seek, search_photos, search_music,
// favorite_music, transcribe, open_export and get_chapters. Every other
// name, unknown ones included, counts as an edit.
bool tool_only_reads(std::string_view name);

class ToolCallGuard {
 public:
  // Takes the copies; of the project only when `keep_project` is set.
  // `context` must outlive the guard.
  explicit ToolCallGuard(ToolContext& context, bool keep_project = true);
  ToolCallGuard(const ToolCallGuard&) = delete;
  ToolCallGuard& operator=(const ToolCallGuard&) = delete;

  // Gives `answer` back; when it is an error, first puts the context back as
  // it was when the guard was made. Call once.
  ToolAnswer settle(ToolAnswer answer);

 private:
  void restore();

  ToolContext& context_;
  std::optional<project::Scene> first_scene_;
  std::optional<project::Config> config_;
  std::optional<double> seek_to_;
  std::size_t panel_actions_;
  std::vector<std::shared_ptr<const project::Project>> answer_snapshots_;
};

// Runs `call(context)` (giving a ToolAnswer) for the tool `name` inside a
// ToolCallGuard that keeps the project unless the tool only reads it.
template <class Call>
ToolAnswer run_guarded(ToolContext& context, std::string_view name, Call&& call) {
  const bool reads = tool_only_reads(name);
  ToolCallGuard guard(context, !reads);
  ToolAnswer answer = guard.settle(std::forward<Call>(call)(context));
  // The typed lists read during an edit, or before it, may no longer be
  // the project's.
  if (!reads) context.scene_lists.reset();
  return answer;
}

}  // namespace kr::agent

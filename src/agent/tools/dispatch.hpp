#pragma once
// The project tools of the agent, chosen by name.
//
// The router (run_tool) offers a call to the item and layer tools and runs
// the chapter tools itself; every other name ends here. dispatch_tool looks
// the name up byte for byte in one table of tools and runs the match on the
// context; a name the table lacks gives "unknown tool " + the name exactly as
// sent. Each tool family adds its names to that table (dispatch.cpp), in the
// order of the project tool catalogue.
//
// A tool that ends with an error leaves the context as it found it unless its
// description says otherwise; the router's call guard (call_guard.hpp) backs
// that up for the project.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "agent/tools/inputs.hpp"
#include "agent/tools/sections.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// One tool: runs on the context with the call's input (any JSON value; not
// an object means no members).
using ProjectTool = ToolAnswer (*)(ToolContext& context, const core::Json& input);

struct ProjectToolEntry {
  std::string_view name;
  ProjectTool run;
};

// The table dispatch_tool searches, in catalogue order.
std::span<const ProjectToolEntry> project_tool_table();

// Runs the project tool `name` on `context` with `input`, or gives "unknown
// tool " + name.
ToolAnswer dispatch_tool(ToolContext& context, std::string_view name, const core::Json& input);

// The tools told here. Each reads its input with the readers of inputs.hpp.

// `path` (a text, else "/config") as a JSON Pointer into the project's JSON
// view (project_to_value): the value found, as a reading ("Read settings " +
// path), or "nothing at " + path. The empty path names the whole document; a
// path without a leading "/" names nothing.
ToolAnswer get_config_tool(ToolContext& context, const core::Json& input);

// `at_ms` (required number) clamped into 0..duration becomes `seek_to`;
// {"ok": true}, "Moved the playhead to 0:05.0", a reading.
ToolAnswer seek_tool(ToolContext& context, const core::Json& input);

// Needs the editor. Queues a Transcribe action with `language` trimmed (none
// when empty or not a text); {"started": true, "note": ...}, a reading.
ToolAnswer transcribe_tool(ToolContext& context, const core::Json& input);

// Needs the editor. Queues an OpenExport action; {"ok": true}, a reading.
ToolAnswer open_export_tool(ToolContext& context, const core::Json& input);

// Puts the project back to before the agent's last answers: k of them, all
// when `all` is true, else max(`count`, 1) truncated (1 without a count), at
// most as many as there are. The project becomes a copy of snapshot n - k and
// the list keeps its first n - k entries. {"undone", "durationMs",
// "answersToUndo"}, "Undid your last answer" / "Undid your last 3 answers",
// an edit. Nothing to undo: "there is nothing of yours to undo in this chat".
ToolAnswer undo_answers_tool(ToolContext& context, const core::Json& input);

// The input readers of the forwarding tools, for the families that own their
// bodies; each refuses the input before anything changes.

// `cut`: `ranges` must be a list ("`ranges` must be a list"); its items as
// range pairs (collect_input_ranges).
TextResult<std::vector<RangePair>> read_cut_ranges(const core::Json& input);

// `patch_project`: `ops` must be a list ("`ops` must be a list"); the list.
TextResult<const core::Json*> read_patch_ops(const core::Json& input);

// `get_activity` and `get_motion`: the optional numbers `start_ms` and
// `end_ms` as the window (0 and no bound when not given).
TextResult<TimeWindow> read_time_window(const core::Json& input);

// `set_speed`: the required numbers `start_ms`, `end_ms` and `speed`, read
// in this order.
struct SpeedInput {
  double start_ms = 0;
  double end_ms = 0;
  double speed = 1;
};
TextResult<SpeedInput> read_speed_input(const core::Json& input);

}  // namespace kr::agent

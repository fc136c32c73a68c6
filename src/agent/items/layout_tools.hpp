#pragma once
// add_layout and update_layout: the tools that give a range of the first
// scene a camera layout of its own (the rest keeps the configuration's
// default layout).
//
// Camera layout ranges are stored in source milliseconds; the tools take
// timeline milliseconds. No two ranges overlap (disabled ones included) and
// each lasts at least 0.5 s. Both tools read and check every input before
// they store anything.

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// `start_ms`, `end_ms` (required numbers), `type` (one of the five layout
// kinds; "`type` is required" without one). The range is checked before the
// type. Appends a new layout: {"id": its id}, "Layout camera-overlay 0:05.0 –
// 0:12.5" with the times as given, an edit.
ToolAnswer add_layout_tool(ToolContext& context, const core::Json& input);

// `id` (required), `start_ms`, `end_ms` (optional; a new range is checked
// against the other ranges), `type` (a kind, else kept), `disabled` (a
// boolean, else ignored). "no camera layout " + id for an id no layout of the
// first scene has. {"ok": true}, "Changed a camera layout", an edit.
ToolAnswer update_layout_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent

#pragma once
// add_mask and update_mask: the tools that blur or highlight parts of the
// recorded frame over a range of the first scene.
//
// Masks are stored in source milliseconds with their areas in pixels of the
// recorded frame; the tools take timeline milliseconds and areas as
// fractions of the frame (the context's frame size turns them into pixels).
// No two masks overlap and each lasts at least 0.5 s. Both tools read and
// check every input before they store anything.

#include <optional>
#include <vector>

#include "agent/text_result.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "project/document/items.hpp"

namespace kr::agent {

// The member `areas` in pixels of a `frame_width` x `frame_height` frame:
// nothing when it is absent or not a list; else each item through
// area_from_input, in order (the first item that fails gives its error).
TextResult<std::optional<std::vector<project::Rect>>> areas_from_input(const core::Json& input,
                                                                       double frame_width,
                                                                       double frame_height);

// `start_ms`, `end_ms` (required), `kind` ("blur", the default, or
// "highlight"), `areas` (at least one, else "`areas` needs at least one
// area"). Appends the mask: {"id": its id}, "Blur 0:01.0 – 0:03.0" with the
// times as given, an edit.
ToolAnswer add_mask_tool(ToolContext& context, const core::Json& input);

// `id` (required), `start_ms`, `end_ms` (optional; a new range is checked
// against the other masks), `kind`, `areas` (an empty list keeps the areas),
// `blur` (clamped into 4..100), `dim` (the highlight's opacity, clamped into
// 0..1), `disabled` (a boolean, else ignored). "no mask " + id for an id no
// mask of the first scene has. {"ok": true}, "Changed a mask", an edit.
ToolAnswer update_mask_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent

#pragma once
// The one entry through which the conversation runs a tool call of the model,
// and the request pieces that go with it: the whole tool catalogue, and the
// answers that close tool calls which will not run.
//
// run_tool hands a call to the family that owns its name: the item tools,
// then the layer tools, then the chapter tools, then the project tools (which
// answer every other name, an unknown one with an error). Each call runs
// inside the call guard (tools/call_guard.hpp), so a call that fails leaves
// the project as it was; after a call that changed the project the audio
// lanes of the first scene are packed again, so that audio items that overlap
// in time lie on different lanes, and a change that would leave a project
// that cannot be saved fails (tools/settle_edit.hpp). A failed or reading
// call leaves the lanes as they are.

#include <span>
#include <string_view>
#include <vector>

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// Runs the tool `name` (any text, the empty one included) with `input` (any
// JSON value; null when the call had none) on `context`. A project without a
// scene gives "the project has no scene", whatever the name.
ToolAnswer run_tool(ToolContext& context, std::string_view name, const core::Json& input);

// The catalogue of every tool the model may call, as a new JSON array on each
// call: the 25 project tools, the 11 item tools, the 7 layer tools and the 5
// chapter tools, 48 in all, each family in its own order. Any thread may call
// it.
core::Json all_tool_definitions();

// Appends `blocks` to the conversation as user content: to the end of the
// last message's "content" when that message has the role "user" and an
// array as its content, else as a new message {"role": "user", "content":
// blocks}. The conversation is the list of {"role", "content"} messages sent
// to the model.
void push_user_content(std::vector<core::Json>& conversation, std::vector<core::Json> blocks);

// Answers each tool call of `tool_calls` (tool_use blocks of the last reply,
// in the reply's order) with an error result {"type": "tool_result",
// "tool_use_id": the call's "id" (null without one), "content": reason,
// "is_error": true}, appended through push_user_content. Adds nothing for an
// empty list.
void fail_tool_calls(std::vector<core::Json>& conversation, std::span<const core::Json> tool_calls,
                     std::string_view reason);

}  // namespace kr::agent

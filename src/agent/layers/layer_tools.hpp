#pragma once
// The layer tools of the agent, offered to the model and run by name:
// add_title, add_overlay, update_clip, remove_clip (layers/title_tools.hpp),
// add_title_card, remove_title_card and set_transition.
//
// The tool router offers a call to the item tools first, then here; a name
// that is not one of these, byte for byte, passes on untouched and unread.
// Every layer tool edits only the project's first scene and answers an edit
// (`changed` set) or an error text; the router re-packs the audio lanes after
// an edit and its call guard backs up that an error changes nothing.

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// Runs the layer tool `name` on `context`, or passes (kPass) for a name not
// of this family. A project without a scene gives "the project has no scene".
FamilyAnswer apply_layer_tool(ToolContext& context, std::string_view name,
                              const core::Json& input);

// The catalogue entries of the seven layer tools, in the order above, as a
// new array on every call. The property maps of add_title (14 properties),
// add_overlay (12) and update_clip (22) are put together from one map of the
// text options and one of the overlay look options.
core::Json layer_tool_definitions();

}  // namespace kr::agent

#pragma once
// What get_options tells the model: the pickers' option lists and where every
// setting lives in the project file.
//
// The model changes most styling with patch_project and picks values from
// lists only the editor knows (wallpapers, cursor sets, camera looks, music,
// voices, presets). get_options hands it both at once: the editor's option
// lists, two gradient presets, the device frame keys and a fixed reference
// text of the settings paths with the ranges the sidebar allows.

#include <string_view>

#include "agent/host.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// The settings reference: 15 lines joined by line feeds, no line feed at the
// end. It names the option lists as "options.wallpapers",
// "options.gradients", "options.cursorSets", "options.cameraLooks" and
// "options.deviceFrames".
std::string_view settings_reference_text();

// The options object: the members of the host's options (host_options) in
// the host's order, then "gradients" (the presets "Indigo" and "Mint Peach",
// each {"name", "stops": [{"color", "at"}, ...]}), "settings" (the reference
// text) and "deviceFrames" (the 12 frame keys, kinds outer and colours inner,
// "phone-black" first). A key the host already has keeps its place and takes
// the new value. Without a host the object holds just the three; a host value
// that is not an object is given back unchanged. Never fails.
core::Json options_tool_json(AgentHost* host);

// get_options: options_tool_json of the context's host, as a reading ("Read
// the options"). Works without an editor.
ToolAnswer get_options_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent

#pragma once
// remove: deletes items of the project by id, or every item of one kind.
//
// Zooms, masks, camera layouts and voice-overs are lists of the first scene;
// music parts are the project's music (the stored parts, or the one implicit
// part "music" while the project has music and stores none); detached audio
// clips, titles and overlays are the scene's timeline lists. Ids are
// compared byte for byte and every match goes. The tool deletes list entries
// only, never a file.

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// `all` (a text: "zooms", "masks", "layouts", "voice_overs", "music",
// "audio_clips", "titles" or "overlays"; any other text is "unknown kind " +
// the text, another type selects nothing) deletes every item of that kind;
// `ids` (a list; its texts are taken, other items skipped) then deletes the
// items of those ids from every list. Deleting audio clips closes the gaps
// in the clips' layers, deleting titles and overlays drops the title and
// overlay lanes left without clips, and deleting the last music part
// switches the project's music off. Nothing is stored unless something was
// deleted ("nothing matched: check the ids with get_project"), and a list
// nothing was deleted from is left as it is stored (the implicit music part
// apart, which is stored). {"removed": n}, "Removed 1 item" / "Removed 3
// items", an edit.
ToolAnswer remove_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent

#pragma once
// The title card and transition tools of the layer family: add_title_card,
// remove_title_card and set_transition. All three edit the slices of the
// project's first scene (and, for the cards, its tracks and the items at
// fixed times), check every input before their first change, and answer an
// edit or an error text. The family's runner (layer_tools.hpp) refuses a
// project without a scene before they run.

#include <string>
#include <string_view>

#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"

namespace kr::agent {

// Inserts a title card before clip `index` (0..clip count, default 0):
// `content` (required, not blank; kept untrimmed), `subtitle` (a text),
// `duration_ms` 500..10000 (default 3000) and `background` "#rrggbb"
// (default "#0f1220"). Things at fixed times after it move later; the clip
// after it gets a crossfade unless it has a transition or is a card.
// {"index", "title_id"}, "Added a title card".
ToolAnswer add_title_card_tool(ToolContext& context, const core::Json& input);

// Deletes the card at clip `index` (a number, truncated, negative as 0) and
// the unpinned titles lying wholly on it (within 0.5 ms); things after it move
// earlier. {"ok": true, "removed_titles": [ids]}, "Removed a title card".
ToolAnswer remove_title_card_tool(ToolContext& context, const core::Json& input);

// Sets how the incoming clip (by a whole non-negative `index`, else the cut
// within 50 ms of `at_ms`) takes over from the one before it: `kind`
// "crossfade", "fade-black", "blur" or "none" (no transition; a hard cut),
// for `duration_ms` clamped into 100..2000 (default 500). Clip 0 takes only
// "fade-black" and "none". {"ok": true}, "crossfade at 1:05.3" or "Hard cut
// into clip 2".
ToolAnswer set_transition_tool(ToolContext& context, const core::Json& input);

}  // namespace kr::agent

#pragma once
// The item tools of the agent: the tools that edit the timeline items of the
// open project (masks, camera layouts, removal, the recorded audio, narration
// and music), offered to the model and run by name.
//
// The tool router offers every call here first; a name that is not one of
// the family's, byte for byte, passes on untouched and unread. Every item
// tool edits only the project's first scene (and, for music, the audio
// configuration) and answers an edit (`changed` set), a reading (the two
// "already so" answers of set_audio_detached) or an error text. A tool that
// fails leaves the project as it found it: each reads and checks all of its
// input before it stores anything, and the router's call guard backs that
// up. The router re-packs the audio lanes after an edit.

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "agent/text_result.hpp"
#include "agent/tools/ranges.hpp"
#include "agent/tools/tool_context.hpp"
#include "core/json/json.hpp"
#include "project/document/items.hpp"
#include "project/document/scene.hpp"
#include "project/document/zoom.hpp"

namespace kr::agent {

// Runs the item tool `name` on `context`, or passes (kPass) for a name not of
// this family. A project without a scene gives "the project has no scene".
FamilyAnswer run_item_tool(ToolContext& context, std::string_view name, const core::Json& input);

// The catalogue entries of the eleven item tools, in this order: add_mask,
// update_mask, add_layout, update_layout, remove, set_audio_detached,
// update_audio, add_narration, update_narration, set_music, add_music. A new
// array on every call, equal to every other; any thread may call it. The two
// mask entries share one area schema, the two narration entries one voice
// description.
core::Json item_tool_definitions();

// The range an update_mask or update_layout input asks for, for an item of
// `scene` that now covers source `start_ms`..`end_ms`: nothing when the input
// gives neither `start_ms` nor `end_ms` (optional numbers, start read
// first); else the item's present span on the timeline (0..0 when none of it
// shows) with the given ends put in, turned into a source range by
// check_timeline_range, whose refusals pass on.
TextResult<std::optional<SourceRange>> updated_range_from_input(const project::Scene& scene,
                                                                const core::Json& input,
                                                                double start_ms, double end_ms);

// An optional number (input_optional_f64, with its error) clamped into
// lo..hi; nothing when not given.
TextResult<std::optional<double>> input_clamped_f64(const core::Json& input, std::string_view key,
                                                    double lo, double hi);

// The first entry of `items` whose `id` equals `id` byte for byte, or null.
template <class Item>
Item* first_with_id(std::vector<Item>& items, std::string_view id) {
  const auto it = std::find_if(items.begin(), items.end(),
                               [&](const Item& item) { return item.id == id; });
  return it == items.end() ? nullptr : &*it;
}

// The first zoom or mask of a list with that id, or null.
project::Zoom* find_zoom_by_id(std::vector<project::Zoom>& zooms, std::string_view id);
project::Mask* find_mask_by_id(std::vector<project::Mask>& masks, std::string_view id);

}  // namespace kr::agent

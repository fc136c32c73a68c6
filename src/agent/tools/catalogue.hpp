#pragma once
// The tool definitions offered to the model with every request.
//
// Each family of tools (the project tools here; the item, layer and chapter
// tools beside their own code) keeps its definitions as one constant JSON
// text, so that the catalogue reads as the data it is and two builds are the
// same byte for byte. A definition is {"name", "description",
// "input_schema"}, in that order; a schema is {"type": "object",
// "properties", "required"?}, where "required" is left out when no field is
// required. The texts hold a few characters outside ASCII (en dashes, an
// ellipsis, arrows) as UTF-8.

#include <string_view>

#include "core/json/json.hpp"

namespace kr::agent {

// The definitions of a family's constant JSON text (an array), read with the
// program's JSON reader, so whole numbers stay integers. The texts are
// constants covered by tests; one that does not read gives an empty array
// and an error in the log.
core::Json tool_definitions_from_text(std::string_view family, std::string_view text);

// The 25 project tools, in catalogue order: get_project, get_transcript,
// get_activity, get_motion, view_frames, get_config, cut, set_speed, split,
// add_zoom, update_zoom, add_auto_zooms, patch_project, get_options,
// apply_preset, search_photos, use_photo, search_music, use_music,
// favorite_music, import_file, transcribe, open_export, undo_answers, seek.
// A new array on every call, equal to every other; any thread may call it.
core::Json tool_definitions();

}  // namespace kr::agent

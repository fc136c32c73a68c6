#pragma once
// The commands of a selected voice-over take's inspector rows: going back
// to the take as recorded after an enhancement, and moving the take to the
// playhead. Both change the project through the edit road
// (app/editor/editor_edit.hpp) in one undo step and act on the first scene
// only; a take id that matches nothing changes nothing and takes no step.

#include <string>
#include <string_view>

#include "engine/audio_lanes.hpp"
#include "project/document/items.hpp"

namespace kr::app {

struct EditorState;

// What the enhanced-take row says of `take`: "Re-voiced as " and the voice's
// display name when its enhancement names a cloud voice that the catalogue
// knows, else "Cleaned up".
std::string enhanced_take_label(const project::VoiceOver& take);

// Whether the enhanced-take row shows for `take`: a recorded take (not one
// read by a text-to-speech voice) that has been enhanced.
bool shows_enhanced_take_row(const project::VoiceOver& take);

// Whether "Split at playhead" takes clicks: the playhead lies at or after the
// take's output start and before its output end.
bool playhead_inside_take(const engine::VoiceOverPlacement& placement, double playhead_ms);

// "Use original": every first-scene take that plays the very file of the
// take `id` (a take split after its enhancement is several takes sharing
// it) goes back to the file as recorded, its enhancement cleared, then
// "Back to the voice-over as recorded". The enhanced file stays in the
// package.
void use_original_take(EditorState& editor, std::string_view id);

// "Move to playhead": the take `id` is anchored at the source time shown at
// the playhead (0 on a timeline without segments), keeping its length,
// volume, lane and file. No notice.
void move_voice_over_to_playhead(EditorState& editor, std::string_view id);

}  // namespace kr::app

#pragma once
// The texts and enabled rules of a detached audio clip's inspector rows.

#include <cstdint>
#include <string>
#include <string_view>

namespace kr::app {

inline constexpr std::string_view kSplitToNewLayerHover =
    "Cut at the playhead and move the right-hand part one lane down";

// The label between the clip's two action rows: "Layer " and `lane` + 1
// (lane 0 is "Layer 1").
std::string audio_clip_layer_label(std::uint32_t lane);

// "Move up" takes clicks unless the clip is on the top lane.
inline bool can_move_audio_clip_up(std::uint32_t lane) { return lane != 0; }

}  // namespace kr::app

#pragma once
// The shortcut overlay: the keyboard shortcuts pressed while recording,
// shown as key caps in the lower middle of the frame (command and K as two
// caps), each for 1200 ms of the recording.
//
// The open package keeps the recording's labels in a `SessionShortcuts`,
// made anew by `build_shortcuts` when it opens and after every project edit;
// each frame calls `shortcut_layers` with the source time it shows, after
// the captions, so the caps are drawn over them. Used by one thread at a
// time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input_timeline.hpp"
#include "engine/keystrokes.hpp"
#include "project/config/captions.hpp"
#include "render/gpu.hpp"
#include "render/layer.hpp"
#include "session/text_texture.hpp"

namespace kr::session {

struct SessionShortcuts {
  std::vector<engine::ShortcutLabel> labels;  // ascending by time
  // The key of the last rendered key-cap picture, and that picture.
  std::optional<std::string> cached_key;
  TextTexture cached_image;
};

// How long a label shows, and its fade-in and fade-out.
inline constexpr double kShortcutShowMs = 1200;
inline constexpr double kShortcutFadeInMs = 80;
inline constexpr double kShortcutFadeOutMs = 250;

// The labels of the keystrokes of `timeline` as `config` asks for them
// (`showShortcutsWithSingleLetters`), with no picture cached.
SessionShortcuts build_shortcuts(const engine::InputTimeline& timeline, const project::CaptionsConfig& config);

// Appends the key caps of the label on screen at source time `s` as one
// `Layer::Cursor`, when shortcuts are enabled and a label shows: the last
// label at or before `s`, for 1200 ms. It fades in over 80 ms unless it
// replaces caps still on screen, and out over its last 250 ms. The caps sit
// centred above a margin of 0.045 of the height, raised by 1.9 caption sizes
// when captions are on in the lower half. The picture is rendered again only
// when the keys, their size, the background colour or the width change.
void shortcut_layers(SessionShortcuts& shortcuts, const project::CaptionsConfig& config, const render::Gpu& gpu,
                     double s, std::uint32_t width, std::uint32_t height, std::vector<render::Layer>& layers);

}  // namespace kr::session

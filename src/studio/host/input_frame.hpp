#pragma once
// Which of the window system's input events one frame hands the toolkit.
//
// Dear ImGui reads one state of each key and mouse button a frame, and within
// a frame it takes the typed text before the keys' presses. Handed every
// event that arrived since the last frame, it would lose a key or a click
// pressed and released between two frames (a quick Ctrl+A, a tap, a burst of
// BackSpaces on a busy machine) and could apply a BackSpace before the text
// typed ahead of it. So the host hands the events over in order and stops a
// frame's share at the first event that would be such a second change; that
// event and every one after it wait for the next frame, so every press and
// release arrives, in order, however fast the hand and however slow the
// frames.

#include <SDL.h>

#include <bitset>
#include <cstdint>
#include <optional>

namespace kr::studio {

class InputFrame {
 public:
  // Whether `event` must wait for the next frame, after what this frame has
  // taken so far:
  // - a button's press after the pointer moved (what lies under the pointer's
  //   new place is hovered first, as when a hand moves and then presses), and
  //   a button's second change;
  // - a key's second change, but for the release of a key that typed text
  //   (the toolkit reads no state of those);
  // - a second key that acts rather than types (BackSpace, Return, the
  //   arrows, anything with Ctrl, Alt or Super), and typed text after one;
  // - a key or typed text after a button changed: the click may give a
  //   field the keyboard.
  bool for_next_frame(const SDL_Event& event) const;
  // Records an event this frame takes.
  void take(const SDL_Event& event);

 private:
  bool moved_ = false;
  std::uint32_t buttons_changed_ = 0;  // bits by SDL button number
  std::bitset<SDL_NUM_SCANCODES> keys_changed_;
  std::bitset<SDL_NUM_SCANCODES> keys_typed_;
  std::optional<SDL_Scancode> last_pressed_;
  bool key_acted_ = false;
};

// Whether a key press acts (moves, deletes, confirms, runs a shortcut)
// rather than types a character: any key but a modifier that is not a
// printable character or Space, or that comes with Ctrl, Alt or Super held.
bool key_acts(const SDL_KeyboardEvent& key);

}  // namespace kr::studio

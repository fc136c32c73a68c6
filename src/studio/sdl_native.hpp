#pragma once
// The X11 window under an SDL window. Kept apart because the X11 headers
// that SDL_syswm.h pulls in define macros (True, False, None) that clash
// with the program's own names.

#include <array>
#include <cstdint>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace kr::studio {

// The X11 window id when SDL runs `window` on X11, else nothing.
std::optional<std::uint64_t> sdl_x11_window(SDL_Window* window);

// Asks the window manager not to give `window` the keyboard focus when it is
// next shown (its user time becomes 0, as for a window that opens without
// the user asking); nothing off X11.
void sdl_x11_no_focus_when_mapped(SDL_Window* window);

// The message type (an atom) of an X11 client message that SDL handed out as
// a window-system event; nothing for any other event.
std::optional<std::uint64_t> sdl_x11_client_message_type(const SDL_Event& event);

// A press of the first, middle or right button in an X11 window: the
// button (SDL's number) and where the pointer was in the window.
struct X11ButtonPress {
  int button = 0;
  std::array<int, 2> place{};
};
// The press in the X11 window `window` that SDL handed out as a
// window-system event; nothing for any other event.
std::optional<X11ButtonPress> sdl_x11_button_press_place(const SDL_Event& event, std::uint64_t window);

// Puts `rgba` (`width` x `height`, top row first) into the X11 window under
// `window` at its top left, straight to the X server (no GL). False, having
// put nothing, off X11 or on a visual other than 24 or 32 bits of 8-bit
// red, green and blue.
bool sdl_x11_put_picture(SDL_Window* window, const std::uint8_t* rgba, int width, int height);

// Whether SDL runs `window` on X11 through GLX, with a GLX context current.
bool sdl_x11_glx_current(SDL_Window* window);

// The program's one OpenGL context also draws its extra windows (the camera
// bubble), made current on each in turn. Mesa's software rasteriser makes a
// window's back buffer anew when the context comes back to it, so a window
// that redraws only what changed must draw itself whole after another window
// was drawn: each extra window's frame counts one here.
void count_gl_window_switch();
std::uint64_t gl_window_switches();

}  // namespace kr::studio

#pragma once
// The X11 window under an SDL window. Kept apart because the X11 headers
// that SDL_syswm.h pulls in define macros (True, False, None) that clash
// with the program's own names.

#include <cstdint>
#include <optional>

struct SDL_Window;

namespace kr::studio {

// The X11 window id when SDL runs `window` on X11, else nothing.
std::optional<std::uint64_t> sdl_x11_window(SDL_Window* window);

}  // namespace kr::studio

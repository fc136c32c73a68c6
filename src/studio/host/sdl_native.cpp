#include "studio/host/sdl_native.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kr::studio {

std::optional<std::uint64_t> sdl_x11_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return static_cast<std::uint64_t>(info.info.x11.window);
}

}  // namespace kr::studio

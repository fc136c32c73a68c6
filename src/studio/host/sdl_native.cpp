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

std::optional<std::uint64_t> sdl_x11_client_message_type(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != ClientMessage) return std::nullopt;
  return static_cast<std::uint64_t>(x.xclient.message_type);
}

}  // namespace kr::studio

#include "studio/sdl_native.hpp"

#include <atomic>
#include <cstdlib>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <epoxy/glx.h>

namespace kr::studio {

std::optional<std::uint64_t> sdl_x11_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return static_cast<std::uint64_t>(info.info.x11.window);
}

bool sdl_x11_put_picture(SDL_Window* window, const std::uint8_t* rgba, int width, int height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (rgba == nullptr || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  const ::Window x11 = info.info.x11.window;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, x11, &attributes) || attributes.visual == nullptr) return false;
  const Visual& visual = *attributes.visual;
  if ((attributes.depth != 24 && attributes.depth != 32) || visual.red_mask != 0xFF0000 ||
      visual.green_mask != 0xFF00 || visual.blue_mask != 0xFF)
    return false;
  XImage* image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr) return false;
  if (image->bits_per_pixel != 32) {
    XDestroyImage(image);
    return false;
  }
  image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = rgba + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, from += 4) {
      const unsigned long pixel = (static_cast<unsigned long>(from[3]) << 24) | (static_cast<unsigned long>(from[0]) << 16) |
                                  (static_cast<unsigned long>(from[1]) << 8) | from[2];
      XPutPixel(image, x, y, attributes.depth == 32 ? pixel : (pixel & 0xFFFFFF));
    }
  }
  GC gc = XCreateGC(display, x11, 0, nullptr);
  XPutImage(display, x11, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(display, gc);
  XDestroyImage(image);  // frees the pixels too
  XFlush(display);
  return true;
}

void sdl_x11_no_focus_when_mapped(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Atom user_time = XInternAtom(display, "_NET_WM_USER_TIME", 0);
  const unsigned long zero = 0;
  XChangeProperty(display, info.info.x11.window, user_time, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&zero), 1);
  XFlush(display);
}

std::optional<std::uint64_t> sdl_x11_client_message_type(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != ClientMessage) return std::nullopt;
  return static_cast<std::uint64_t>(x.xclient.message_type);
}

std::optional<X11ButtonPress> sdl_x11_button_press_place(const SDL_Event& event, std::uint64_t window) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != ButtonPress || x.xbutton.window != window || x.xbutton.button < Button1 || x.xbutton.button > Button3)
    return std::nullopt;
  // X numbers the middle button 2 and the right one 3, as SDL does.
  return X11ButtonPress{static_cast<int>(x.xbutton.button), {x.xbutton.x, x.xbutton.y}};
}

bool sdl_x11_glx_current(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL may run X11 windows through EGL instead.
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && glXGetCurrentContext() != nullptr;
}

namespace {
std::atomic<std::uint64_t> window_switches{0};
}  // namespace

void count_gl_window_switch() { window_switches.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t gl_window_switches() { return window_switches.load(std::memory_order_relaxed); }

}  // namespace kr::studio

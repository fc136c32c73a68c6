#include "studio/host/grab_cursor.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "platform/cursors.hpp"

namespace kr::studio {
namespace {

// `rgba` with its colours multiplied by their alpha, rounded: SDL's X11
// driver hands a colour cursor's pixels to Xcursor as they are, and Xcursor
// takes them as premultiplied (straight pixels show too bright at soft edges).
std::vector<std::uint8_t> premultiplied(std::vector<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * alpha + 127) / 255);
  }
  return rgba;
}

// The theme's cursor `name` as an SDL colour cursor, else the pointing hand.
SDL_Cursor* make_cursor(const char* name) {
  const std::optional<platform::CursorImage> image = platform::system_cursors().theme_cursor(name);
  if (image && image->width > 0 && image->height > 0) {
    std::vector<std::uint8_t> pixels = premultiplied(image->rgba);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image->width),
        static_cast<int>(image->height), 32, static_cast<int>(image->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
      SDL_Cursor* cursor =
          SDL_CreateColorCursor(surface, static_cast<int>(image->hotspot_x), static_cast<int>(image->hotspot_y));
      SDL_FreeSurface(surface);
      if (cursor != nullptr) return cursor;
    }
  }
  return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
}

}  // namespace

GrabCursor::~GrabCursor() {
  for (SDL_Cursor* cursor : cursors_) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  }
}

void GrabCursor::show(ui::GrabCursor cursor) {
  ImGuiIO& io = ImGui::GetIO();
  if (cursor == ui::GrabCursor::None) {
    // The toolkit's back end sets its own cursor again from the next frame.
    if (shown_) io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    shown_ = false;
    return;
  }
  const bool closed = cursor == ui::GrabCursor::Grabbing;
  SDL_Cursor*& made = cursors_[closed ? 1 : 0];
  if (made == nullptr) made = make_cursor(closed ? "grabbing" : "grab");
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  shown_ = true;
  if (made != nullptr) SDL_SetCursor(made);
}

}  // namespace kr::studio

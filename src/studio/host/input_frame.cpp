#include "studio/host/input_frame.hpp"

namespace kr::studio {
namespace {

std::uint32_t button_bit(const SDL_Event& event) { return 1u << (event.button.button & 31u); }

bool is_modifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
      return true;
    default:
      return false;
  }
}

bool valid(SDL_Scancode code) { return code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES; }

}  // namespace

bool key_acts(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  if (is_modifier(sym)) return false;
  if ((key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return true;
  const bool printable = (sym >= 0x20 && sym < 0x7f) || (sym >= 0xa0 && (sym & SDLK_SCANCODE_MASK) == 0);
  return !printable;
}

bool InputFrame::for_next_frame(const SDL_Event& event) const {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: return moved_ || (buttons_changed_ & button_bit(event)) != 0;
    case SDL_MOUSEBUTTONUP: return (buttons_changed_ & button_bit(event)) != 0;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (buttons_changed_ != 0) return true;
      const SDL_Scancode code = event.key.keysym.scancode;
      if (!valid(code)) return false;
      if (event.type == SDL_KEYUP) {
        const bool typed = keys_typed_[code] && code != SDL_SCANCODE_SPACE;
        return keys_changed_[code] && !typed;
      }
      return keys_changed_[code] || (key_acted_ && key_acts(event.key));
    }
    case SDL_TEXTINPUT: return key_acted_ || buttons_changed_ != 0;
    default: return false;
  }
}

void InputFrame::take(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: moved_ = true; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: buttons_changed_ |= button_bit(event); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Scancode code = event.key.keysym.scancode;
      if (!valid(code)) break;
      keys_changed_[code] = true;
      if (event.type == SDL_KEYDOWN) {
        last_pressed_ = code;
        if (key_acts(event.key)) key_acted_ = true;
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (last_pressed_) keys_typed_[*last_pressed_] = true;
      break;
    default: break;
  }
}

}  // namespace kr::studio

#include "app/host/raw_input.hpp"

#include <algorithm>

namespace kr::app {

void raw_input_hook(RawInputMemory& memory, bool full_window, RawInput& input) {
  const bool has_pointer_event = !input.events.empty();
  if (input.screen_size && !has_pointer_event && !full_window && memory.screen_size && memory.pointer &&
      input.screen_size->width == memory.screen_size->width &&
      input.screen_size->height != memory.screen_size->height) {
    const float shift = input.screen_size->height - memory.screen_size->height;
    input.events.insert(input.events.begin(),
                        pointer_event::Moved{{memory.pointer->x, memory.pointer->y + shift}});
  }
  for (const PointerEvent& event : input.events) {
    if (const auto* moved = std::get_if<pointer_event::Moved>(&event)) memory.pointer = moved->position;
    else memory.pointer.reset();
  }
  if (input.screen_size) memory.screen_size = input.screen_size;
}

}  // namespace kr::app

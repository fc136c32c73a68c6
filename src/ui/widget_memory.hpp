#pragma once
// Per-identifier memory for widgets: a typed value kept under a toolkit id in
// the current Dear ImGui context, for as long as that context lives (it is
// freed with the context). Dear ImGui's own storage holds only ints, floats
// and pointers; this holds any copyable type. GUI thread only.

#include <memory>
#include <string_view>
#include <utility>

#include <imgui.h>

namespace kr::ui {
namespace detail {

using MemoryTag = const void*;
template <class T>
MemoryTag memory_tag() {
  static const char tag = 0;
  return &tag;
}
// The slot of (id, tag) in the current context; null when absent and
// `create` is false.
std::shared_ptr<void>* memory_slot(ImGuiID id, MemoryTag tag, bool create);

}  // namespace detail

// The id of the memory of `kind` (a fixed text such as "my_voice_delete")
// for `key` (a voice id, a take id), the same under any id stack.
ImGuiID memory_id(std::string_view kind, std::string_view key);

// The value of type T under `id`, or null when none is stored.
template <class T>
T* find_memory(ImGuiID id) {
  std::shared_ptr<void>* slot = detail::memory_slot(id, detail::memory_tag<T>(), false);
  return slot != nullptr && *slot ? static_cast<T*>(slot->get()) : nullptr;
}

// Stores `value` under `id`, replacing what was there.
template <class T>
T& store_memory(ImGuiID id, T value) {
  std::shared_ptr<void>* slot = detail::memory_slot(id, detail::memory_tag<T>(), true);
  auto owned = std::make_shared<T>(std::move(value));
  T& ref = *owned;
  *slot = std::move(owned);
  return ref;
}

// How long a switch takes to move from one end to the other, in seconds.
inline constexpr float kAnimationSeconds = 0.1f;

// A position from 0 (false) to 1 (true) that follows `value` over `seconds`
// of the toolkit's clock, kept under `id`. The first call for an id starts at
// the value's end. While it moves it asks for the next frame.
float animate_bool(ImGuiID id, bool value, float seconds = kAnimationSeconds);

}  // namespace kr::ui

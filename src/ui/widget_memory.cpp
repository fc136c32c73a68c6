#include "ui/widget_memory.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include <imgui_internal.h>

#include "ui/widget_host.hpp"

namespace kr::ui {
namespace detail {
namespace {

using Slots = std::map<std::pair<ImGuiID, MemoryTag>, std::shared_ptr<void>>;

struct ContextMemory {
  Slots slots;
  ImGuiContextHook shutdown_hook;
};

std::unordered_map<ImGuiContext*, std::unique_ptr<ContextMemory>>& memories() {
  static std::unordered_map<ImGuiContext*, std::unique_ptr<ContextMemory>> all;
  return all;
}

void forget_context(ImGuiContext* context, ImGuiContextHook*) { memories().erase(context); }

ContextMemory& context_memory() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  auto& all = memories();
  auto found = all.find(context);
  if (found != all.end()) return *found->second;
  auto memory = std::make_unique<ContextMemory>();
  memory->shutdown_hook.Type = ImGuiContextHookType_Shutdown;
  memory->shutdown_hook.Callback = &forget_context;
  ImGui::AddContextHook(context, &memory->shutdown_hook);
  return *all.emplace(context, std::move(memory)).first->second;
}

}  // namespace

std::shared_ptr<void>* memory_slot(ImGuiID id, MemoryTag tag, bool create) {
  Slots& slots = context_memory().slots;
  const auto key = std::make_pair(id, tag);
  if (!create) {
    auto found = slots.find(key);
    return found == slots.end() ? nullptr : &found->second;
  }
  return &slots[key];
}

}  // namespace detail

namespace {
struct BoolAnimation {
  float position = 0;
  int frame = -1;
};
}  // namespace

float animate_bool(ImGuiID id, bool value, float seconds) {
  const float target = value ? 1.0f : 0.0f;
  BoolAnimation* animation = find_memory<BoolAnimation>(id);
  const int frame = ImGui::GetFrameCount();
  if (animation == nullptr) {
    return store_memory(id, BoolAnimation{target, frame}).position;
  }
  if (animation->frame != frame) {
    animation->frame = frame;
    const float step = seconds > 0 ? ImGui::GetIO().DeltaTime / seconds : 1.0f;
    animation->position = animation->position < target
                              ? std::min(target, animation->position + step)
                              : std::max(target, animation->position - step);
  }
  if (animation->position != target) request_repaint_after(0);
  return animation->position;
}

ImGuiID memory_id(std::string_view kind, std::string_view key) {
  std::string text(kind);
  text += '\n';
  text += key;
  return ImHashStr(text.c_str(), text.size());
}

}  // namespace kr::ui

#include "ui/imgui_context.hpp"

#include <cstddef>

#include <imgui.h>

namespace kr::ui {

ImGuiContextOwner::ImGuiContextOwner(ImFontAtlas* shared_fonts)
    : previous_(ImGui::GetCurrentContext()) {
  context_ = ImGui::CreateContext(shared_fonts);
  ImGui::SetCurrentContext(context_);
  // The program keeps its own settings; the toolkit's imgui.ini and log file
  // would appear in whatever folder the program was started from.
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
}

ImGuiContextOwner::~ImGuiContextOwner() {
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous_ == context_ ? nullptr : previous_);
}

void ImGuiContextOwner::make_current() const { ImGui::SetCurrentContext(context_); }

namespace {

// The count of this thread's `OffContextAllocations`, when it has one.
thread_local int* off_context_count = nullptr;

}  // namespace

OffContextAllocations::OffContextAllocations() {
  static thread_local int count;
  count = 0;
  off_context_count = &count;
}

OffContextAllocations::~OffContextAllocations() { off_context_count = nullptr; }

int OffContextAllocations::net() const { return off_context_count != nullptr ? *off_context_count : 0; }

void count_allocations_in_current_context(int allocations) {
  if (ImGui::GetCurrentContext() != nullptr) ImGui::GetIO().MetricsActiveAllocations += allocations;
}

}  // namespace kr::ui

// The toolkit's `ImGui::MemAlloc` and `ImGui::MemFree` are wrapped at link
// time (`--wrap`, see this library's CMakeLists.txt): every call from outside
// the toolkit's core file (the font atlas, the widgets, the back ends, this
// program's code) comes here first. On a thread inside an
// `OffContextAllocations` the block goes straight to the toolkit's allocator
// functions, counted on the thread; elsewhere the toolkit's own function runs.
extern "C" {
void* __real__ZN5ImGui8MemAllocEm(std::size_t size);
void __real__ZN5ImGui7MemFreeEPv(void* block);

void* __wrap__ZN5ImGui8MemAllocEm(std::size_t size) {
  int* const count = kr::ui::off_context_count;
  if (count == nullptr) return __real__ZN5ImGui8MemAllocEm(size);
  ImGuiMemAllocFunc allocate = nullptr;
  ImGuiMemFreeFunc release = nullptr;
  void* user_data = nullptr;
  ImGui::GetAllocatorFunctions(&allocate, &release, &user_data);
  ++*count;
  return allocate(size, user_data);
}

void __wrap__ZN5ImGui7MemFreeEPv(void* block) {
  int* const count = kr::ui::off_context_count;
  if (count == nullptr) return __real__ZN5ImGui7MemFreeEPv(block);
  if (block == nullptr) return;
  ImGuiMemAllocFunc allocate = nullptr;
  ImGuiMemFreeFunc release = nullptr;
  void* user_data = nullptr;
  ImGui::GetAllocatorFunctions(&allocate, &release, &user_data);
  --*count;
  release(block, user_data);
}
}

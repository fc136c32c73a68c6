#pragma once

struct ImGuiContext;
struct ImFontAtlas;

namespace kr::ui {

// Owns one Dear ImGui context. The main window has one; every further native
// window (capture overlays, the camera bubble) has its own, sharing the main
// window's font atlas so glyphs are rasterised once. Creating a context makes
// it current; destroying it restores whatever context was current before, so
// nested owners (a test inside a running host) leave the outer one usable.
// A context writes no imgui.ini.
//
// The current context is one pointer for the whole process (the toolkit's
// library is built without a thread-local one): contexts are made, made
// current, drawn and destroyed on the GUI thread only. Other threads may
// build toolkit data that no context uses (a font atlas) only inside an
// `OffContextAllocations`.
class ImGuiContextOwner {
 public:
  // With `shared_fonts` null the context owns a fresh atlas.
  explicit ImGuiContextOwner(ImFontAtlas* shared_fonts = nullptr);
  ~ImGuiContextOwner();
  ImGuiContextOwner(const ImGuiContextOwner&) = delete;
  ImGuiContextOwner& operator=(const ImGuiContextOwner&) = delete;

  ImGuiContext* get() const { return context_; }
  void make_current() const;

 private:
  ImGuiContext* context_ = nullptr;
  ImGuiContext* previous_ = nullptr;
};

// The toolkit counts each of its allocations and frees in the current
// context's `IO.MetricsActiveAllocations`, reading the process-wide current
// context to do so. While an `OffContextAllocations` lives on a thread, the
// toolkit's allocations and frees made on that thread read no context and
// touch none: they are counted here instead, so that a thread building a
// font atlas beside the GUI thread leaves the GUI's contexts alone (a context
// the GUI destroys meanwhile included). When the GUI thread takes over what
// the thread built, it adds `net()` to its context's count
// (`count_allocations_in_current_context`), which then stays exact as the
// context frees those blocks. One per thread at a time; destroy it on the
// thread that made it.
class OffContextAllocations {
 public:
  OffContextAllocations();
  ~OffContextAllocations();
  OffContextAllocations(const OffContextAllocations&) = delete;
  OffContextAllocations& operator=(const OffContextAllocations&) = delete;

  // The allocations made on this thread since it was made, less the frees.
  int net() const;
};

// Adds `allocations` to the current context's allocation count (nothing
// without a current context). GUI thread, for blocks made in an
// `OffContextAllocations` that the context now holds.
void count_allocations_in_current_context(int allocations);

}  // namespace kr::ui

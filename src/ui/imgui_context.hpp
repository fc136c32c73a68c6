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

}  // namespace kr::ui

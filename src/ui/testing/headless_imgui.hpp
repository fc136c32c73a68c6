#pragma once

#include <imgui.h>

#include "ui/imgui_context.hpp"

namespace kr::ui::testing {

// A Dear ImGui context without a window or GPU, for tests that read what a
// widget or icon painter put into the draw lists. The font atlas is built
// (its pixels are never uploaded), so text measures as it will on screen with
// the toolkit's default font.
class HeadlessImGui {
 public:
  explicit HeadlessImGui(ImVec2 display_size = {1280, 800}, float delta_time = 1.0f / 60.0f);

  // Starts a frame; `input` may set mouse position and buttons first.
  void begin_frame();
  // Ends the frame and returns the draw data (valid until the next frame).
  ImDrawData* end_frame();
  // Starts a frame, opens a borderless full-display window named "test" and
  // runs `body` inside it, then ends the frame.
  template <class Body>
  ImDrawData* frame(Body&& body) {
    begin_frame();
    begin_test_window();
    body();
    ImGui::End();
    return end_frame();
  }

  ImGuiIO& io() { return ImGui::GetIO(); }
  ImGuiContext* context() const { return owner_.get(); }

 private:
  void begin_test_window();
  ImGuiContextOwner owner_;
};

}  // namespace kr::ui::testing

#pragma once
// Drives widgets in a headless Dear ImGui context: runs frames, moves the
// pointer, clicks, and reads back what a frame drew.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/testing/headless_imgui.hpp"

namespace kr::ui::testing {

class WidgetDriver {
 public:
  explicit WidgetDriver(float delta_time = 1.0f / 60.0f) : gui_({1280, 800}, delta_time) {}

  // Runs one frame with `body` inside the test window and keeps a copy of
  // every vertex the frame drew (all windows, child windows and tooltips).
  void frame(const std::function<void()>& body) {
    ImDrawData* data = gui_.frame(body);
    vertices_.clear();
    for (int i = 0; i < data->CmdListsCount; ++i) {
      const ImDrawList* list = data->CmdLists[i];
      vertices_.insert(vertices_.end(), list->VtxBuffer.begin(), list->VtxBuffer.end());
    }
  }

  // Puts the pointer at `at` and runs a frame.
  void hover(ImVec2 at, const std::function<void()>& body) {
    gui_.io().MousePos = at;
    frame(body);
  }

  // Presses and releases the primary button at `at` over two frames; the
  // click shows in the second.
  void click(ImVec2 at, const std::function<void()>& body) {
    gui_.io().MousePos = at;
    gui_.io().MouseDown[0] = true;
    frame(body);
    gui_.io().MouseDown[0] = false;
    frame(body);
  }

  // A press, moves and a release over frames: `press_at` holds `button`
  // down at `at` for a frame, `move_to` moves the held pointer and runs a
  // frame, `release_at` lets go at `at` and runs a frame.
  void press_at(ImVec2 at, const std::function<void()>& body, ImGuiMouseButton button = ImGuiMouseButton_Left) {
    gui_.io().MousePos = at;
    gui_.io().MouseDown[button] = true;
    frame(body);
  }
  void move_to(ImVec2 at, const std::function<void()>& body) {
    gui_.io().MousePos = at;
    frame(body);
  }
  void release_at(ImVec2 at, const std::function<void()>& body, ImGuiMouseButton button = ImGuiMouseButton_Left) {
    gui_.io().MousePos = at;
    gui_.io().MouseDown[button] = false;
    frame(body);
  }

  // The secondary button pressed and released at `at` over two frames.
  void secondary_click(ImVec2 at, const std::function<void()>& body) {
    press_at(at, body, ImGuiMouseButton_Right);
    release_at(at, body, ImGuiMouseButton_Right);
  }

  // Two primary clicks at `at` within the double-click time (four frames);
  // the double-click shows in the third.
  void double_click(ImVec2 at, const std::function<void()>& body) {
    click(at, body);
    click(at, body);
  }

  // Holds Shift, Ctrl or Alt for the frames that follow, until set back.
  void hold_shift(bool down) { gui_.io().KeyShift = down; }
  void hold_ctrl(bool down) { gui_.io().KeyCtrl = down; }
  void hold_alt(bool down) { gui_.io().KeyAlt = down; }

  // Turns the wheel by `notches` (vertical, up positive; `horizontal`
  // sideways) with the pointer at `at` and runs a frame.
  void wheel(ImVec2 at, float notches, const std::function<void()>& body, float horizontal = 0) {
    gui_.io().MousePos = at;
    gui_.io().MouseWheel += notches;
    gui_.io().MouseWheelH += horizontal;
    frame(body);
  }

  // Types `text` (UTF-8) into whatever has the keyboard focus and runs a frame.
  void type(std::string_view text, const std::function<void()>& body) {
    const std::string characters(text);
    gui_.io().AddInputCharactersUTF8(characters.c_str());
    frame(body);
  }

  // Holds `key` down through one frame (pressed in it) and lets it go before
  // the next. A key the test has not mapped in `io().KeyMap` gets an index of
  // its own, above the ones tests pick (300 and up).
  void press(ImGuiKey key, const std::function<void()>& body) {
    const int index = key_index(key);
    gui_.io().KeysDown[index] = true;
    frame(body);
    gui_.io().KeysDown[index] = false;
  }

  // Turns on the toolkit's keyboard navigation (as the window host does):
  // Tab moves the focus, Space and Enter activate.
  void enable_keyboard_navigation() {
    for (int key = 0; key < ImGuiKey_COUNT; ++key) key_index(key);
    gui_.io().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  }

  // How many vertices of the last frame have `colour`.
  int count_colour(ImU32 colour) const {
    int n = 0;
    for (const ImDrawVert& v : vertices_) n += v.col == colour ? 1 : 0;
    return n;
  }

  // How many vertices of the last frame with `colour` lie inside [min, max]
  // (any colour when `colour` is 0).
  int count_in(ImVec2 min, ImVec2 max, ImU32 colour = 0) const {
    int n = 0;
    for (const ImDrawVert& v : vertices_) {
      const bool inside = v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y <= max.y;
      n += inside && (colour == 0 || v.col == colour) ? 1 : 0;
    }
    return n;
  }

  // Whether the last frame showed a hover text (a tooltip window).
  bool tooltip_shown() const {
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    return tooltip != nullptr && tooltip->Active;
  }

  const std::vector<ImDrawVert>& vertices() const { return vertices_; }
  ImGuiIO& io() { return gui_.io(); }

 private:
  int key_index(ImGuiKey key) {
    int& index = gui_.io().KeyMap[key];
    if (index < 0) index = 400 + key;
    return index;
  }

  HeadlessImGui gui_;
  std::vector<ImDrawVert> vertices_;
};

inline ImVec2 centre_of(ImVec2 min, ImVec2 max) {
  return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
}

}  // namespace kr::ui::testing

#pragma once
// The sidebar's tests draw it as the editor does, through the agent panel on
// a tab other than the agent's, in a sidebar-sized child window of an editor
// open on a real eight-second package.

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "project/document/scene.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/frame/editor_frame.hpp"
#include "app/editor/editor_save.hpp"
#include "ui/widget_memory.hpp"
#include "studio/agent/agent_panel_test_support.hpp"
#include "studio/agent/agent_panel_view.hpp"

namespace kr::studio::testing {

class SidebarFixture : public app::testing::AgentEditorFixture {
 public:
  explicit SidebarFixture(const test::RecordingSpec& spec = eight_seconds()) : AgentEditorFixture(spec) {
    if (editor_) editor().sidebar_section = app::SidebarSection::General;
  }
  project::Scene& scene() { return editor().session.package.project.scenes.front(); }

  // The sidebar as the editor draws it, after the editor frame's job steps.
  void draw() {
    app::FrameRepaint repaint;
    app::editor_job_steps(editor(), {app::EditorClock::now()}, repaint);
    ImGui::SetCursorScreenPos(kSidebarAt);
    ImGui::BeginChild("sidebar", kSidebarSize, false, ImGuiWindowFlags_NoScrollbar);
    show_agent_panel(editor(), editor().sidebar_section);
    ImGui::EndChild();
  }
};

// The editor frame's Ctrl+Z (undo) and Ctrl+S (save with feedback), for the
// live tests that draw the sidebar without the editor frame; true when
// Ctrl+Z undid in this frame.
inline bool editor_shortcuts(app::EditorState& editor) {
  const ImGuiIO& io = ImGui::GetIO();
  bool undone = false;
  if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_Z, false)) {
    app::editor_undo(editor);
    undone = true;
  }
  if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) {
    app::editor_save_project(editor, app::SaveForm::WithFeedback);
  }
  return undone;
}

// A saved project's text without the line of its save time.
inline std::string without_save_time(const std::string& text) {
  const std::size_t at = text.find("\"lastSavedAt\"");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(text.find('\n', at));
}

// The scrolling window inside the sidebar that the inspectors draw in (the
// deepest window whose name holds "sidebar", leaving out the inner windows
// of widgets such as multi-line text boxes, whose own names start with "##");
// null before the first frame.
inline ImGuiWindow* inspector_window() {
  ImGuiWindow* found = nullptr;
  std::size_t depth = 0;
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    const std::string_view name(window->Name);
    if (name.find("sidebar") == std::string_view::npos) continue;
    if (name.substr(name.rfind('/') + 1).starts_with("##")) continue;
    const auto slashes = static_cast<std::size_t>(std::count(name.begin(), name.end(), '/'));
    if (found == nullptr || slashes > depth) {
      found = window;
      depth = slashes;
    }
  }
  return found;
}

// One pushed id or item label on the way to an item: a text or a number
// (as `ImGui::PushID(int)` pushes it).
struct IdPart {
  IdPart(const char* text) : text(text) {}  // NOLINT: a path reads as a list of labels
  IdPart(int number) : number(number) {}    // NOLINT
  // An id pushed as an address (`ImGui::PushID(const void*)`).
  static IdPart address(const void* pointer) {
    IdPart part(0);
    part.pointer = pointer;
    part.is_pointer = true;
    return part;
  }
  const char* text = nullptr;
  int number = 0;
  const void* pointer = nullptr;
  bool is_pointer = false;
};

// The toolkit id of the item reached by `path` (the pushed ids and the
// item's own label) in the inspector window.
inline ImGuiID inspector_item_id(std::initializer_list<IdPart> path) {
  ImGuiWindow* window = inspector_window();
  if (window == nullptr) return 0;
  ImGuiID id = window->ID;
  for (const IdPart& part : path) {
    if (part.is_pointer) {
      id = ImHashData(&part.pointer, sizeof part.pointer, id);
    } else {
      id = part.text != nullptr ? ImHashStr(part.text, 0, id) : ImHashData(&part.number, sizeof part.number, id);
    }
  }
  return id;
}

// The toolkit id of `part` of a widget drawn under `path` that takes its
// identity from its value's address, where the sidebar keeps the value (a
// `Value`) in per-id memory under `label` (`slider_value`, `toggle_value`).
// 0 before the widget was drawn.
template <class Value>
ImGuiID bound_item_id(std::initializer_list<IdPart> path, const char* label, const char* part) {
  const ImGuiID seed = inspector_item_id(path);
  Value* value = ui::find_memory<Value>(ImHashStr(label, 0, seed));
  if (value == nullptr) return 0;
  const void* address = value;
  return ImHashStr(part, 0, ImHashData(&address, sizeof address, seed));
}
// `part` is "##slider" or "Reset" of a labelled slider.
inline ImGuiID labeled_slider_id(std::initializer_list<IdPart> path, const char* label,
                                 const char* part = "##slider") {
  return bound_item_id<double>(path, label, part);
}
inline ImGuiID toggle_switch_id(std::initializer_list<IdPart> path, const char* label) {
  return bound_item_id<bool>(path, label, "switch");
}

// Where the item `id` of `window` lies, in screen points: gives
// it the navigation focus for one frame (`draw_frame`), in which the toolkit
// records its rectangle, then drops that focus again. None when it was not
// drawn.
template <class DrawFrame>
std::optional<ImRect> item_rect_in(ImGuiWindow* window, ImGuiID id, DrawFrame&& draw_frame) {
  if (window == nullptr || id == 0) return std::nullopt;
  ImGui::SetFocusID(id, window);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  g.NavIdIsAlive = false;
  draw_frame();
  const bool seen = g.NavIdIsAlive && g.NavId == id;
  // The toolkit keeps the rectangle relative to the window's scrolled
  // content start.
  const ImRect rect = ImGui::WindowRectRelToAbs(window, window->NavRectRel[0]);
  ImGui::ClearActiveID();
  g.NavId = 0;
  if (!seen) return std::nullopt;
  return rect;
}
template <class DrawFrame>
std::optional<ImRect> inspector_item_rect(ImGuiID id, DrawFrame&& draw_frame) {
  return item_rect_in(inspector_window(), id, draw_frame);
}

// The middle of `rect`.
inline ImVec2 middle(const ImRect& rect) { return {(rect.Min.x + rect.Max.x) * 0.5f, (rect.Min.y + rect.Max.y) * 0.5f}; }

// Where the item at `path` lies once the fixture's sidebar is scrolled so
// that it shows (`frame` draws one frame of it); none when not drawn.
template <class DrawFrame>
std::optional<ImRect> scrolled_item_rect(std::initializer_list<IdPart> path, DrawFrame&& frame) {
  frame();
  std::optional<ImRect> rect = inspector_item_rect(inspector_item_id(path), frame);
  const float bottom = kSidebarAt.y + kSidebarSize.y - 20;
  if (rect && rect->Max.y > bottom) {
    ImGuiWindow* inspector = inspector_window();
    ImGui::SetScrollY(inspector, inspector->Scroll.y + rect->Max.y - bottom + 40);
    frame();
    frame();
    rect = inspector_item_rect(inspector_item_id(path), frame);
  }
  return rect;
}

}  // namespace kr::studio::testing

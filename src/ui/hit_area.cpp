#include "ui/hit_area.hpp"

#include <imgui_internal.h>

#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

// Which button pressed the active area, kept under its id while it is active.
constexpr int kNoButton = -1;

// The key under which an area remembers its press: the area's id mixed with
// a constant, so it does not clash with what widgets keep under their ids.
ImGuiID press_key(ImGuiID id) { return ImHashStr("hit-area-press", 0, id); }
ImGuiID drag_key(ImGuiID id) { return ImHashStr("hit-area-drag", 0, id); }

bool over(const ImRect& rect, ImVec2 point) { return rect.Contains(point); }

}  // namespace

HitResponse hit_area(ImGuiID id, ImVec2 min, ImVec2 max, HitOrder order) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  HitResponse r;
  r.id = id;
  r.min = min;
  r.max = max;
  r.pointer = g.IO.MousePos;
  const ImRect rect(min, max);
  if (!ImGui::ItemAdd(rect, id)) return r;
  ImGuiStorage* storage = ImGui::GetStateStorage();

  bool hovered = ImGui::ItemHoverable(rect, id);
  if (order == HitOrder::LastMade && hovered) {
    // Let later areas take the pointer, and give way once one did.
    ImGui::SetItemAllowOverlap();
    if (g.HoveredIdPreviousFrame != id && g.HoveredIdPreviousFrame != 0) hovered = false;
  }
  r.hovered = hovered;

  const int pressed_before = storage->GetInt(press_key(id), kNoButton);
  const bool dragging_before = storage->GetBool(drag_key(id), false);
  // Keyboard navigation (and `ImGui::ActivateItem`) activating the area is
  // a primary click, as on the toolkit's buttons.
  if (g.NavActivateId == id || g.NavActivatePressedId == id) r.clicked = true;
  int pressed_with = pressed_before;
  bool was_dragging = dragging_before;
  // Written back only when changed, so idle areas add nothing to the storage.
  const auto remember = [&] {
    if (pressed_with != pressed_before) storage->SetInt(press_key(id), pressed_with);
    if (was_dragging != dragging_before) storage->SetBool(drag_key(id), was_dragging);
  };
  if (g.ActiveId != id) {
    pressed_with = kNoButton;
    was_dragging = false;
  }
  if (hovered) {
    for (int button : {ImGuiMouseButton_Left, ImGuiMouseButton_Right}) {
      if (!ImGui::IsMouseClicked(button)) continue;
      ImGui::SetActiveID(id, g.CurrentWindow);
      ImGui::FocusWindow(g.CurrentWindow);
      pressed_with = button;
      was_dragging = false;
      if (button == ImGuiMouseButton_Left && ImGui::IsMouseDoubleClicked(button)) r.double_clicked = true;
      break;
    }
  }
  if (g.ActiveId != id || pressed_with == kNoButton) {
    remember();
    return r;
  }

  if (pressed_with == ImGuiMouseButton_Left) {
    if (ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left)) {
      r.drag_started = !was_dragging;
      r.dragging = true;
      was_dragging = true;
    }
  }
  if (!ImGui::IsMouseDown(pressed_with)) {
    if (pressed_with == ImGuiMouseButton_Left) {
      if (was_dragging) {
        r.drag_stopped = true;
      } else if (over(rect, r.pointer)) {
        r.clicked = true;
      }
    } else if (over(rect, r.pointer)) {
      r.secondary_clicked = true;
    }
    pressed_with = kNoButton;
    was_dragging = false;
    ImGui::ClearActiveID();
  }
  remember();
  return r;
}

void request_grab_cursor_for(const HitResponse& area) {
  if (area.dragging) {
    request_grab_cursor(GrabCursor::Grabbing);
  } else if (area.hovered) {
    request_grab_cursor(GrabCursor::Grab);
  }
}

}  // namespace kr::ui

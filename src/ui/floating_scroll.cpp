#include "ui/floating_scroll.hpp"

#include <imgui_internal.h>

#include <algorithm>

namespace kr::ui {

bool begin_floating_scroll(const char* id, ImVec2 size, ImGuiWindowFlags flags) {
  return ImGui::BeginChild(id, size, false, flags | ImGuiWindowFlags_NoScrollbar);
}

bool begin_floating_scroll(ImGuiID id, ImVec2 size, ImGuiWindowFlags flags) {
  return ImGui::BeginChild(id, size, false, flags | ImGuiWindowFlags_NoScrollbar);
}

void floating_scroll_bar() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float scroll_max = window->ScrollMax.y;
  if (scroll_max <= 0.0f) return;
  const ImRect area = window->Rect();
  const float top = area.Min.y + kFloatingBarOuterMargin;
  const float bottom = area.Max.y - kFloatingBarOuterMargin;
  const float right = area.Max.x - kFloatingBarOuterMargin;
  const float track = bottom - top;
  if (track <= 0.0f) return;

  const float view = window->InnerRect.GetHeight();
  const float content = view + scroll_max;
  const float handle = std::clamp(track * view / content, std::min(g.Style.GrabMinSize, track), track);
  const float travel = track - handle;
  const float at = window->Scroll.y / scroll_max;

  // The pointer finds the bar at its full width, whatever it is drawn at.
  const ImRect zone({right - kFloatingBarWidth, top}, {right, bottom});
  const ImGuiID id = window->GetID("##floating-scroll-bar");
  ImGui::KeepAliveID(id);
  bool hovered = false;
  bool held = false;
  ImGui::ButtonBehavior(zone, id, &hovered, &held, ImGuiButtonFlags_NoNavFocus);
  const float handle_top = top + travel * at;
  if (held && travel > 0.0f) {
    const float mouse = g.IO.MousePos.y;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || g.ActiveIdIsJustActivated) {
      // Grabbed on the handle: it keeps its place under the pointer; beside
      // it: the handle's middle comes to the pointer.
      const bool on_handle = mouse >= handle_top && mouse <= handle_top + handle;
      g.ScrollbarClickDeltaToGrabCenter = on_handle ? mouse - (handle_top + handle / 2) : 0.0f;
    }
    const float centre = mouse - g.ScrollbarClickDeltaToGrabCenter;
    const float share = std::clamp((centre - handle / 2 - top) / travel, 0.0f, 1.0f);
    ImGui::SetScrollY(window, share * scroll_max);
  }

  const bool wide = hovered || held;
  const float width = wide ? kFloatingBarWidth : kFloatingBarRestWidth;
  const ImGuiCol colour = held ? ImGuiCol_ScrollbarGrabActive : hovered ? ImGuiCol_ScrollbarGrabHovered
                                                                         : ImGuiCol_ScrollbarGrab;
  const float drawn_top = top + travel * std::clamp(window->Scroll.y / scroll_max, 0.0f, 1.0f);
  ImDrawList* painter = window->DrawList;
  painter->PushClipRect(area.Min, area.Max, false);
  painter->AddRectFilled({right - width, drawn_top}, {right, drawn_top + handle}, ImGui::GetColorU32(colour),
                         width / 2);
  painter->PopClipRect();
}

void end_floating_scroll() {
  floating_scroll_bar();
  ImGui::EndChild();
}

}  // namespace kr::ui

#include "ui/panels.hpp"

#include <algorithm>
#include <cmath>

#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_memory.hpp"

namespace kr::ui {
namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoScrollbar;

// What a resizable panel keeps between frames.
struct PanelMemory {
  float size = 0;
  // While its edge is dragged: the size and the pointer at the press.
  bool dragging = false;
  // Whether the pointer was over the resize edge in the last frame.
  bool over = false;
  float size_at_press = 0;
  ImVec2 pointer_at_press;
};

ImGuiID panel_memory_id(const char* id) { return memory_id("docked_panel", id); }

float clamp_size(const SidePanel& panel, float size, float available) {
  const float bounded = std::clamp(size, panel.min_size, std::max(panel.min_size, panel.max_size));
  return std::max(0.0f, std::min(bounded, available));
}

// The grip of a resizable panel's edge, so that the edge shows it can be
// dragged: a thin rule along the edge and a short rounded bar across its
// middle, in the faint text colour, in the accent while the pointer is over
// the edge or drags it. Drawn into the panel's own window, on its side of
// the edge, under the panel's content.
void paint_resize_grip(const SidePanel& panel, const PanelRect& rect, bool lit) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const Palette palette = current_palette();
  const ImU32 rule = to_imgui_u32(palette[kSurface3]);
  const ImU32 bar = to_imgui_u32(palette[lit ? kAccent : kFaintText]);
  switch (panel.edge) {
    case PanelEdge::Bottom: {
      const float mid = rect.x + rect.width / 2;
      painter->AddRectFilled({rect.x, rect.y}, {rect.x + rect.width, rect.y + 1}, rule);
      painter->AddRectFilled({mid - kGripLength / 2, rect.y + 1}, {mid + kGripLength / 2, rect.y + 1 + kGripThickness},
                             bar, kGripThickness / 2);
      break;
    }
    case PanelEdge::Right: {
      const float mid = rect.y + rect.height / 2;
      painter->AddRectFilled({rect.x, rect.y}, {rect.x + 1, rect.y + rect.height}, rule);
      painter->AddRectFilled({rect.x + 1, mid - kGripLength / 2}, {rect.x + 1 + kGripThickness, mid + kGripLength / 2},
                             bar, kGripThickness / 2);
      break;
    }
    case PanelEdge::Top: {
      const float mid = rect.x + rect.width / 2;
      const float bottom = rect.y + rect.height;
      painter->AddRectFilled({rect.x, bottom - 1}, {rect.x + rect.width, bottom}, rule);
      painter->AddRectFilled({mid - kGripLength / 2, bottom - 1 - kGripThickness}, {mid + kGripLength / 2, bottom - 1},
                             bar, kGripThickness / 2);
      break;
    }
  }
}

// The panel's window over `rect` with the body inside its margin, and the
// resize grip when `grip` is given (lit or not).
void panel_window(const char* id, const PanelRect& rect, const PanelMargin& margin, ImU32 fill,
                  const std::function<void(const PanelRect&)>& body, const SidePanel* grip = nullptr,
                  bool lit = false) {
  ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
  ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  const bool open = ImGui::Begin(id, nullptr, kPanelFlags);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  if (open) {
    if (grip) paint_resize_grip(*grip, rect, lit);
    const PanelRect content{rect.x + margin.left, rect.y + margin.top,
                            std::max(0.0f, rect.width - margin.left - margin.right),
                            std::max(0.0f, rect.height - margin.top - margin.bottom)};
    ImGui::SetCursorScreenPos(ImVec2(content.x, content.y));
    if (content.width > 0 && content.height > 0 &&
        ImGui::BeginChild("##content", ImVec2(content.width, content.height), false,
                          ImGuiWindowFlags_NoBackground)) {
      body(content);
    }
    if (content.width > 0 && content.height > 0) ImGui::EndChild();
  }
  ImGui::End();
}

// The resize edge of a panel occupying `strip`: follows a drag that started
// on its grab and keeps the new size.
void resize_edge(const SidePanel& panel, const PanelRect& strip, PanelMemory& memory, float available) {
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 pointer = io.MousePos;
  const bool vertical_edge = panel.edge == PanelEdge::Right;
  const float edge = panel.edge == PanelEdge::Right    ? strip.x
                     : panel.edge == PanelEdge::Bottom ? strip.y
                                                       : strip.y + strip.height;
  const float along = vertical_edge ? pointer.x : pointer.y;
  const bool within = vertical_edge ? pointer.y >= strip.y && pointer.y <= strip.y + strip.height
                                    : pointer.x >= strip.x && pointer.x <= strip.x + strip.width;
  const bool over = within && std::abs(along - edge) <= kResizeGrab / 2;
  memory.over = over;
  const bool free = !ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (!memory.dragging && over && free && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    memory.dragging = true;
    memory.size_at_press = memory.size;
    memory.pointer_at_press = pointer;
  }
  if (memory.dragging) {
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      memory.dragging = false;
    } else {
      const float moved = vertical_edge ? pointer.x - memory.pointer_at_press.x : pointer.y - memory.pointer_at_press.y;
      // A right or bottom panel grows as its edge moves towards the middle.
      const float grown = panel.edge == PanelEdge::Top ? moved : -moved;
      memory.size = clamp_size(panel, memory.size_at_press + grown, available);
    }
  }
  if (memory.dragging || (over && free)) {
    ImGui::SetMouseCursor(vertical_edge ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
  }
}

}  // namespace

PanelRect viewport_space() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  return {viewport->Pos.x, viewport->Pos.y, viewport->Size.x, viewport->Size.y};
}

float side_panel_size(const SidePanel& panel, float available) {
  const PanelMemory* kept = find_memory<PanelMemory>(panel_memory_id(panel.id));
  return clamp_size(panel, kept ? kept->size : panel.default_size, available);
}

PanelRect side_panel(const SidePanel& panel, PanelRect& space, float shown,
                     const std::function<void(const PanelRect&)>& body) {
  const float available = panel.edge == PanelEdge::Right ? space.width : space.height;
  const ImGuiID memory_key = panel_memory_id(panel.id);
  PanelMemory* memory = find_memory<PanelMemory>(memory_key);
  if (memory == nullptr) memory = &store_memory(memory_key, PanelMemory{panel.default_size});
  memory->size = clamp_size(panel, memory->size, available);
  const float size = std::floor(memory->size * std::clamp(shown, 0.0f, 1.0f));
  if (size <= 0) {
    memory->dragging = false;
    return {};
  }
  PanelRect strip = space;
  switch (panel.edge) {
    case PanelEdge::Top:
      strip.height = size;
      space.y += size;
      space.height -= size;
      break;
    case PanelEdge::Right:
      strip.x = space.x + space.width - size;
      strip.width = size;
      space.width -= size;
      break;
    case PanelEdge::Bottom:
      strip.y = space.y + space.height - size;
      strip.height = size;
      space.height -= size;
      break;
  }
  const bool grip = panel.resizable && shown >= 1;
  panel_window(panel.id, strip, panel.margin, panel.fill, body, grip ? &panel : nullptr,
               memory->dragging || memory->over);
  if (panel.resizable && shown >= 1) resize_edge(panel, strip, *memory, available);
  return strip;
}

void central_panel(const char* id, const PanelRect& space, const PanelMargin& margin, ImU32 fill,
                   const std::function<void(const PanelRect&)>& body) {
  panel_window(id, space, margin, fill, body);
}

}  // namespace kr::ui

#pragma once
// Finds the rows of an open pop-up menu as a user's eye would: the pointer
// goes down the middle of the menu one frame per step, and each row is where
// the toolkit reports its label's item hovered. Works in the headless
// toolkit and in a real window alike.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace kr::studio::testing {

// The innermost open pop-up (a submenu once one is open); null when none is.
inline ImGuiWindow* open_menu_window() {
  ImGuiContext& g = *GImGui;
  return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

inline int open_menu_depth() { return GImGui->OpenPopupStack.Size; }

// The centres of the rows `labels` of the pop-up `menu`, found by running
// `frame_at(pointer)` (one frame with the pointer there) for points 2 apart
// down the menu's middle, after three frames with the pointer where it is.
// Labels not found are missing from the result.
inline std::map<std::string, ImVec2> find_menu_rows(ImGuiWindow* menu, const std::vector<std::string>& labels,
                                                    const std::function<void(ImVec2)>& frame_at) {
  // A pop-up takes its size over its first frames.
  const ImVec2 resting = GImGui->IO.MousePos;
  for (int i = 0; i < 3; ++i) frame_at(resting);
  std::map<ImGuiID, std::string> ids;
  for (const std::string& label : labels) {
    // A plain row's id is its label's; a submenu row's is made from its
    // hidden label, or inside an id pushed from its label.
    const ImGuiID id = menu->GetID(label.c_str());
    ids[id] = label;
    ids[ImHashStr(label.c_str(), 0, id)] = label;
    ids[ImHashStr("", 0, id)] = label;
    ids[menu->GetID(("##" + label).c_str())] = label;
  }
  const ImVec2 pos = menu->Pos;
  const ImVec2 size = menu->Size;
  std::map<std::string, std::pair<float, float>> spans;
  for (float y = pos.y + 1; y < pos.y + size.y; y += 2) {
    frame_at({pos.x + size.x / 2, y});
    const auto hit = ids.find(GImGui->HoveredId);
    if (hit == ids.end()) continue;
    auto [span, fresh] = spans.try_emplace(hit->second, y, y);
    if (!fresh) span->second.second = y;
  }
  std::map<std::string, ImVec2> rows;
  for (const auto& [label, span] : spans) rows[label] = {pos.x + size.x / 2, (span.first + span.second) / 2};
  return rows;
}

}  // namespace kr::studio::testing

#pragma once
// What the chrome's headless and live tests share: the toolkit id of one of
// the program's icon buttons, to find where it was drawn.

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/icons.hpp"

namespace kr::studio::testing {

// The id of a button drawn by `ui::icon_button` or `ui::tool_button` with
// `kind` and `hover` in `window`.
inline ImGuiID icon_button_id(ImGuiWindow* window, ui::IconKind kind, const char* hover) {
  const int number = static_cast<int>(kind);
  return ImHashStr(hover, 0, ImHashData(&number, sizeof number, window->ID));
}

}  // namespace kr::studio::testing

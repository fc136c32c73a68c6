#include "studio/sidebar/tab_rows.hpp"

#include <imgui.h>

#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

bool& toggle_value(std::string_view label, bool shown) {
  const ImGuiID id = ui::detail::id_of(label);
  bool* slot = ui::find_memory<bool>(id);
  if (slot == nullptr) slot = &ui::store_memory<bool>(id, shown);
  *slot = shown;
  return *slot;
}

}  // namespace kr::studio

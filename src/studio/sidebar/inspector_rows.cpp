#include "studio/sidebar/inspector_rows.hpp"

#include <string>

#include <imgui.h>

#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widget_memory.hpp"

namespace kr::studio {

app::SliderGesture slider_gesture_of(const ui::SliderResult& result) {
  return app::SliderGesture{result.response.id, result.changed, result.changed && !result.response.changed,
                            result.response.focused};
}

double& slider_value(std::string_view label, double shown) {
  const ImGuiID id = ui::detail::id_of(label);
  double* slot = ui::find_memory<double>(id);
  if (slot == nullptr) slot = &ui::store_memory<double>(id, shown);
  *slot = shown;
  return *slot;
}

void copy_credit_button(std::string_view line) {
  const std::string text(line);
  const ui::Response copy = ui::secondary_button("Copy credit");
  if (copy.hovered) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  if (copy.clicked) ImGui::SetClipboardText(text.c_str());
}

bool check_box(std::string_view label, bool& value) {
  const std::string text(label);
  return ImGui::Checkbox(text.c_str(), &value);
}

void section_space(float points) { ImGui::Dummy({0, points}); }

}  // namespace kr::studio

#include "ui/colour_button.hpp"

#include <string>

#include <imgui.h>

namespace kr::ui {

bool hsv_colour_button(std::string_view id, HsvColour& colour) {
  float hsv[3] = {colour.hue, colour.saturation, colour.value};
  const std::string label = "##" + std::string(id);
  const bool changed =
      ImGui::ColorEdit3(label.c_str(), hsv,
                        ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha |
                            ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV |
                            ImGuiColorEditFlags_PickerHueBar);
  colour = {hsv[0], hsv[1], hsv[2]};
  return changed;
}

}  // namespace kr::ui

#include "studio/sidebar/input_strip.hpp"

#include "studio/shell_paint.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr float kGap = 8;
// `ui::text_field`'s height.
constexpr float kFieldHeight = 36;

}  // namespace

InputStrip::InputStrip(float height) : top_left_(ImGui::GetCursorScreenPos()), height_(height) {}

void InputStrip::next(float control_height) {
  if (!first_) ImGui::SameLine(0, kGap);
  first_ = false;
  const float x = ImGui::GetCursorScreenPos().x;
  ImGui::SetCursorScreenPos({x, top_left_.y + (height_ - control_height) * 0.5f});
}

bool InputStrip::field(std::string& text, std::string_view hint) {
  next(kFieldHeight);
  const ui::Response field = ui::text_field(text, hint);
  ImGui::SetCursorScreenPos(top_left_);
  ImGui::Dummy({0, height_});
  return field.lost_focus && enter_pressed();
}

}  // namespace kr::studio

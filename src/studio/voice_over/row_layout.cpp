#include "studio/voice_over/row_layout.hpp"

#include "ui/widget_host.hpp"

namespace kr::studio {

namespace {

// The height of the buttons the labels stand beside.
constexpr float kRowHeight = 32;

template <class Button>
ui::Response disabled_unless(bool enabled, std::string_view hover_text, Button&& button) {
  ImGui::BeginDisabled(!enabled);
  const ui::Response response = button();
  ImGui::EndDisabled();
  // Outside the disabled block, so that the hover text is drawn at full
  // strength and can say why the button does nothing.
  ui::detail::attach_hover_text(response, hover_text);
  return response;
}

}  // namespace

ui::Response enabled_button(bool enabled, std::string_view label, std::string_view hover_text) {
  return disabled_unless(enabled, hover_text, [&] { return ui::secondary_button(label); });
}

ui::Response enabled_primary_button(bool enabled, std::string_view label, std::string_view hover_text) {
  return disabled_unless(enabled, hover_text, [&] { return ui::primary_button(label); });
}

void row_label(std::string_view text, float points, ImU32 colour) {
  const ImVec2 size = ui::text_size(text, points);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::FontAtSize font = ui::font_at_size(points);
  ImGui::GetWindowDrawList()->AddText(font.font, font.size, {at.x, at.y + (kRowHeight - size.y) * 0.5f}, colour,
                                      text.data(), text.data() + text.size());
  ImGui::Dummy({size.x, kRowHeight});
}

}  // namespace kr::studio

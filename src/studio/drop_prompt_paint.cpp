#include "studio/drop_prompt_paint.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "studio/shell_paint.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

std::uint8_t scaled(std::uint8_t channel) {
  return static_cast<std::uint8_t>(std::lround(static_cast<double>(channel) * 0.82));
}

}  // namespace

ui::Rgba8 drop_prompt_fill(ui::Rgba8 background) {
  return {scaled(background.r), scaled(background.g), scaled(background.b), scaled(background.a)};
}

float drop_prompt_wrap_width(float screen_width) { return std::max(screen_width - 64, 80.0f); }

void paint_drop_prompt(app::App& app, app::Frame& frame, const app::DropPrompt& prompt) {
  (void)app;
  (void)frame;
  const ui::Palette palette = ui::current_palette();
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  const ImVec2 min = screen->Pos;
  const ImVec2 max{min.x + screen->Size.x, min.y + screen->Size.y};
  ImDrawList* painter = ImGui::GetForegroundDrawList();
  painter->AddRectFilled(min, max, ui::to_imgui_u32(drop_prompt_fill(palette[ui::kWindowBackground])));
  painter->AddRect({min.x + 10, min.y + 10}, {max.x - 10, max.y - 10}, ui::to_imgui_u32(palette[ui::kAccent]), 10, 0,
                   2);
  paint_text_centred(painter, prompt.message, prompt.size, ui::to_imgui_u32(palette[ui::kText]), screen->GetCenter(),
                     drop_prompt_wrap_width(screen->Size.x));
}

}  // namespace kr::studio

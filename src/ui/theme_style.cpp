#include "ui/theme_style.hpp"

#include <algorithm>
#include <cmath>

namespace kr::ui {
namespace {

Rgba8 with_alpha(Rgba8 colour, std::uint8_t alpha) {
  colour.a = alpha;
  return colour;
}

Shadow black_shadow(float offset_y, float blur, std::uint8_t alpha) {
  return Shadow{offset_y, blur, 0.0f, Rgba8{0, 0, 0, alpha}};
}

}  // namespace

Shadow window_shadow(const Palette& palette) { return black_shadow(8.0f, 32.0f, palette.dark ? 120 : 50); }

Shadow menu_shadow(const Palette& palette) { return black_shadow(4.0f, 14.0f, palette.dark ? 90 : 40); }

ImU32 to_imgui_u32(Rgba8 colour) { return IM_COL32(colour.r, colour.g, colour.b, colour.a); }

ImVec4 to_imgui_vec4(Rgba8 colour) {
  return ImVec4(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
}

ImGuiStyle theme_style(const Palette& p) {
  ImGuiStyle style;
  if (p.dark) ImGui::StyleColorsDark(&style);
  else ImGui::StyleColorsLight(&style);

  style.WindowRounding = kWindowRounding;
  style.ChildRounding = kWidgetRounding;
  style.PopupRounding = kMenuRounding;
  style.FrameRounding = kWidgetRounding;
  style.GrabRounding = kWidgetRounding;
  style.TabRounding = kWidgetRounding;
  style.ScrollbarRounding = kWidgetRounding;
  style.WindowBorderSize = 0.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameBorderSize = 0.0f;
  style.WindowPadding = ImVec2(12.0f, 12.0f);

  ImVec4* c = style.Colors;
  const auto set = [&](ImGuiCol slot, Rgba8 colour) { c[slot] = to_imgui_vec4(colour); };
  const Rgba8 clear{0, 0, 0, 0};
  set(ImGuiCol_Text, p[kText]);
  set(ImGuiCol_TextDisabled, p[kFaintText]);
  set(ImGuiCol_WindowBg, p[kWindowBackground]);
  set(ImGuiCol_ChildBg, clear);
  set(ImGuiCol_PopupBg, p[kSurface1]);
  set(ImGuiCol_Border, p[kSurface3]);
  set(ImGuiCol_BorderShadow, clear);
  set(ImGuiCol_FrameBg, p[kSurface2]);
  set(ImGuiCol_FrameBgHovered, p[kSurface3]);
  set(ImGuiCol_FrameBgActive, p[kSurface4]);
  set(ImGuiCol_TitleBg, p[kSurface1]);
  set(ImGuiCol_TitleBgActive, p[kSurface2]);
  set(ImGuiCol_TitleBgCollapsed, p[kSurface1]);
  set(ImGuiCol_MenuBarBg, p[kSurface1]);
  set(ImGuiCol_CheckMark, p[kAccent]);
  set(ImGuiCol_SliderGrab, p[kAccent]);
  set(ImGuiCol_SliderGrabActive, p[kAccentLight]);
  set(ImGuiCol_Button, p[kSurface2]);
  set(ImGuiCol_ButtonHovered, p[kSurface3]);
  set(ImGuiCol_ButtonActive, p[kSurface4]);
  set(ImGuiCol_Header, p[kSurface2]);
  set(ImGuiCol_HeaderHovered, p[kSurface3]);
  set(ImGuiCol_HeaderActive, p[kSurface4]);
  set(ImGuiCol_Separator, p[kSurface3]);
  set(ImGuiCol_SeparatorHovered, p[kAccent]);
  set(ImGuiCol_SeparatorActive, p[kAccentLight]);
  set(ImGuiCol_ResizeGrip, p[kSurface3]);
  set(ImGuiCol_ResizeGripHovered, p[kAccent]);
  set(ImGuiCol_ResizeGripActive, p[kAccentLight]);
  set(ImGuiCol_Tab, p[kSurface2]);
  set(ImGuiCol_TabHovered, p[kSurface3]);
  set(ImGuiCol_TabActive, p[kSurface4]);
  set(ImGuiCol_TabUnfocused, p[kSurface1]);
  set(ImGuiCol_TabUnfocusedActive, p[kSurface2]);
  set(ImGuiCol_PlotLines, p[kMutedText]);
  set(ImGuiCol_PlotLinesHovered, p[kAccent]);
  set(ImGuiCol_PlotHistogram, p[kAccent]);
  set(ImGuiCol_PlotHistogramHovered, p[kAccentLight]);
  set(ImGuiCol_TableHeaderBg, p[kSurface2]);
  set(ImGuiCol_TableBorderStrong, p[kSurface3]);
  set(ImGuiCol_TableBorderLight, p[kSurface4]);
  set(ImGuiCol_TableRowBg, clear);
  set(ImGuiCol_TableRowBgAlt, with_alpha(p[kSurface1], 128));
  set(ImGuiCol_TextSelectedBg, with_alpha(p[kAccent], 90));
  set(ImGuiCol_DragDropTarget, p[kSecondAccent]);
  set(ImGuiCol_NavHighlight, p[kAccent]);
  set(ImGuiCol_NavWindowingHighlight, p[kAccentLight]);
  set(ImGuiCol_NavWindowingDimBg, p[kTranslucent1]);
  set(ImGuiCol_ModalWindowDimBg, p[kTranslucent1]);
  apply_style_metrics(style);
  return style;
}

void apply_style_metrics(ImGuiStyle& style) {
  style.ItemSpacing = ImVec2(8.0f, 8.0f);
  style.FramePadding = ImVec2(12.0f, 6.0f);
  style.ScrollbarSize = 6.0f;
  style.GrabMinSize = 24.0f;
  const ImVec4 text = style.Colors[ImGuiCol_Text];
  const auto handle = [&](float opacity) { return ImVec4(text.x, text.y, text.z, opacity); };
  style.Colors[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  style.Colors[ImGuiCol_ScrollbarGrab] = handle(0.15f);
  style.Colors[ImGuiCol_ScrollbarGrabHovered] = handle(0.5f);
  style.Colors[ImGuiCol_ScrollbarGrabActive] = handle(0.35f);
}

void paint_shadow(ImDrawList* draw_list, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow) {
  if (!draw_list || shadow.colour.a == 0) return;
  // Rings of growing size and falling alpha stand in for a Gaussian blur;
  // their alphas add up to the shadow's alpha at the rectangle's edge.
  const int rings = std::clamp(static_cast<int>(std::ceil(shadow.blur / 2.0f)), 1, 16);
  const float step = shadow.blur / 2.0f / static_cast<float>(rings);
  const float per_ring = shadow.colour.a / static_cast<float>(rings);
  for (int i = rings; i >= 1; --i) {
    const float grow = shadow.spread + step * static_cast<float>(i);
    const float weight = per_ring * (1.0f - (static_cast<float>(i) - 1.0f) / static_cast<float>(rings));
    const ImU32 colour = IM_COL32(shadow.colour.r, shadow.colour.g, shadow.colour.b,
                                  static_cast<int>(std::lround(std::clamp(weight, 0.0f, 255.0f))));
    draw_list->AddRectFilled(ImVec2(min.x - grow, min.y - grow + shadow.offset_y),
                             ImVec2(max.x + grow, max.y + grow + shadow.offset_y), colour, rounding + grow);
  }
}

}  // namespace kr::ui

#include "ui/picker_widgets.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {

namespace {

using detail::id_of;
using detail::sense_rect;

constexpr float kCornerRadius = 2;

ImU32 colour(std::size_t entry) { return to_imgui_u32(palette_colour(entry)); }

ImU32 overlay_fill(bool dark, std::uint8_t alpha) {
  return dark ? IM_COL32(255, 255, 255, alpha) : IM_COL32(0, 0, 0, alpha);
}

void pointer_cursor_when(bool hovered) {
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

// `points` of space below the cursor, on top of the spacing the item before
// already left (the toolkit's Dummy would add the spacing once more).
void add_space(float points) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorPos.y += points;
  window->DC.CursorMaxPos.y =
      std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y);
}

// A one-line label `indent` points into the row at `points` in `colour`.
void indented_label(float indent, float points, ImU32 text_colour, std::string_view text, bool bold = false) {
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
  const ScopedFontSize size(points, bold);
  ImGui::PushStyleColor(ImGuiCol_Text, text_colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

// `text` at `points` with its one line centred on `centre`.
void text_centred_on(ImDrawList* list, ImVec2 centre, float points, ImU32 text_colour, std::string_view text) {
  const FontAtSize font = font_at_size(points);
  const float width = text_width(text, points);
  list->AddText(font.font, font.size, {centre.x - width * 0.5f, centre.y - font.size * 0.5f}, text_colour,
                text.data(), text.data() + text.size());
}

ImVec2 centre_of(const Response& r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

}  // namespace

ImU32 overlay_fill(std::uint8_t alpha) { return overlay_fill(current_palette().dark, alpha); }

Response source_kind_tile(IconKind icon, std::string_view label, bool selected) {
  const Response r = sense_rect(id_of(label), {66, 46});
  pointer_cursor_when(r.hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (selected || r.hovered) {
    list->AddRectFilled(r.min, r.max, overlay_fill(selected ? kSelectedFillAlpha : kHoveredFillAlpha), kCornerRadius);
  }
  const float cx = centre_of(r).x;
  ImVec2 icon_min;
  ImVec2 icon_max;
  icon_square({cx, r.min.y + 16}, 22, icon_min, icon_max);
  paint_icon(list, icon_min, icon_max, icon, colour(kStrongText));
  text_centred_on(list, {cx, r.max.y - 9}, 11, colour(kMutedText), label);
  return r;
}

void toolbar_divider() {
  ImGui::Dummy({1, 40});
  ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                            overlay_fill(kDividerAlpha));
}

ImVec2 home_action_card_size(std::string_view title) { return {text_width(title, 13) + 44, 28}; }

Response home_action_card(IconKind icon, std::string_view title, std::string_view hover_text) {
  const Response r = sense_rect(id_of(title), home_action_card_size(title));
  pointer_cursor_when(r.hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (r.hovered) list->AddRectFilled(r.min, r.max, colour(kInvertedFill), kCornerRadius);
  const ImU32 ink = colour(r.hovered ? kInvertedText : kStrongText);
  const float cy = centre_of(r).y;
  ImVec2 icon_min;
  ImVec2 icon_max;
  icon_square({r.min.x + 17, cy}, 14, icon_min, icon_max);
  paint_icon(list, icon_min, icon_max, icon, ink);
  const FontAtSize font = font_at_size(13);
  list->AddText(font.font, font.size, {r.min.x + 32, cy - font.size * 0.5f}, ink, title.data(),
                title.data() + title.size());
  detail::attach_hover_text(r, hover_text);
  return r;
}

void menu_section_header(std::string_view title, bool first) {
  if (!first) menu_separator();
  add_space(2);
  indented_label(10, 11, colour(kFaintText), title, true);
  add_space(2);
}

void menu_status_line(std::string_view text) { indented_label(30, 12, colour(kMutedText), text); }

void menu_separator() {
  add_space(3);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({0, 1});
  ImGui::GetWindowDrawList()->AddRectFilled({at.x + 6, at.y}, {at.x + width - 6, at.y + 1},
                                            overlay_fill(kDividerAlpha));
  add_space(3);
}

MenuColours menu_colours() {
  const Palette palette = current_palette();
  return {to_imgui_u32(palette[kAccentLight]), to_imgui_u32(palette[kStrongText])};
}

namespace {
constexpr int kMenuStyleVars = 4;
constexpr int kMenuStyleColours = 9;
}  // namespace

MenuStyle::MenuStyle(const MenuColours& colours) {
  const bool dark = current_palette().dark;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 2});
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {10, 6});
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, kCornerRadius);
  ImGui::PushStyleColor(ImGuiCol_Text, colours.strong_text);
  ImGui::PushStyleColor(ImGuiCol_Header, overlay_fill(dark, 22));
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, overlay_fill(dark, 22));
  for (const ImGuiCol hovered : {ImGuiCol_HeaderHovered, ImGuiCol_ButtonHovered, ImGuiCol_FrameBgHovered}) {
    ImGui::PushStyleColor(hovered, overlay_fill(dark, 36));
  }
  for (const ImGuiCol pressed : {ImGuiCol_HeaderActive, ImGuiCol_ButtonActive, ImGuiCol_FrameBgActive}) {
    ImGui::PushStyleColor(pressed, overlay_fill(dark, 48));
  }
  push_menu_selection_look({overlay_fill(dark, 22), colours.accent_light});
}

MenuStyle::~MenuStyle() {
  pop_menu_selection_look();
  ImGui::PopStyleColor(kMenuStyleColours);
  ImGui::PopStyleVar(kMenuStyleVars);
}

MenuStyle apply_menu_style(const MenuColours& colours) { return MenuStyle(colours); }

void reserve_content_width(float points) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float left = window->Pos.x + window->DC.Indent.x + window->DC.ColumnsOffset.x;
  window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, left + points);
}

bool countdown_selector(std::uint64_t& countdown_ms) {
  const Palette palette = current_palette();
  const ImU32 strong_text = to_imgui_u32(palette[kStrongText]);
  const ImU32 accent_light = to_imgui_u32(palette[kAccentLight]);
  ImDrawList* list = ImGui::GetWindowDrawList();
  bool clicked = false;
  ImGui::PushID("countdown");
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 6);
  for (std::size_t i = 0; i < kCountdownChoices.size(); ++i) {
    const CountdownChoice& choice = kCountdownChoices[i];
    if (i > 0) ImGui::SameLine(0, 4);
    const Response r = sense_rect(id_of(choice.label), {text_width(choice.label, 13) + 20, 24});
    pointer_cursor_when(r.hovered);
    if (r.clicked) {
      countdown_ms = choice.milliseconds;
      clicked = true;
    }
    const bool current = countdown_ms == choice.milliseconds;
    if (current || r.hovered) {
      list->AddRectFilled(r.min, r.max,
                          overlay_fill(palette.dark, current ? kSelectedFillAlpha : kHoveredFillAlpha), kCornerRadius);
    }
    if (current) {
      list->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f}, accent_light, kCornerRadius, 0,
                    1);
    }
    text_centred_on(list, centre_of(r), 13, strong_text, choice.label);
  }
  ImGui::PopID();
  return clicked;
}

RightToLeftRow::RightToLeftRow(ImVec2 min, ImVec2 max)
    : right_(max.x), top_(min.y), height_(max.y - min.y), bottom_(max.y) {}

void RightToLeftRow::place(ImVec2 size) {
  const float top = top_ + (height_ - size.y) * 0.5f;
  ImGui::SetCursorScreenPos({right_ - size.x, top});
  right_ -= size.x + ImGui::GetStyle().ItemSpacing.x;
  bottom_ = std::max(bottom_, top + size.y);
}

void recent_projects_header(const std::function<void(RightToLeftRow&)>& actions) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float height = ImGui::GetFrameHeight();
  const FontAtSize font = font_at_size(kSmallTextPoints);
  constexpr std::string_view kTitle = "RECENT PROJECTS";
  ImGui::GetWindowDrawList()->AddText(font.font, font.size, {min.x, min.y + (height - font.size) * 0.5f},
                                      colour(kMutedText), kTitle.data(), kTitle.data() + kTitle.size());
  RightToLeftRow row(min, {min.x + width, min.y + height});
  if (actions) actions(row);
  // The row as one item, so that what follows goes below it.
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy({width, row.bottom() - min.y});
}

void recent_projects_strip(const std::function<void()>& cards) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::BeginGroup();
  if (cards) cards();
  ImGui::EndGroup();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy({std::max(width, max.x - min.x), std::max(ImGui::GetFrameHeight(), max.y - min.y)});
}

}  // namespace kr::ui

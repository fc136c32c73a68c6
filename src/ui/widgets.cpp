#include "ui/widgets.hpp"

#include <algorithm>
#include <string>

#include <imgui_internal.h>

#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"

namespace kr::ui {
namespace detail {

bool layout_enabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0; }

ImGuiID id_of(std::string_view text) {
  return ImGui::GetCurrentWindow()->GetID(text.data(), text.data() + text.size());
}

Response sense_rect(ImGuiID id, ImVec2 size) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect rect(window->DC.CursorPos,
                    {window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y});
  ImGui::ItemSize(size);
  Response response;
  response.id = id;
  response.min = rect.Min;
  response.max = rect.Max;
  if (!ImGui::ItemAdd(rect, id)) return response;
  bool held = false;
  response.clicked = ImGui::ButtonBehavior(rect, id, &response.hovered, &held);
  return response;
}

Response last_item_response() {
  Response r;
  r.id = ImGui::GetItemID();
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  r.hovered = ImGui::IsItemHovered();
  r.focused = ImGui::IsItemActive();
  r.lost_focus = ImGui::IsItemDeactivated();
  r.activated = ImGui::IsItemActivated();
  return r;
}

void attach_hover_text(const Response& response, std::string_view text) {
  if (!response.hovered || text.empty()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

void attach_hover_text_left(const Response& response, std::string_view text) {
  if (!response.hovered || text.empty()) return;
  if (!ImGui::IsMousePosValid() || !ImGui::IsMouseHoveringRect(response.min, response.max, false)) return;
  ImGui::SetNextWindowPos({response.min.x - 8, (response.min.y + response.max.y) / 2}, ImGuiCond_Always, {1, 0.5f});
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

void field_frame(float height, const std::function<void()>& row) {
  const WidgetColours c = widget_colours();
  // The frame goes on a channel behind the row, drawn once the row is laid out.
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorScreenPos({start.x + 10, start.y});
  ImGui::BeginGroup();
  ImGui::PushItemWidth(width - 16);
  {
    // Lay the row out in a region 16 points narrower than the frame.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float kept = window->WorkRect.Max.x;
    const float kept_content = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x = start.x + width - 6;
    window->ContentRegionRect.Max.x = start.x + width - 6;
    row();
    window->WorkRect.Max.x = kept;
    window->ContentRegionRect.Max.x = kept_content;
  }
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  list->ChannelsSetCurrent(0);
  const ImVec2 frame_max{start.x + width, start.y + height};
  list->AddRectFilled(start, frame_max, c.window_background, 4);
  list->AddRect(start, frame_max, c.surface4, 4, 0, 1);
  list->ChannelsMerge();
  ImGui::SetCursorScreenPos({start.x, start.y + height});
  ImGui::Dummy({width, 0});
}

}  // namespace detail

namespace {

using detail::attach_hover_text;
using detail::id_of;
using detail::sense_rect;

ImVec2 centre_of(const Response& r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

void draw_icon_centred(ImDrawList* list, ImVec2 centre, float size, IconKind kind, ImU32 colour) {
  ImVec2 min;
  ImVec2 max;
  icon_square(centre, size, min, max);
  paint_icon(list, min, max, kind, colour);
}

// Draws `text` at `points` with its left edge at x, centred on centre_y.
void draw_text_left(ImDrawList* list, std::string_view text, float points, float x, float centre_y,
                    ImU32 colour) {
  const FontAtSize font = font_at_size(points);
  list->AddText(font.font, font.size, {x, centre_y - font.size * 0.5f}, colour, text.data(),
                text.data() + text.size());
}

void pointer_cursor_when(bool hovered) {
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

// The toolkit's button with the given fills, a minimum height of 32, a
// 14-point label and corner radius 4; a button sized by its label is at least
// the least width of an interactive control.
Response framed_button(std::string_view label, ImU32 fill, ImU32 hovered_fill, ImU32 text,
                       float border, ImU32 border_colour, ImVec2 button_size = {0, 32}) {
  const ScopedFontSize size(14);
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered_fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  ImGui::PushStyleColor(ImGuiCol_Text, text);
  ImGui::PushStyleColor(ImGuiCol_Border, border_colour);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, border);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {14, (32 - 14) * 0.5f});
  const std::string id(label);
  const float fitted = ImGui::CalcTextSize(id.c_str(), nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
  const float width = button_size.x != 0 ? button_size.x : std::max(fitted, kMinInteractiveWidth);
  const bool clicked = ImGui::ButtonEx(id.c_str(), {width, button_size.y > 0 ? button_size.y : 32});
  Response response = detail::last_item_response();
  response.clicked = clicked;
  response.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(5);
  return response;
}

ImU32 lighter(ImU32 colour) {
  ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
  c.x += (1 - c.x) * 0.12f;
  c.y += (1 - c.y) * 0.12f;
  c.z += (1 - c.z) * 0.12f;
  return ImGui::ColorConvertFloat4ToU32(c);
}

}  // namespace

Response primary_button(std::string_view label) { return primary_button(label, {0, 32}); }

Response primary_button(std::string_view label, ImVec2 size) {
  const WidgetColours c = widget_colours();
  const bool enabled = detail::layout_enabled();
  const ImU32 fill = enabled ? c.accent : c.surface3;
  return framed_button(label, fill, enabled ? c.accent_lighter : fill, kWhite, 0, 0, size);
}

Response secondary_button(std::string_view label) { return secondary_button(label, {0, 32}); }

Response secondary_button(std::string_view label, ImVec2 size) {
  const WidgetColours c = widget_colours();
  const bool enabled = detail::layout_enabled();
  Response response = framed_button(label, c.surface3, enabled ? lighter(c.surface3) : c.surface3,
                                    c.text, 1, enabled ? c.faint_text : c.surface4, size);
  pointer_cursor_when(response.hovered && enabled);
  return response;
}

Response pill_button(std::string_view label) {
  const WidgetColours c = widget_colours();
  const Response r = sense_rect(id_of(label), {text_width(label, 12) + 32, 22});
  pointer_cursor_when(r.hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(r.min, r.max, r.hovered ? c.accent_lighter : c.accent, 4);
  const float cy = centre_of(r).y;
  paint_icon(list, {r.min.x + 8, cy - 5.5f}, {r.min.x + 19, cy + 5.5f}, IconKind::Sparkle, kWhite);
  draw_text_left(list, label, 12, r.min.x + 24, cy, kWhite);
  return r;
}

Response icon_button(IconKind kind, float size, std::string_view hover_text, ImU32 colour) {
  const WidgetColours c = widget_colours();
  ImGui::PushID(static_cast<int>(kind));
  const Response r = sense_rect(id_of(hover_text), {size + 12, size + 8});
  ImGui::PopID();
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    list->AddRectFilled(r.min, r.max, c.surface2, 7);
  }
  draw_icon_centred(list, centre_of(r), size, kind, r.hovered ? colour : c.muted_text);
  attach_hover_text(r, hover_text);
  return r;
}

Response icon_label_button(IconKind kind, std::string_view label, bool chevron) {
  return icon_label_button(kind, label, {}, chevron);
}

Response icon_label_button(IconKind kind, std::string_view label, std::string_view description, bool chevron) {
  const WidgetColours c = widget_colours();
  const bool described = !description.empty();
  const float text = described ? std::max(text_width(label, 14), text_width(description, 12)) : text_width(label, 14);
  const Response r = sense_rect(id_of(label), {text + 46 + (chevron ? 18 : 0), described ? 46.0f : 32.0f});
  pointer_cursor_when(r.hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (r.hovered) list->AddRectFilled(r.min, r.max, c.surface2, 8);
  const float cy = centre_of(r).y;
  draw_icon_centred(list, {r.min.x + 19, cy}, 15, kind, c.text);
  draw_text_left(list, label, 14, r.min.x + 34, described ? r.min.y + 15 : cy, c.text);
  if (described) draw_text_left(list, description, 12, r.min.x + 34, r.min.y + 32, c.muted_text);
  if (chevron) draw_icon_centred(list, {r.max.x - 14, cy}, 10, IconKind::ChevronDown, c.muted_text);
  return r;
}

Response icon_menu_entry(IconKind kind, std::string_view hover_text) {
  const WidgetColours c = widget_colours();
  ImGui::PushID(static_cast<int>(kind));
  const Response r = sense_rect(id_of(hover_text), {32, 32});
  ImGui::PopID();
  pointer_cursor_when(r.hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (r.hovered) list->AddRectFilled(r.min, r.max, c.surface2, 8);
  draw_icon_centred(list, centre_of(r), 15, kind, c.text);
  attach_hover_text(r, hover_text);
  return r;
}

Response tool_button(IconKind kind, bool active, std::string_view hover_text, HoverPlace place) {
  const WidgetColours c = widget_colours();
  ImGui::PushID(static_cast<int>(kind));
  const Response r = sense_rect(id_of(hover_text), {40, 40});
  ImGui::PopID();
  pointer_cursor_when(r.hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (active) {
    list->AddRectFilled(r.min, r.max, c.surface3, 9);
  } else if (r.hovered) {
    list->AddRectFilled(r.min, r.max, c.surface2, 9);
  }
  const ImU32 icon = active ? c.accent_lighter : r.hovered ? c.text : c.muted_text;
  draw_icon_centred(list, centre_of(r), 18, kind, icon);
  if (active) list->AddCircleFilled({r.max.x - 6, r.min.y + 7}, 2.5f, c.accent_lighter);
  if (place == HoverPlace::LeftOfControl) {
    detail::attach_hover_text_left(r, hover_text);
  } else {
    attach_hover_text(r, hover_text);
  }
  return r;
}

namespace {
struct CopiedAt {
  double seconds = 0;
};
}  // namespace

Response copy_button(std::string_view text, std::string_view hover_text) {
  const WidgetColours c = widget_colours();
  ImGui::PushID("copy-button");
  const ImGuiID id = id_of(text);
  ImGui::PushID(static_cast<int>(id));
  const double now = ImGui::GetTime();
  const CopiedAt* copied = find_memory<CopiedAt>(id);
  Response r;
  if (copied != nullptr && now < copied->seconds + kCopyConfirmationSeconds) {
    r = sense_rect(id_of("copied"), {25, 21});
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (r.hovered) list->AddRectFilled(r.min, r.max, c.surface2, 7);
    draw_icon_centred(list, centre_of(r), 13, IconKind::Check, c.accent);
    attach_hover_text(r, "Copied");
    request_repaint_after(0.25);
  } else {
    r = icon_button(IconKind::Copy, 13, hover_text, c.text);
  }
  ImGui::PopID();
  ImGui::PopID();
  if (r.clicked) {
    const std::string copy(text);
    ImGui::SetClipboardText(copy.c_str());
    store_memory(id, CopiedAt{now});
  }
  return r;
}

}  // namespace kr::ui

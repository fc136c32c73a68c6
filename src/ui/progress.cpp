#include "ui/progress.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

constexpr float kTurn = 2.0f * IM_PI;
constexpr int kSegmentsPerTurn = 48;

}  // namespace

Response progress_bar_row(float fraction, ImU32 fill, float width) {
  const WidgetColours c = widget_colours();
  if (!(width > 0)) width = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, 6});
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(at, {at.x + width, at.y + 6}, c.surface3, 2);
  const float filled = width * std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
  if (filled > 0) list->AddRectFilled(at, {at.x + filled, at.y + 6}, fill, 2);
  Response r;
  r.min = at;
  r.max = {at.x + width, at.y + 6};
  return r;
}

void busy_spinner(ImDrawList* painter, ImVec2 centre, float radius, ImU32 colour, float thickness) {
  const float start = static_cast<float>(std::fmod(ImGui::GetTime(), 1.0)) * kTurn;
  painter->PathArcTo(centre, radius, start, start + 0.75f * kTurn, 24);
  painter->PathStroke(colour, 0, thickness);
  request_repaint_after(0);
}

ProgressRingShape progress_ring_shape(ImVec2 min, ImVec2 max, std::optional<float> fraction, double time_seconds) {
  ProgressRingShape shape;
  shape.centre = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
  shape.radius = std::clamp(0.18f * std::min(max.x - min.x, max.y - min.y), 10.0f, 22.0f);
  const float start = fraction ? -0.5f * IM_PI : static_cast<float>(5.0 * time_seconds);
  const float sweep = fraction ? std::max(*fraction, 0.02f) * kTurn : 0.25f * kTurn;
  const int segments = std::max(2, static_cast<int>(std::ceil(sweep / kTurn * kSegmentsPerTurn - 1e-4f)));
  shape.arc.reserve(static_cast<std::size_t>(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    const float angle = start + static_cast<float>(i) * sweep / static_cast<float>(segments);
    shape.arc.push_back({shape.centre.x + shape.radius * std::cos(angle), shape.centre.y + shape.radius * std::sin(angle)});
  }
  if (fraction) {
    shape.label = fmt::format("{:.0f}%", static_cast<double>(*fraction) * 100.0);
    shape.label_centre = {shape.centre.x, shape.centre.y + shape.radius + 12};
  }
  return shape;
}

ImU32 scaled_colour(ImU32 colour, float factor) {
  const float alpha = static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF) * factor;
  const auto scaled = static_cast<ImU32>(std::clamp(std::lround(alpha), 0L, 255L));
  return (colour & ~IM_COL32_A_MASK) | (scaled << IM_COL32_A_SHIFT);
}

void paint_progress_ring(ImDrawList* painter, ImVec2 min, ImVec2 max, std::optional<float> fraction) {
  const WidgetColours c = widget_colours();
  const ProgressRingShape shape = progress_ring_shape(min, max, fraction, ImGui::GetTime());
  painter->AddRectFilled(min, max, scaled_colour(c.window_background, 0.6f), 9);
  painter->AddCircle(shape.centre, shape.radius, scaled_colour(c.faint_text, 0.6f), kSegmentsPerTurn, 3);
  painter->AddPolyline(shape.arc.data(), static_cast<int>(shape.arc.size()), c.accent, ImDrawFlags_None, 3);
  if (shape.label) {
    const FontAtSize font = font_at_size(11);
    const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, shape.label->c_str());
    painter->AddText(font.font, font.size,
                     {shape.label_centre.x - size.x * 0.5f, shape.label_centre.y - size.y * 0.5f}, c.text,
                     shape.label->c_str());
  }
  request_repaint_after(0);
}

}  // namespace kr::ui

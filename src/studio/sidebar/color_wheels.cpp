#include "studio/sidebar/color_wheels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/editor/edit_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

namespace {

constexpr int kRimSteps = 48;
constexpr float kNumberHeight = 18;

// One wheel's four numbers as this frame has them.
struct WheelValues {
  project::ColorWheel values;
  bool changed = false;
  app::SliderGesture gesture;
};

// Linear light to an 8-bit sRGB level.
int srgb_level(double linear) {
  const double v = std::clamp(linear, 0.0, 1.0);
  const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return static_cast<int>(std::lround(encoded * 255.0));
}

// The rim colour at `hue` (0..1): saturation 0.65 and `value`, worked out in
// linear light.
ImU32 rim_colour(double hue, double value) {
  const double h = std::fmod(hue, 1.0) * 6.0;
  const double s = 0.65;
  const double c = value * s;
  const double x = c * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
  const double m = value - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  return IM_COL32(srgb_level(r + m), srgb_level(g + m), srgb_level(b + m), 255);
}

void paint_disc(ImDrawList* painter, ImVec2 centre, float radius, const ui::WidgetColours& c, bool dark) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const double value = dark ? 0.85 : 0.95;
  painter->PrimReserve(kRimSteps * 3, kRimSteps * 3);
  const auto rim = [&](int k) {
    const double a = (static_cast<double>(k) / kRimSteps * 360.0 - 90.0) * std::numbers::pi / 180.0;
    return ImVec2(centre.x + radius * static_cast<float>(std::cos(a)),
                  centre.y + radius * static_cast<float>(std::sin(a)));
  };
  for (int k = 0; k < kRimSteps; ++k) {
    const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
    painter->PrimWriteVtx(centre, uv, c.surface3);
    painter->PrimWriteVtx(rim(k), uv, rim_colour(static_cast<double>(k) / kRimSteps, value));
    painter->PrimWriteVtx(rim(k + 1), uv, rim_colour(static_cast<double>(k + 1) / kRimSteps, value));
    painter->PrimWriteIdx(base);
    painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
    painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
  }
  painter->AddCircle(centre, radius, c.surface1, 0, 1.0f);
  painter->AddLine({centre.x - 4, centre.y}, {centre.x + 4, centre.y}, c.faint_text, 1.0f);
  painter->AddLine({centre.x, centre.y - 4}, {centre.x, centre.y + 4}, c.faint_text, 1.0f);
}

// The disc: reads and may change the shift in `w`.
void wheel_disc(WheelValues& w, float diameter, const ui::WidgetColours& c, bool dark) {
  ImGui::InvisibleButton("wheel", {diameter, diameter});
  const ImVec2 min = ImGui::GetItemRectMin();
  // On a whole point, so that a pointer can rest exactly on the centre.
  const ImVec2 centre{std::round(min.x + diameter * 0.5f), std::round(min.y + diameter * 0.5f)};
  const float radius = diameter * 0.5f - 1.0f;
  const bool active = ImGui::IsItemActive();
  w.gesture.key = ImGui::GetItemID();
  w.gesture.active = active;
  auto& v = w.values;
  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    if (v[0] != 0 || v[1] != 0 || v[2] != 0) {
      v[0] = v[1] = v[2] = 0;
      w.changed = true;
      w.gesture.reset = true;
    }
  } else if (active && (ImGui::IsItemActivated() || ImGui::IsMouseDragging(ImGuiMouseButton_Left)) &&
             ImGui::IsMousePosValid() && radius > 0) {
    const ImVec2 p = ImGui::GetIO().MousePos;
    const auto shift = app::wheel_shift((p.x - centre.x) / radius, (p.y - centre.y) / radius);
    if (shift[0] != v[0] || shift[1] != v[1] || shift[2] != v[2]) {
      v[0] = shift[0], v[1] = shift[1], v[2] = shift[2];
      w.changed = true;
    }
  }
  ImDrawList* painter = ImGui::GetWindowDrawList();
  paint_disc(painter, centre, radius, c, dark);
  const auto puck = app::puck_offset(v[0], v[1], v[2]);
  const ImVec2 at{centre.x + radius * static_cast<float>(puck[0]), centre.y + radius * static_cast<float>(puck[1])};
  painter->AddCircleFilled(at, 4.5f, c.window_background);
  painter->AddCircle(at, 4.5f, c.text, 0, 1.5f);
}

void draw_number(const ImRect& box, double m, bool hovered, ImGuiID id, const ui::WidgetColours& c) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const bool lit = hovered || ImGui::GetActiveID() == id;
  painter->AddRectFilled(box.Min, box.Max, lit ? c.surface4 : c.surface3, 2);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", m);
  const ui::FontAtSize font = ui::font_at_size(12);
  const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, text);
  painter->AddText(font.font, font.size, {box.GetCenter().x - size.x * 0.5f, box.GetCenter().y - size.y * 0.5f},
                   c.text, text);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
}

// The master: a number dragged by `spec.step` per point, typed into after a
// Ctrl+click, back to the neutral value on a double-click (the toolkit's own
// drag field would open its text entry on a double-click instead).
void master_number(WheelValues& w, const app::ColorWheelSpec& spec, float width, const ui::WidgetColours& c) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = ImGui::GetID("master");
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImRect box(at, {at.x + width, at.y + kNumberHeight});
  ImGui::ItemSize(box);
  if (!ImGui::ItemAdd(box, id)) return;
  double& m = w.values[3];
  w.gesture.key = id;
  double min = spec.min;
  double max = spec.max;
  if (ImGui::TempInputIsActive(id)) {
    w.changed = ImGui::TempInputScalar(box, id, "##master", ImGuiDataType_Double, &m, "%.2f", &min, &max);
    w.gesture.active = true;
    return;
  }
  const bool hovered = ImGui::ItemHoverable(box, id);
  const ImGuiIO& io = ImGui::GetIO();
  const bool pressed = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    if (std::abs(m - spec.neutral) > 1e-12) {
      m = spec.neutral;
      w.changed = true;
      w.gesture.reset = true;
    }
  } else if (pressed) {
    ImGui::SetActiveID(id, window);
    ImGui::SetFocusID(id, window);
    ImGui::FocusWindow(window);
    if (io.KeyCtrl) {
      w.changed = ImGui::TempInputScalar(box, id, "##master", ImGuiDataType_Double, &m, "%.2f", &min, &max);
      w.gesture.active = true;
      return;
    }
  }
  // As the toolkit's drag fields do: the press itself moves nothing, and a
  // drag counts from half the drag threshold on.
  if (ImGui::GetActiveID() == id) {
    if (!io.MouseDown[ImGuiMouseButton_Left]) {
      ImGui::ClearActiveID();
    } else {
      w.gesture.active = true;
      if (!pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, io.MouseDragThreshold * 0.5f)) {
        const double dragged = std::clamp(m + static_cast<double>(io.MouseDelta.x) * spec.step, spec.min, spec.max);
        if (dragged != m) {
          m = dragged;
          w.changed = true;
        }
      }
    }
  }
  draw_number(box, m, hovered, id, c);
}

// Writes one control's change of wheel `spec` by the sidebar's slider rules.
void apply(app::EditorState& editor, const app::ColorWheelSpec& spec, const WheelValues& w) {
  app::SliderGesture gesture = w.gesture;
  gesture.changed = w.changed;
  app::apply_slider_gesture(editor, gesture, app::LiveAudio::Skip, [&] {
    app::edit_grade(editor.session.package.project.config.camera,
                    [&](project::ColorGrade& grade) { grade.*spec.wheel = w.values; });
  });
}

void wheel_column(app::EditorState& editor, const app::ColorWheelSpec& spec, const project::ColorGrade& grade,
                  float column, float height, float diameter, const ui::WidgetColours& c, bool dark) {
  ImGui::PushID(spec.label.data(), spec.label.data() + spec.label.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + column, at.y + height}, c.surface2, 2);
  ImGui::BeginGroup();
  const float inner = column - 8;
  const ui::FontAtSize font = ui::font_at_size(13);
  const ImVec2 label_size =
      font.font->CalcTextSizeA(font.size, FLT_MAX, 0, spec.label.data(), spec.label.data() + spec.label.size());
  const float content = label_size.y + 4 + diameter + 4 + kNumberHeight;
  const float top = at.y + std::max(4.0f, (height - content) * 0.5f);
  ImGui::GetWindowDrawList()->AddText(font.font, font.size, {at.x + (column - label_size.x) * 0.5f, top}, c.text,
                                      spec.label.data(), spec.label.data() + spec.label.size());
  WheelValues disc{grade.*spec.wheel};
  ImGui::SetCursorScreenPos({at.x + (column - diameter) * 0.5f, top + label_size.y + 4});
  wheel_disc(disc, diameter, c, dark);
  apply(editor, spec, disc);
  WheelValues number{disc.values};
  ImGui::SetCursorScreenPos({at.x + 4, top + label_size.y + 4 + diameter + 4});
  master_number(number, spec, inner, c);
  apply(editor, spec, number);
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({column, height});
  ImGui::EndGroup();
  ImGui::PopID();
}

}  // namespace

void color_wheels(std::span<const app::ColorWheelSpec> specs, const project::ColorGrade& grade, float column,
                  float height, float diameter, app::EditorState& editor) {
  const ui::WidgetColours c = ui::widget_colours();
  const bool dark = ui::current_palette().dark;
  ImGui::PushID("color-wheels");
  const float gap = 6;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (i > 0) ImGui::SameLine(0, gap);
    wheel_column(editor, specs[i], grade, column, height, diameter, c, dark);
  }
  ImGui::PopID();
}

}  // namespace kr::studio

#include "studio/recorder/recording_hud.hpp"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "studio/recorder/camera_bubble.hpp"
#include "studio/shell_paint.hpp"
#include "ui/icons.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {
namespace {

constexpr ImGuiWindowFlags kHudWindowFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                             ImGuiWindowFlags_NoSavedSettings |
                                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground |
                                             ImGuiWindowFlags_NoScrollWithMouse;
constexpr float kBarRounding = 10;
constexpr float kBarHeight = 44;
constexpr float kBarBottomGap = 10;
constexpr float kStatusLineHeight = 18;

ImU32 entry(std::size_t n) { return ui::to_imgui_u32(ui::palette_colour(n)); }

void text_centred(ImDrawList* painter, ImVec2 centre, std::string_view text, float points, ImU32 colour) {
  const ui::FontAtSize at = ui::font_at_size(points);
  ImFont* face = at.font;
  const ImVec2 size = face->CalcTextSizeA(at.size, 1e9f, 0, text.data(), text.data() + text.size());
  painter->AddText(face, at.size, {std::floor(centre.x - size.x / 2), std::floor(centre.y - size.y / 2)}, colour,
                   text.data(), text.data() + text.size());
}

void text_from_left(ImDrawList* painter, float left, float cy, std::string_view text, float points, ImU32 colour,
                    ui::TextFace text_face = ui::TextFace::Proportional) {
  const ui::FontAtSize at = ui::font_at_size(points, text_face);
  ImFont* face = at.font;
  const ImVec2 size = face->CalcTextSizeA(at.size, 1e9f, 0, text.data(), text.data() + text.size());
  painter->AddText(face, at.size, {std::floor(left), std::floor(cy - size.y / 2)}, colour, text.data(),
                   text.data() + text.size());
}

// The hover text of the control under the pointer, drawn above the bar: the
// window's shape keeps only the bar and its lines, so a tooltip of the
// toolkit's would be cut off by it, and would cover the bar's icons.
struct HoverLabel {
  std::string text;
  float cx = 0;  // the control's middle
};

// The bar's frame in screen points: its left edge, top and middle line, and
// the frame's hover text.
struct BarFrame {
  float left = 0;
  float top = 0;
  float cy = 0;
  float cx = 0;
  ImDrawList* painter = nullptr;
  std::optional<HoverLabel>* hover = nullptr;
};

// A click-sensing control over [min, max] with the pointing hand while
// hovered; its id is "hud-button" and `name`.
ui::Response sense(std::string_view name, ImVec2 min, ImVec2 max) {
  ImGui::SetCursorScreenPos(min);
  ImGui::PushID("hud-button");
  const ui::Response response =
      ui::detail::sense_rect(ui::detail::id_of(name), {max.x - min.x, max.y - min.y});
  ImGui::PopID();
  if (response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return response;
}

// Keeps `text` as the frame's hover text while `response` is hovered.
void note_hover(const BarFrame& bar, const ui::Response& response, std::string_view text) {
  if (response.hovered && bar.hover != nullptr) *bar.hover = HoverLabel{std::string(text), (response.min.x + response.max.x) / 2};
}

// A HUD button: its highlight while hovered or pressed, then its hover text.
ui::Response hud_button(std::string_view name, ImVec2 min, ImVec2 max, std::string_view hover_text,
                        const BarFrame& bar) {
  ImDrawList* painter = bar.painter;
  const ui::Response response = sense(name, min, max);
  const bool dark = ui::current_palette().dark;
  const bool pressed = response.hovered && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  if (response.hovered) {
    // White over the dark bar, black over the light one, at 17 % or 11 %.
    const int alpha = pressed ? 44 : 28;
    const ImU32 fill = dark ? IM_COL32(255, 255, 255, alpha) : IM_COL32(0, 0, 0, alpha);
    painter->AddRectFilled(min, max, fill, 2);
  }
  note_hover(bar, response, hover_text);
  return response;
}

void icon_in(ImDrawList* painter, ImVec2 min, ImVec2 max, float size, ui::IconKind kind, ImU32 colour) {
  ImVec2 a, b;
  ui::icon_square({(min.x + max.x) / 2, (min.y + max.y) / 2}, size, a, b);
  ui::paint_icon(painter, a, b, kind, colour);
}

void countdown_view(const BarFrame& bar, const app::HudView& view, app::HudInput& input) {
  ImDrawList* painter = bar.painter;
  const float l = bar.left;
  const float cy = bar.cy;
  painter->AddRectFilled({l + 8, cy - 14}, {l + 36, cy + 14}, entry(ui::kError), 2);
  text_centred(painter, {l + 22, cy}, std::to_string(view.seconds_left), 15, ui::kWhite);
  text_from_left(painter, l + 46, cy, view.countdown_text, 13.5f, entry(ui::kStrongText));
  const ImVec2 min{l + 224, cy - 14};
  const ImVec2 max{l + 288, cy + 14};
  input.cancel_countdown = hud_button("cancel-countdown", min, max, "Cancel (Esc)", bar).clicked;
  text_centred(painter, {(min.x + max.x) / 2, cy}, "Cancel", 13, entry(ui::kStrongText));
}

void finish_button(const BarFrame& bar, app::HudInput& input) {
  const ImVec2 min{bar.left + 8, bar.cy - 14};
  const ImVec2 max{bar.left + 36, bar.cy + 14};
  const ui::Response response = sense("finish", min, max);
  const bool pressed = response.hovered && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const float strength = pressed ? 0.8f : response.hovered ? 0.9f : 1.0f;
  bar.painter->AddRectFilled(min, max, ui::scaled_colour(entry(ui::kError), strength), 2);
  const ImVec2 centre{(min.x + max.x) / 2, (min.y + max.y) / 2};
  bar.painter->AddRectFilled({centre.x - 5, centre.y - 5}, {centre.x + 5, centre.y + 5}, ui::kWhite, 1);
  note_hover(bar, response, "Finish recording (Esc)");
  input.finish = response.clicked;
}

void level_meter(const BarFrame& bar, const app::HudView& view) {
  const ImU32 fill = view.paused ? entry(ui::kFaintText) : entry(ui::kSuccess);
  const float base = bar.cy + 7;
  for (std::size_t i = 0; i < view.levels.size(); ++i) {
    const float x = bar.left + 108.5f + 3.5f * static_cast<float>(i);
    const float height = std::max(view.levels[i] * 14, 2.0f);
    bar.painter->AddRectFilled({x, base - height}, {x + 2, base}, fill, 1);
  }
}

void running_view(const BarFrame& bar, const app::HudView& view, double input_seconds, app::HudInput& input) {
  ImDrawList* painter = bar.painter;
  const float l = bar.left;
  const float cy = bar.cy;
  const ImU32 strong = entry(ui::kStrongText);
  finish_button(bar, input);
  ImU32 time_colour = strong;
  if (view.paused) time_colour = std::sin(2 * input_seconds) < 0 ? entry(ui::kFaintText) : entry(ui::kMutedText);
  text_from_left(painter, l + 46, cy, view.time_text, 15, time_colour, ui::TextFace::Monospace);
  if (view.microphone) level_meter(bar, view);
  const float m = l + (view.microphone ? 126.0f : 104.0f);
  painter->AddLine({m + 8.5f, cy - 10}, {m + 8.5f, cy + 10}, entry(ui::kTranslucent3), 1);

  const auto slot = [&](float offset) { return std::pair<ImVec2, ImVec2>{{m + offset, cy - 14}, {m + offset + 28, cy + 14}}; };
  auto [pause_min, pause_max] = slot(17);
  input.pause = hud_button("pause", pause_min, pause_max, view.paused ? "Resume" : "Pause", bar).clicked;
  icon_in(painter, pause_min, pause_max, 14, view.paused ? ui::IconKind::Play : ui::IconKind::Pause, strong);

  auto [marker_min, marker_max] = slot(47);
  input.marker = hud_button("marker", marker_min, marker_max, view.marker_hover, bar).clicked;
  icon_in(painter, marker_min, marker_max, 14, ui::IconKind::ChapterFlag, strong);
  if (view.markers > 0) {
    const ImVec2 centre{marker_max.x - 5, marker_min.y + 5};
    painter->AddCircleFilled(centre, 6.5f, entry(ui::kAccent));
    text_centred(painter, centre, view.marker_badge, 9.5f, ui::kWhite);
  }

  auto [restart_min, restart_max] = slot(77);
  input.restart = hud_button("restart", restart_min, restart_max, "Start over", bar).clicked;
  icon_in(painter, restart_min, restart_max, 15, ui::IconKind::Restart, strong);

  auto [cancel_min, cancel_max] = slot(107);
  input.discard = hud_button("cancel", cancel_min, cancel_max, "Delete this recording", bar).clicked;
  icon_in(painter, cancel_min, cancel_max, 14, ui::IconKind::Trash, strong);
}

// Draws the bar of `view` and collects the frame's input; gives the
// rectangles the window's shape keeps (window points).
std::vector<app::PointRect> draw_bar(const app::HudView& view, double input_seconds, app::HudInput& input) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float cx = viewport->Pos.x + viewport->Size.x / 2;
  const float bottom = viewport->Pos.y + viewport->Size.y;
  const float w = view.half_width;
  const ImVec2 min{cx - w, bottom - kBarBottomGap - kBarHeight};
  const ImVec2 max{cx + w, bottom - kBarBottomGap};
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(min, max, entry(ui::kTranslucent2), kBarRounding);
  painter->AddRect({min.x + 0.5f, min.y + 0.5f}, {max.x - 0.5f, max.y - 0.5f}, entry(ui::kTranslucent3),
                   kBarRounding);
  std::optional<HoverLabel> hover;
  const BarFrame bar{min.x, min.y, bottom - 32, cx, painter, &hover};
  switch (view.kind) {
    case app::HudViewKind::Countdown: countdown_view(bar, view, input); break;
    case app::HudViewKind::Running: running_view(bar, view, input_seconds, input); break;
    case app::HudViewKind::Finishing:
      text_centred(painter, {cx, bar.cy}, view.finishing_text, 13.5f, entry(ui::kStrongText));
      break;
  }
  std::vector<app::PointRect> rects{
      {min.x - viewport->Pos.x, min.y - viewport->Pos.y, max.x - min.x, max.y - min.y}};
  if (hover) {
    // On a pill over the line above the bar, centred on its control and kept
    // within the bar's width; the shape takes the pill in.
    const float width = ui::text_width(hover->text, 12) + 16;
    const float left = std::clamp(hover->cx - width / 2, min.x, std::max(min.x, max.x - width));
    const ImVec2 pill_min{left, bar.top - 16 - kStatusLineHeight / 2};
    const ImVec2 pill_max{left + width, bar.top - 16 + kStatusLineHeight / 2};
    painter->AddRectFilled(pill_min, pill_max, entry(ui::kTranslucent2), kStatusLineHeight / 2);
    text_centred(painter, {left + width / 2, bar.top - 16}, hover->text, 12, entry(ui::kStrongText));
    rects.push_back({pill_min.x - viewport->Pos.x, pill_min.y - viewport->Pos.y, width, kStatusLineHeight});
  } else if (const std::optional<std::string>& line =
                 view.status_message ? view.status_message
                                     : (view.starting_notice ? view.starting_notice : view.skip_notice);
             view.kind == app::HudViewKind::Running && line) {
    // A failure said before the start's notice and one of skipped frames.
    text_centred(painter, {cx, bar.top - 16}, *line, 12, entry(view.status_message ? ui::kError : ui::kStrongText));
    const float width = ui::text_width(*line, 12) + 16;
    rects.push_back({cx - width / 2 - viewport->Pos.x, bar.top - 16 - kStatusLineHeight / 2 - viewport->Pos.y, width,
                     kStatusLineHeight});
  }
  return rects;
}

}  // namespace

app::HudOutcome recording_hud(app::App&, app::Frame& frame, app::RecorderScreen& screen, const app::RecorderOps& ops,
                              const app::HudClock& clock) {
  if (auto early = app::begin_hud_frame(screen, clock, ops)) {
    frame.host.request_repaint();
    return *early;
  }
  frame.host.request_repaint_after(app::hud_repaint_interval(screen, clock));
  // The camera bubble comes first: its window shows the newest picture
  // whatever the bar does this frame.
  bool bubble_escape = false;
  if (screen.camera) {
    update_camera_preview(*screen.camera, frame.host);
    bubble_escape =
        show_camera_bubble(*screen.camera, frame.input.monitor_size, ImGui::GetIO().DisplayFramebufferScale.x);
  }
  const app::HudView view = app::hud_view(screen, clock, ops);

  app::HudInput input;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  if (ImGui::Begin("##recording", nullptr, kHudWindowFlags)) screen.controls_rects = draw_bar(view, clock.input_seconds, input);
  ImGui::PopStyleVar();
  ImGui::End();
  input.escape = escape_pressed() || bubble_escape;
  return app::act_on_hud_input(screen, input, clock, ops);
}

app::HudOutcome recording_hud_now(app::App& app, app::Frame& frame, app::RecorderScreen& screen) {
  static const app::RecorderOps ops = app::system_recorder_ops();
  app::HudClock clock;
  clock.now = std::chrono::steady_clock::now();
  clock.input_seconds = ImGui::GetTime();
  return recording_hud(app, frame, screen, ops, clock);
}

}  // namespace kr::studio

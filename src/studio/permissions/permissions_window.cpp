#include "studio/permissions/permissions_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "render/resize.hpp"
#include "app/host/app_icon.hpp"
#include "app/permissions/permissions.hpp"
#include "studio/extra_window.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {

namespace {

using recording::PermissionKind;
using namespace std::chrono_literals;

constexpr float kMargin = 22;
constexpr int kLogoSide = 96;
constexpr const char* kIntro = "Allow access so recordings capture your screen, cursor and voice.";
constexpr const char* kFootnote =
    "Already allowed in System Settings? macOS applies Screen Recording and Input Monitoring only after the app "
    "reopens.";

// The window and its logo texture, owned by the App's window state.
struct PermissionsViewport {
  std::unique_ptr<ExtraWindow> window;
  ImTextureID logo = nullptr;
  ~PermissionsViewport() {
    if (logo != nullptr && ui::texture_store() != nullptr) ui::texture_store()->release(logo);
  }
};

ImU32 entry(std::size_t index) { return ui::to_imgui_u32(ui::palette_colour(index)); }

// The program's icon, 96 points a side, as a texture; none when it does not
// decode or there is no texture store.
ImTextureID logo_texture() {
  auto icon = app::decode_app_icon();
  if (!icon || ui::texture_store() == nullptr) return nullptr;
  const std::vector<std::uint8_t> small =
      render::resize_lanczos3(icon->rgba, icon->width, icon->height, 4, kLogoSide, kLogoSide);
  return ui::texture_store()->upload(small.data(), kLogoSide, kLogoSide);
}

PermissionsViewport* open_viewport(app::PermissionsWindow& state, float pixels_per_point) {
  if (state.viewport) return static_cast<PermissionsViewport*>(state.viewport.get());
  ExtraWindowOptions options;
  options.title = app::kPermissionsTitle;
  const app::PointPos at = state.position.value_or(app::PointPos{720, 250});
  options.rect = {at.x, at.y, app::kPermissionsWidth, state.height};
  options.pixels_per_point = pixels_per_point;
  options.always_on_top = true;
  options.focus_when_shown = true;
  options.decorated = true;
  options.close_is_escape = false;
  options.escape_from_any_window = false;
  auto viewport = std::make_shared<PermissionsViewport>();
  viewport->window = ExtraWindow::open(options);
  if (!viewport->window) return nullptr;
  viewport->logo = logo_texture();
  state.viewport = viewport;
  return viewport.get();
}

// Whether this frame's press landed in `min`..`max`.
bool pressed_in(const ExtraWindowInput& in, ImVec2 min, ImVec2 max) {
  return in.pressed && in.press_point.x >= min.x && in.press_point.y >= min.y && in.press_point.x <= max.x &&
         in.press_point.y <= max.y;
}

ui::IconKind row_icon(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::ScreenRecording: return ui::IconKind::Display;
    case PermissionKind::InputMonitoring: return ui::IconKind::Cursor;
    case PermissionKind::Microphone: return ui::IconKind::Microphone;
    case PermissionKind::Camera: return ui::IconKind::Camera;
    case PermissionKind::Accessibility: break;
  }
  return ui::IconKind::Keyboard;
}

void text_at(ImDrawList* draw, ImVec2 at, std::string_view text, float points, ImU32 colour, float wrap = 0) {
  const ui::FontAtSize font = ui::font_at_size(points);
  draw->AddText(font.font, font.size, at, colour, text.data(), text.data() + text.size(), wrap);
}

void space(float points) { ImGui::Dummy({0, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y)}); }

// What a frame of the content does besides drawing.
struct ContentFrame {
  app::App& app;
  app::Frame& frame;
  app::PermissionsWindow& state;
  const ExtraWindowInput& input;
};

// The status of a row, its right edge at `x`, centred on `middle`; true when
// its button was pressed.
bool row_status(ImDrawList* draw, const ExtraWindowInput& in, app::PermissionState state, float x, float middle) {
  switch (state) {
    case app::PermissionState::Granted: {
      const float w = ui::text_width("Granted", 12.5f);
      const float h = ui::text_size("Granted", 12.5f).y;
      text_at(draw, {x - w, middle - h / 2}, "Granted", 12.5f, entry(ui::kMutedText));
      draw->AddCircleFilled({x - w - 9, middle}, 4, entry(ui::kSuccess));
      return false;
    }
    case app::PermissionState::Unavailable: {
      const ImVec2 size = ui::text_size("Unavailable", 12.5f);
      text_at(draw, {x - size.x, middle - size.y / 2}, "Unavailable", 12.5f, entry(ui::kFaintText));
      return false;
    }
    case app::PermissionState::Denied:
    case app::PermissionState::NotDetermined: break;
  }
  const bool denied = state == app::PermissionState::Denied;
  const std::string_view label = denied ? "Open Settings" : "Allow";
  const ImVec2 min(x - (denied ? 108.0f : 72.0f), middle - 13), max(x, middle + 13);
  draw->AddRectFilled(min, max, entry(ui::kAccent), 4);
  const ImVec2 size = ui::text_size(label, 12);
  text_at(draw, {(min.x + max.x - size.x) / 2, middle - size.y / 2}, label, 12, ui::kWhite);
  if (ImGui::IsMouseHoveringRect(min, max)) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return pressed_in(in, min, max);
}

void permission_group(ContentFrame& c, const char* title, std::span<const app::PermissionRow> rows) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImGui::PushStyleColor(ImGuiCol_Text, entry(ui::kFaintText));
  {
    ui::ScopedFontSize font(ui::kTextStyleSmall);
    ImGui::TextUnformatted(title);
  }
  ImGui::PopStyleColor();
  space(4);
  const float available = ImGui::GetContentRegionAvail().x;
  struct Laid {
    ImVec2 title, description;
    float height;
  };
  std::vector<Laid> laid;
  float total = 0;
  for (const app::PermissionRow& row : rows) {
    const app::PermissionState state = app::permission_state(c.state.states, row.kind);
    const float wrap = app::permission_text_width(available, state);
    const ImVec2 t = ui::text_size(row.title, 13.5f, wrap);
    const ImVec2 d = ui::text_size(app::permission_description(row, state), ui::kTextStyleSmall, wrap);
    laid.push_back({t, d, app::permission_row_height(t.y, d.y)});
    total += laid.back().height;
  }
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::Dummy({available, total});
  const float left = top.x, right = top.x + available;
  draw->AddRectFilled(top, {right, top.y + total}, entry(ui::kSurface1), 10);
  draw->AddRect({top.x + 0.5f, top.y + 0.5f}, {right - 0.5f, top.y + total - 0.5f}, entry(ui::kSurface4), 10, 0, 1);
  float y0 = top.y;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const app::PermissionRow& row = rows[i];
    const app::PermissionState state = app::permission_state(c.state.states, row.kind);
    const float wrap = app::permission_text_width(available, state);
    const float middle = y0 + laid[i].height / 2;
    if (i > 0) draw->AddLine({left + 48, y0}, {right, y0}, entry(ui::kSurface4), 1);
    ui::paint_icon(draw, {left + 24 - 9, middle - 9}, {left + 24 + 9, middle + 9}, row_icon(row.kind), entry(ui::kText));
    const float text_top = middle - (laid[i].title.y + 3 + laid[i].description.y) / 2;
    text_at(draw, {left + 48, text_top}, row.title, 13.5f, entry(ui::kText), wrap);
    text_at(draw, {left + 48, text_top + laid[i].title.y + 3}, app::permission_description(row, state), ui::kTextStyleSmall,
            entry(ui::kMutedText), wrap);
    if (row_status(draw, c.input, state, right - 12, middle))
      app::permission_button_clicked(c.state, row.kind, c.app.services.permission_override,
                                     c.app.services.open_privacy_settings);
    y0 += laid[i].height;
  }
}

void wrapped_text(const char* text, float points, std::size_t colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, entry(colour));
  ui::ScopedFontSize font(points);
  ui::text_wrapped_at_spaces(text);
  ImGui::PopStyleColor();
}

void permissions_header(const PermissionsViewport& viewport) {
  const float title_height = ui::text_size("Welcome to Kestrova", 20).y;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  if (viewport.logo != nullptr) ImGui::GetWindowDrawList()->AddImage(viewport.logo, top, {top.x + 40, top.y + 40});
  text_at(ImGui::GetWindowDrawList(), {top.x + 46, top.y + (40 - title_height) / 2}, "Welcome to Kestrova", 20,
          entry(ui::kText));
  ImGui::Dummy({ImGui::GetContentRegionAvail().x, 40});
}

// The button row; true when the window is to close.
bool permissions_buttons(ContentFrame& c) {
  const bool ready = app::permissions_ready(c.state.states);
  const ui::Response go = ui::primary_button(ready ? "Continue" : "Continue anyway");
  bool close = pressed_in(c.input, go.min, go.max);
  if (!ready) {
    ImGui::SameLine();
    const ui::Response reopen = ui::secondary_button("Quit and reopen");
    if (pressed_in(c.input, reopen.min, reopen.max)) {
      app::quit_and_reopen(c.app, c.frame);
      close = true;
    }
  }
  return close;
}

// The content inside the margin; the bottom edge of what it drew (window
// points).
float permissions_content(ContentFrame& c, const PermissionsViewport& viewport) {
  permissions_header(viewport);
  space(6);
  wrapped_text(kIntro, 13, ui::kMutedText);
  space(14);
  permission_group(c, "Required", app::required_permission_rows());
  space(12);
  permission_group(c, "Optional", app::optional_permission_rows());
  space(16);
  if (permissions_buttons(c)) c.state.closed = true;
  if (!app::permissions_ready(c.state.states)) {
    space(8);
    wrapped_text(kFootnote, ui::kTextStyleSmall, ui::kFaintText);
  }
  // The cursor stands one item spacing below the last item, also when that
  // item lies beyond the window's present height.
  return ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y;
}

// One frame of the open window; the bottom edge of its content.
float permissions_frame(app::App& app, app::Frame& frame, app::PermissionsWindow& state, PermissionsViewport& viewport) {
  ExtraFrame extra(*viewport.window);
  ContentFrame c{app, frame, state, extra.input()};
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(extra.size());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kMargin, kMargin});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, entry(ui::kWindowBackground));
  ImGui::Begin("##permissions", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  const float bottom = permissions_content(c, viewport);
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  const ui::Rgba8 clear = ui::palette_colour(ui::kWindowBackground);
  extra.end({clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1});
  if (extra.input().close_requested) state.closed = true;
  return bottom;
}

}  // namespace

void show_permissions_window(app::App& app, app::Frame& frame) {
  if (!app.permissions_window) return;
  app::PermissionsWindow& state = *app.permissions_window;
  PermissionsViewport* viewport = open_viewport(state, ImGui::GetIO().DisplayFramebufferScale.x);
  if (viewport == nullptr) {
    // Without a window of its own it cannot be answered: it goes.
    state.closed = true;
    return;
  }
  const float bottom = permissions_frame(app, frame, state, *viewport);
  if (const auto height = app::permissions_new_height(state.height, bottom)) {
    // The window opens again at its new height in the next frame: a GL
    // window that grows after it was mapped keeps showing only the part it
    // first had under llvmpipe.
    state.height = *height;
    state.viewport.reset();
    frame.host.request_repaint();
  }
  frame.host.request_repaint_after(500ms);
}

}  // namespace kr::studio

namespace kr::studio {

std::uint64_t permissions_native_window(const app::App& app) {
  if (!app.permissions_window || !app.permissions_window->viewport) return 0;
  return static_cast<const PermissionsViewport*>(app.permissions_window->viewport.get())->window->native_window();
}

}  // namespace kr::studio

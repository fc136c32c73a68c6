#include "studio/picker/start_picker.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "app/picker/picker_layout.hpp"
#include "app/picker/sources.hpp"
#include "studio/menu_parts.hpp"
#include "studio/picker/bar_parts.hpp"
#include "studio/picker/capture_buttons.hpp"
#include "studio/picker/menus.hpp"
#include "studio/picker/recent_panel.hpp"
#include "studio/settings_menu.hpp"
#include "ui/icons.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "update/update_presentation.hpp"
#include "update/update_state.hpp"

namespace kr::studio {
namespace {

constexpr ImGuiWindowFlags kPickerWindowFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse;
constexpr float kBarRounding = 10;
constexpr float kBarHeight = 62;
constexpr float kBarBottomGap = 10;
constexpr float kBarSideInset = 14;
constexpr float kNoticeWidth = 520;
constexpr float kNoticeHeight = 28;

ImU32 entry(std::size_t n) { return ui::to_imgui_u32(ui::palette_colour(n)); }

struct SourceTile {
  app::SourceKind kind;
  ui::IconKind icon;
  const char* label;
};
constexpr SourceTile kSourceTiles[] = {
    {app::SourceKind::Display, ui::IconKind::Display, "Display"},
    {app::SourceKind::Window, ui::IconKind::WindowFrame, "Window"},
    {app::SourceKind::Area, ui::IconKind::AreaSelect, "Area"},
    {app::SourceKind::Device, ui::IconKind::Phone, "Device"},
};

// What the bar saw of the pointer this frame.
struct BarOutcome {
  bool menu_button_hovered = false;
  bool panel_toggled = false;
};

// The bar's rectangle in window points: centred, 10 above the bottom.
app::PointRect bar_rectangle(const app::PickerState& picker) {
  const ImVec2 size = ImGui::GetMainViewport()->Size;
  const float width = std::min(picker.bar_width, size.x - 20);
  return {(size.x - width) / 2, size.y - kBarBottomGap - kBarHeight, width, kBarHeight};
}

ImVec2 screen_of(float x, float y) {
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  return {origin.x + x, origin.y + y};
}

void close_button(BarRow& row, app::PickerAction& action) {
  row.place(30);
  const ui::Response close = ui::detail::sense_rect(ImGui::GetID("##close"), {30, 30});
  if (close.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 centre{(close.min.x + close.max.x) / 2, (close.min.y + close.max.y) / 2};
  painter->AddCircleFilled(centre, 13, entry(ui::kInvertedFill));
  ui::paint_icon(painter, {centre.x - 5.5f, centre.y - 5.5f}, {centre.x + 5.5f, centre.y + 5.5f}, ui::IconKind::Close,
                 entry(ui::kInvertedText));
  if (close.clicked) action = app::picker_action::Quit{};
  row.advance();
}

void divider(BarRow& row) {
  row.place(40);
  ui::toolbar_divider();
  row.advance();
}

// A click on the Device tile: records the one device, offers the menu of
// several, or tells how to connect one and probes again.
void device_clicked(app::PickerState& picker, app::PickerAction& action, const PickerEnvironment& environment) {
  const std::vector<app::DeviceChoice>& devices = picker.sources.devices;
  if (devices.empty()) {
    picker.notice = app::Notice{std::string(kNoDeviceNotice), environment.now};
    if (!picker.sources_probe) {
      if (environment.spawn_probe) {
        environment.spawn_probe(picker);
      } else {
        app::spawn_capture_probe(picker);
      }
    }
  } else if (devices.size() == 1) {
    picker.source_kind = app::SourceKind::Device;
    app::RecordRequest request = app::build_record_request(picker, app::SourceKind::Device);
    request.device_id = devices.front().id;
    action = app::picker_action::RecordNow{std::move(request)};
  } else {
    ImGui::OpenPopup("##devices");
  }
}

void source_tiles(app::PickerState& picker, BarRow& row, app::PickerAction& action,
                  const PickerEnvironment& environment) {
  for (const SourceTile& tile : kSourceTiles) {
    row.place(46);
    const ui::Response response = ui::source_kind_tile(tile.icon, tile.label, picker.source_kind == tile.kind);
    if (tile.kind == app::SourceKind::Device) {
      ui::detail::attach_hover_text(response, "Record an iPhone or iPad connected by cable");
    }
    row.advance();
    if (!response.clicked) continue;
    if (tile.kind == app::SourceKind::Device) {
      device_clicked(picker, action, environment);
      continue;
    }
    picker.source_kind = tile.kind;
    app::RecordRequest request = app::build_record_request(picker, tile.kind);
    if (tile.kind == app::SourceKind::Display) action = app::picker_action::RecordNow{std::move(request)};
    if (tile.kind == app::SourceKind::Window) action = app::picker_action::SelectWindow{std::move(request)};
    if (tile.kind == app::SourceKind::Area) action = app::picker_action::SelectArea{std::move(request)};
  }
  if (ImGui::BeginPopup("##devices")) {
    const std::vector<app::DeviceChoice> devices = picker.sources.devices;
    device_chooser_menu(devices, picker, action);
    ImGui::EndPopup();
  }
}

// The settings button with its update dot and menu; gives its response.
ui::Response settings_button(app::App& app, app::PickerState& picker, BarRow& row, app::PickerAction& action) {
  row.place(32);
  // The empty label needs an id of its own under the window's.
  ImGui::PushID("settings");
  const ui::Response button = ui::icon_label_button(ui::IconKind::Sun, "", false);
  ImGui::PopID();
  const update::UpdateState update =
      app.services.updater ? update::update_state_snapshot(*app.services.updater) : update::update_state_snapshot();
  if (update::picker_shows_update_dot(update)) {
    ImGui::GetWindowDrawList()->AddCircleFilled({button.min.x + 20, button.min.y + 7}, 3, entry(ui::kAccentLight));
  }
  row.advance();
  bar_menu("##settings", button, MenuSide::Right, [&] {
    settings_menu({ui::menu_colours(), picker.choices.countdown_ms, app.prefs, action, update});
  });
  return button;
}

BarOutcome draw_bar(app::App& app, app::PickerState& picker, app::PickerAction& action,
                    const PickerEnvironment& environment, app::AppHost& host) {
  const app::PointRect bar = bar_rectangle(picker);
  picker.bar_rect = bar;
  const ImVec2 min = screen_of(bar.x, bar.y);
  const ImVec2 max = screen_of(bar.x + bar.width, bar.y + bar.height);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(min, max, entry(ui::kTranslucent2), kBarRounding);
  painter->AddRect(min, max, entry(ui::kTranslucent3), kBarRounding);
  painter->PushClipRect(min, max, true);

  BarOutcome outcome;
  BarRow row(min.x + kBarSideInset, (min.y + max.y) / 2);
  close_button(row, action);
  divider(row);
  source_tiles(picker, row, action, environment);
  divider(row);
  const std::optional<float> level = keep_mic_meter(picker, environment, host);
  outcome.menu_button_hovered |= capture_buttons(picker, row, level);
  divider(row);

  row.place(26);
  const ui::Response recent = ui::icon_button(ui::IconKind::Folder, 18, "Recent projects", entry(ui::kAccent));
  row.advance();
  if (picker.panel_open) {
    painter->AddCircleFilled({recent.max.x - 4, recent.min.y + 4}, 3, entry(ui::kAccentLight));
  }
  if (recent.clicked) {
    toggle_recent_panel(picker, environment.now, host);
    outcome.panel_toggled = true;
  }
  const ui::Response settings = settings_button(app, picker, row, action);
  outcome.menu_button_hovered |= recent.hovered || settings.hovered;
  painter->PopClipRect();

  // The width the content needs, for the next frame.
  const float needed = std::ceil(settings.max.x - min.x + kBarSideInset);
  if (std::fabs(needed - picker.bar_width) > 0.5f) {
    picker.bar_width = needed;
    host.request_repaint();
  }
  return outcome;
}

// How long `notice` shows: longer when it offers a project to open.
std::chrono::seconds notice_lifetime(const app::Notice& notice) {
  return notice.open ? kOfferNoticeLifetime : kNoticeLifetime;
}

// The notice's "Open" button at the right end of its pill; a click opens the
// project the notice offers.
void notice_open_button(const app::Notice& notice, ImVec2 min, ImVec2 max, app::PickerAction& action) {
  const ImVec2 label = ui::text_size("Open", 13);
  const ImVec2 button_min{max.x - label.x - 28, min.y + 3};
  ImGui::SetCursorScreenPos(button_min);
  const ui::Response open = ui::detail::sense_rect(ImGui::GetID("##notice-open"), {label.x + 22, max.y - min.y - 6});
  if (open.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(open.min, open.max, entry(open.hovered ? ui::kAccentLight : ui::kAccent), 6);
  draw_text(painter, {open.min.x + 11, (open.min.y + open.max.y - label.y) / 2}, 13, entry(ui::kInvertedText), "Open");
  if (open.clicked && notice.open) action = app::picker_action::OpenPath{*notice.open};
}

// Clears an old notice, else paints its pill above the bar (one that offers
// a project as wide as its text and button need, within the bar) and asks
// for a frame when it is to go.
void notice_line(app::PickerState& picker, PickerClock::time_point now, app::AppHost& host, app::PickerAction& action) {
  if (picker.notice && now - picker.notice->at >= notice_lifetime(*picker.notice)) picker.notice.reset();
  if (!picker.notice || !picker.bar_rect) {
    picker.notice_rect.reset();
    return;
  }
  const app::PointRect& bar = *picker.bar_rect;
  const ImVec2 size = ui::text_size(picker.notice->text, 13);
  const float button = picker.notice->open ? ui::text_size("Open", 13).x + 34 : 0;
  const float width =
      picker.notice->open ? std::clamp(size.x + 32 + button, kNoticeWidth, std::max(kNoticeWidth, bar.width))
                          : kNoticeWidth;
  const app::PointRect pill{bar.x + (bar.width - width) / 2, bar.y - 36, width, kNoticeHeight};
  picker.notice_rect = pill;
  const ImVec2 min = screen_of(pill.x, pill.y);
  const ImVec2 max = screen_of(pill.x + pill.width, pill.y + pill.height);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(min, max, entry(ui::kTranslucent2), 8);
  if (picker.notice->open) {
    // The text ends before the button, cut off where even the bar's width
    // is too narrow for it.
    const float text_right = max.x - button - 16;
    painter->PushClipRect({min.x + 16, min.y}, {text_right, max.y}, true);
    draw_text(painter, {std::max(min.x + 16, (min.x + text_right + 16 - size.x) / 2), (min.y + max.y - size.y) / 2},
              13, entry(ui::kMutedText), picker.notice->text);
    painter->PopClipRect();
    notice_open_button(*picker.notice, min, max, action);
  } else {
    draw_text(painter, {(min.x + max.x - size.x) / 2, (min.y + max.y - size.y) / 2}, 13, entry(ui::kMutedText),
              picker.notice->text);
  }
  const auto left = notice_lifetime(*picker.notice) - (now - picker.notice->at);
  host.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(left));
}

bool any_pointer_button_held() {
  for (bool down : ImGui::GetIO().MouseDown) {
    if (down) return true;
  }
  return false;
}

}  // namespace

app::PickerAction start_picker(app::App& app, app::Frame& frame, app::PickerState& picker,
                               const PickerEnvironment& environment) {
  app::PickerAction action = app::picker_action::None{};
  const bool panel_was_open = picker.panel_open;
  app::AppHost& host = frame.host;
  take_capture_sources(picker, host);
  keep_thumbnails(app, picker, environment, host);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  const bool shown = ImGui::Begin("##picker", nullptr, kPickerWindowFlags);
  ImGui::PopStyleVar();
  BarOutcome bar;
  if (shown) {
    bar = draw_bar(app, picker, action, environment, host);
    recent_panel(app, picker, action, host);
  }
  const bool panel_kept = keep_panel_height(picker, environment.now, host);
  notice_line(picker, environment.now, host, action);
  ImGui::End();

  picker.desired_height = app::picker_desired_height(
      picker.desired_height, {.notice = picker.notice.has_value(),
                              .panel = picker.panel_open || panel_kept,
                              .menu = bar.menu_button_hovered || any_menu_open(),
                              .button_held = any_pointer_button_held()});
  close_recent_panel_when_left(picker, action, bar.panel_toggled, environment.now, host);
  if (panel_was_open && !picker.panel_open) {
    picker.notice.reset();
    picker.notice_rect.reset();
  }
  return action;
}

app::PickerAction start_picker_now(app::App& app, app::Frame& frame, app::PickerState& picker) {
  PickerEnvironment environment;
  environment.now = PickerClock::now();
  return start_picker(app, frame, picker, environment);
}

}  // namespace kr::studio

#include "app/picker/window_selection.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/unicode_case.hpp"

namespace kr::app {

namespace {

constexpr double kMinimumSide = 64;

}  // namespace

bool is_pickable_window(const recording::WindowInfo& window) {
  // A NaN fails both comparisons and counts as too small.
  if (!(window.bounds.width >= kMinimumSide) || !(window.bounds.height >= kMinimumSide)) return false;
  const std::string_view name = window.app_name;
  if (name.empty()) return false;
  static constexpr std::array<std::string_view, 14> kExact{
      "Dock",          "Screenshot",          "Spotlight",           "Wallpaper",   "TextInputMenuAgent",
      "Notification Center", "Notification Centre", "Kestrova", "kestrova", "loginwindow", "Window Server",
      "Control Center", "Control Centre",     "Open and Save Panel Service"};
  if (std::ranges::find(kExact, name) != kExact.end()) return false;
  static constexpr std::array<std::string_view, 9> kFolded{
      "searchhost",           "searchapp",  "ScreenClippingHost",   "ShellExperienceHost",    "PhoneExperienceHost",
      "textinputhost",        "SystemSettingsBroker", "StartMenuExperienceHost", "lockapp"};
  if (std::ranges::any_of(kFolded, [&](std::string_view x) { return core::ascii_iequals(x, name); }))
    return false;
  if (name.find("Panel Service") != std::string_view::npos) return false;
  if (name.ends_with("Agent")) return false;
  const std::string_view id = window.app_id;
  return id != "com.apple.Spotlight" && !id.starts_with("com.apple.controlcenter") &&
         !id.starts_with("com.apple.notificationcenterui");
}

std::vector<WindowChoice> list_pickable_windows(const platform::WindowService& windows) {
  std::vector<WindowChoice> choices;
  for (recording::WindowInfo& window : recording::list_windows(false, windows)) {
    if (!is_pickable_window(window)) continue;
    choices.push_back({std::move(window.app_name), std::move(window.title), window.bounds, window.id, window.pid,
                       window.on_screen});
  }
  return choices;
}

WindowSelection new_window_selection(const PointRect& display, std::vector<WindowChoice> pickable) {
  std::erase_if(pickable, [](const WindowChoice& choice) { return !choice.on_screen; });
  WindowSelection selection;
  selection.display = display;
  selection.windows = std::move(pickable);
  return selection;
}

WindowSelection new_window_selection(const PointRect& display, const platform::WindowService& windows) {
  return new_window_selection(display, list_pickable_windows(windows));
}

}  // namespace kr::app

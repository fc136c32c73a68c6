#include "app/frame/tray.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <utility>

#include "core/log.hpp"
#include "recording/recording_config.hpp"
#include "render/resize.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::tray"); }

// While the tray exists the frame update runs at least this often.
constexpr std::chrono::milliseconds kTrayRepaint{250};

// The recorded milliseconds of the sessions at `now_ms`: the finished
// sessions' lengths and the running one's time so far.
double recorded_ms(const RecordingSessions& sessions, double now_ms) {
  double total = 0;
  for (const auto& session : sessions.finished) total += session.process_end_ms - session.process_start_ms;
  if (sessions.running_start_ms) total += now_ms - *sessions.running_start_ms;
  return total;
}

Result<Tray> make_tray(TrayShell& shell) {
  if (shell.service == nullptr) return fail_with("There is no tray service.");
  Tray tray;
  platform::TrayMenu menu;
  tray.new_recording_id = menu.append_item("New Recording…");
  tray.open_project_id = menu.append_item("Open Project…");
  menu.append_separator();
  tray.quit_id = menu.append_item("Quit Kestrova");
  if (!shell.app_icon) return fail_with("The application icon is not available.");
  auto icon = shell.app_icon();
  if (!icon) return tl::unexpected(icon.error());
  auto image = tray_icon_image(*icon);
  if (!image) return tl::unexpected(image.error());
  auto live = shell.service->create_icon(menu, kTrayTooltip, *image);
  if (!live) return tl::unexpected(live.error());
  tray.icon = std::move(*live);
  return tray;
}

}  // namespace

Result<platform::TrayIconImage> tray_icon_image(const platform::Screenshot& icon) {
  if (icon.width == 0 || icon.height == 0)
    return fail_with("The application icon has no pixels.");
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
    return fail_with(fmt::format("The application icon's pixels do not fill {}x{}.", icon.width, icon.height));
  constexpr auto side = static_cast<std::uint32_t>(platform::TrayIconImage::kSide);
  return platform::TrayIconImage{render::resize_lanczos3(icon.rgba, icon.width, icon.height, 4, side, side)};
}

std::string tray_time_text(double recorded_ms) {
  const double floored = std::floor(recorded_ms / 1000);
  const auto seconds = floored > 0 && std::isfinite(floored) ? static_cast<std::uint64_t>(floored) : 0;
  return fmt::format("\u25CF {}:{:02}", seconds / 60, seconds % 60);
}

std::optional<std::string> tray_recording_time(const App& app, double now_ms) {
  const auto* recording = std::get_if<RecordingScreen>(&app.screen);
  if (recording == nullptr || !recording->state.sessions) return std::nullopt;
  return tray_time_text(recorded_ms(*recording->state.sessions, now_ms));
}

void create_tray(App& app, TrayShell& shell) {
  app.tray_initialised = true;
  if (std::getenv("KR_NO_TRAY") != nullptr) return;
  auto tray = make_tray(shell);
  if (!tray) {
    // No tray host is a normal desktop; the program works without a tray.
    log()->debug("no tray icon: {}", tray.error().text());
    return;
  }
  shell.tray = std::move(*tray);
}

void update_tray_tooltip(App& app, TrayShell& shell, double now_ms) {
  if (!shell.tray) return;
  Tray& tray = *shell.tray;
  std::optional<std::string> now = tray_recording_time(app, now_ms);
  if (now == tray.shown_time) return;
  const std::string tooltip = now ? fmt::format("{} {}", kTrayTooltip, *now) : std::string(kTrayTooltip);
  if (auto written = tray.icon->set_tooltip(tooltip); !written) {
    log()->debug("the tray kept its tooltip: {}", written.error().text());
  }
  tray.shown_time = std::move(now);
}

std::vector<TrayCommand> poll_tray_menu(TrayShell& shell) {
  std::vector<TrayCommand> commands;
  if (!shell.tray || shell.service == nullptr) return commands;
  const Tray& tray = *shell.tray;
  for (const std::string& id : shell.service->take_menu_events()) {
    if (id == tray.new_recording_id) {
      commands.push_back(TrayCommand::NewRecording);
    } else if (id == tray.open_project_id) {
      commands.push_back(TrayCommand::OpenProject);
    } else if (id == tray.quit_id) {
      commands.push_back(TrayCommand::Quit);
    }
  }
  return commands;
}

void apply_tray_commands(App& app, Frame& frame, std::span<const TrayCommand> commands) {
  for (const TrayCommand command : commands) {
    const bool recording = std::holds_alternative<RecordingScreen>(app.screen);
    switch (command) {
      case TrayCommand::NewRecording:
        if (!recording) go_to_picker(app, frame);
        frame.host.send(window_command::Focus{});
        break;
      case TrayCommand::OpenProject:
        if (recording) {
          log()->info("ignored the tray's Open Project during a recording");
          break;
        }
        if (app.services.pick_project_folder) open_picked(app, frame, app.services.pick_project_folder(), "tray");
        break;
      case TrayCommand::Quit:
        app.quitting = true;
        frame.host.close_window();
        break;
    }
  }
}

FrameHooks::Step tray_step(std::shared_ptr<TrayShell> shell) {
  return [shell = std::move(shell)](App& app, Frame& frame) {
    if (!app.tray_initialised) create_tray(app, *shell);
    if (!shell->tray) return;
    update_tray_tooltip(app, *shell, shell->now_ms ? shell->now_ms() : recording::process_time_ms());
    const std::vector<TrayCommand> commands = poll_tray_menu(*shell);
    apply_tray_commands(app, frame, commands);
    frame.host.request_repaint_after(kTrayRepaint);
  };
}

}  // namespace kr::app

#pragma once
// The tray icon beside the main window: a menu with "New Recording…",
// "Open Project…" and "Quit Kestrova" that works on every screen, and a
// tooltip that shows the recorded time while a recording runs.
//
// The frame update runs `tray_step` (FrameHooks::tray): on the first frame
// it makes the tray (`create_tray`); while one exists, every frame keeps the
// tooltip current, reads the menu's events and carries them out, and asks
// for another frame within 250 ms so that the tooltip's time moves and menu
// clicks are seen without input on the window. The environment variable
// KR_NO_TRAY (any value, also empty) switches the tray off for a run; a
// desktop without a tray host has none either, and the program works
// without it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/screenshots.hpp"
#include "platform/tray.hpp"
#include "app/shell/app.hpp"

namespace kr::app {

// What the tray's menu asks the frame for.
enum class TrayCommand : std::uint8_t { NewRecording, OpenProject, Quit };

// The live tray: the icon, the identifiers the service gave the menu's
// items, and the recording time last put into the tooltip (none while the
// tooltip is the plain program name).
struct Tray {
  std::unique_ptr<platform::TrayIcon> icon;
  std::string new_recording_id;
  std::string open_project_id;
  std::string quit_id;
  std::optional<std::string> shown_time;
};

// The tray's part of the shell, kept between frames by `tray_step`.
struct TrayShell {
  // The desktop's tray by default.
  platform::TrayService* service = &platform::system_tray();
  // The program's application icon (RGBA), read when the tray is made.
  std::function<Result<platform::Screenshot>()> app_icon;
  // Milliseconds on the recorder's process clock (the recording sessions'
  // clock); the process time by default.
  std::function<double()> now_ms;
  std::optional<Tray> tray;
};

// The tooltip's program name, alone or before the recording time.
inline constexpr const char* kTrayTooltip = "Kestrova";

// The tray icon's picture: `icon` (any size, RGBA) resampled to the tray's
// 32 x 32 pixels with a three-lobe Lanczos filter.
// Errors: the image is empty or its pixel buffer does not match its size.
Result<platform::TrayIconImage> tray_icon_image(const platform::Screenshot& icon);

// The tooltip's recording time for `recorded_ms` milliseconds: a black
// circle, the whole minutes (not wrapped at an hour) and the seconds as two
// digits: "● 3:07", "● 62:05". A negative time counts as 0.
std::string tray_time_text(double recorded_ms);

// The recording time text at `now_ms` while the screen is the recording
// screen and its recorder has started; none otherwise.
std::optional<std::string> tray_recording_time(const App& app, double now_ms);

// Makes the tray once: sets `app.tray_initialised` and, unless KR_NO_TRAY
// is present or a step fails (menu, icon, tray service), fills `shell.tray`.
// Never fails outwards and says nothing.
void create_tray(App& app, TrayShell& shell);

// Puts the recording time into the tooltip when it changed since the last
// write ("Kestrova ● 3:07"), or the plain name back once the recording is
// over; so the tooltip is written at most once a second. A write the tray
// refuses leaves the tooltip as it was but still counts as shown.
void update_tray_tooltip(App& app, TrayShell& shell, double now_ms);

// The commands of every menu event waiting, in the order of arrival; events
// of items that are not the tray's are dropped.
std::vector<TrayCommand> poll_tray_menu(TrayShell& shell);

// Carries out the commands in order. "New Recording…" returns to the start
// picker (unless a recording runs) and brings the window to the front;
// "Open Project…" shows the project folder dialog and makes the chosen
// package the frame's open request (ignored during a recording: the
// recording would be lost); "Quit" closes the window for good.
void apply_tray_commands(App& app, Frame& frame, std::span<const TrayCommand> commands);

// The frame update's tray step over `shell`.
FrameHooks::Step tray_step(std::shared_ptr<TrayShell> shell);

}  // namespace kr::app

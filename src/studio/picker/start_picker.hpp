#pragma once
// The start picker: the floating bar shown while neither a recording nor a
// project is open. From left to right a close button, the four source tiles
// (Display, Window, Area, Device), the camera, microphone and system-audio
// buttons, the recent-projects button and the settings button; above the bar
// the notice pill and, when opened, the recent-projects panel.
//
// `start_picker` runs once per frame on the GUI thread while the picker is
// the screen (it fills `FrameHooks::draw_picker`). It draws, runs the jobs the
// picker owns (the capture-source probe's intake, the thumbnail loaders, the
// microphone meter), and returns what the user asked for; the frame update
// carries that out and sizes the window to `PickerState::desired_height`.
// Everything it keeps between frames lives in the `PickerState`.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "app/shell/app.hpp"
#include "app/shell/screen.hpp"
#include "app/picker/picker_state.hpp"
#include "audio/mic_meter.hpp"

namespace kr::studio {

using PickerClock = std::chrono::steady_clock;

// What the picker takes from outside besides the App: the clock and the
// services it starts. The defaults are the program's own.
struct PickerEnvironment {
  PickerClock::time_point now = PickerClock::now();
  // Starts a new capture-source probe (the Device tile without devices).
  std::function<void(app::PickerState&)> spawn_probe;
  // Opens a level meter on a microphone; none when it cannot be opened.
  std::function<std::optional<audio::LevelMeter>(std::string_view)> open_meter;
  // Whether a package's preview is being rendered right now.
  std::function<bool(const std::filesystem::path&)> preview_in_progress;
};

// The notice's text when the Device tile finds no phone or tablet.
inline constexpr std::string_view kNoDeviceNotice =
    "Connect an iPhone or iPad with a cable, unlock it and tap Trust, then click Device again";
// How long a notice shows.
inline constexpr std::chrono::seconds kNoticeLifetime{4};
// How long a notice that offers a project to open shows.
inline constexpr std::chrono::seconds kOfferNoticeLifetime{20};

// One frame of the picker over `picker`, in the main window's viewport. Reads
// the App's preferences (the recent list, for the settings menu) and changes
// only `picker`. The last control that fires in the frame gives the action.
app::PickerAction start_picker(app::App& app, app::Frame& frame, app::PickerState& picker,
                               const PickerEnvironment& environment = {});

// `start_picker` as the frame's picker hook, on the program's clock.
app::PickerAction start_picker_now(app::App& app, app::Frame& frame, app::PickerState& picker);

}  // namespace kr::studio

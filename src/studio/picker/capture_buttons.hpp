#pragma once
// The start picker's camera, microphone and system-audio buttons: each shows
// the current choice in words and opens its menu (studio/picker/menus.hpp)
// above itself; the microphone's shows the chosen microphone's live level.
// Also the intake of the capture-source probe's answer and the microphone
// meter's upkeep, which run before the bar is drawn.

#include <string>
#include <string_view>

#include "app/host/app_host.hpp"
#include "app/picker/picker_state.hpp"
#include "studio/picker/bar_parts.hpp"
#include "studio/picker/start_picker.hpp"

namespace kr::studio {

// The widest a button's label gets (points) before it is cut with "…".
inline constexpr float kCaptureLabelMaxWidth = 170;
// A button is this much wider than its label: icon, chevron and margins.
inline constexpr float kCaptureButtonExtra = 36 + 6 + 10 + 10;
inline constexpr float kCaptureButtonHeight = 34;

// Takes the probe's answer when it has come (`app::poll_capture_probe`),
// else asks for a look again after `app::kProbeRepaint`.
void take_capture_sources(app::PickerState& picker, app::AppHost& host);

// Before the microphone button: with no microphone chosen, the first whose
// label contains `KR_TEST_MIC` (when set to valid text) becomes the choice;
// then the chosen, listed microphone's meter is opened (at most once a
// second after a failed open) or kept, and any other meter dropped. Gives
// the level to show (0 to 1), none without a meter; a meter asks for a
// repaint after 50 ms.
std::optional<float> keep_mic_meter(app::PickerState& picker, const PickerEnvironment& environment,
                                    app::AppHost& host);

// The three buttons at `row` with their menus; `level` as `keep_mic_meter`
// gave it. True when the pointer is over one of them.
bool capture_buttons(app::PickerState& picker, BarRow& row, std::optional<float> level);

// A button's label: the chosen device's label, or `unset` when none is
// chosen or the chosen one is not listed.
std::string capture_label(const std::vector<app::DeviceChoice>& devices, const std::optional<std::string>& chosen,
                          std::string_view unset);

}  // namespace kr::studio

#pragma once
// The start picker's pop-up menus: the camera, microphone and system-audio
// menus of its capture buttons, and the menu of connected phones and tablets
// that its Device tile opens when there are several.
//
// Each draws its rows inside a pop-up the picker has opened (opening,
// placing and closing it are the picker's), from the values it is lent, and
// changes them in the frame of the click; the rows after a clicked one are
// still drawn, and see the new value. None keeps state. The camera,
// microphone and system-audio menus begin with `ui::apply_menu_style` of the
// colours they are given (the picker's palette entries 9 and 29 for the
// frame) and are at least `kPickerMenuMinWidth` wide; their rows are
// `ui::check_menu_item`s, ticked when the row's value is the current one.
// Ids compare byte for byte. Row ids come from the row's place in its list,
// so two devices of one label stay apart. GUI thread only.

#include <optional>
#include <span>
#include <string>

#include "audio/microphone.hpp"
#include "app/picker/sources.hpp"
#include "app/shell/screen.hpp"
#include "app/picker/picker_state.hpp"
#include "ui/picker_widgets.hpp"

namespace kr::studio {

inline constexpr float kPickerMenuMinWidth = 260;

// "Don't record camera" (ticked while `camera` is none), then one row per
// entry of `cameras` in order, labelled with its label and ticked while
// `camera` is its id. A click sets `camera` to none or to a copy of the id.
// A chosen id that is not listed ticks no row. True when a row was clicked.
bool camera_menu(const ui::MenuColours& colours, std::span<const app::DeviceChoice> cameras,
                 std::optional<std::string>& camera);

// The same rows for `microphones` ("default" first), headed by
// "Don't record microphone". A click on a microphone's row, also on the one
// already chosen, sets `microphone` to its id and then hands it to
// `audio::remember_capture_device` on `memory`, so that the editor opened
// next takes it over; the "default" row makes the memory forget its choice
// (the system's default is used). "Don't record microphone" empties
// `microphone` and leaves the memory as it is. True when a row was clicked.
bool microphone_menu(const ui::MenuColours& colours, std::span<const app::DeviceChoice> microphones,
                     std::optional<std::string>& microphone,
                     audio::CaptureDeviceMemory& memory = audio::process_capture_device_memory());

// "Don't record system audio" (ticked while `system_audio` is false, a click
// makes it false) and "Record system audio from all apps" (ticked while it is
// true, a click makes it true). While `available` is false the second row is
// greyed and takes no clicks, and keeps its tick while `system_audio` stays
// true. True when a row was clicked.
bool system_audio_menu(const ui::MenuColours& colours, bool available, bool& system_audio);

// One toolkit button per entry of `devices`, in order, labelled with its
// label, in the pop-up's own look. A click sets `picker.source_kind` to
// Device and `action` to `RecordNow` with `build_record_request(picker,
// Device)` whose `device_id` is a copy of the entry's id. It changes nothing
// else of `picker`, so `devices` may be its own list. True when a button was
// clicked.
bool device_chooser_menu(std::span<const app::DeviceChoice> devices, app::PickerState& picker,
                         app::PickerAction& action);

}  // namespace kr::studio

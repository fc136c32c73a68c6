#pragma once
// The rows of an editor microphone menu (the voice-over recorder's and the
// sidebar's): "System default" first, then every microphone, the chosen one
// ticked. GUI thread only.

#include "platform/audio_devices.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Inside an open menu: lists the microphones on its first opening for this
// editor (`app::microphone_menu_choices`), draws a ticked row per choice, and
// applies a click (the "System default" row stores none, here and in the
// process's memory; any other row that microphone). The rows after a clicked
// one are still drawn.
void capture_device_menu(app::EditorState& editor,
                         const platform::AudioDeviceService& devices = platform::system_audio_devices());

}  // namespace kr::studio

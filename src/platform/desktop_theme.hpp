#pragma once
// Whether the desktop prefers dark or light windows.
//
// On Linux the desktop says so through the settings portal on the session
// bus (org.freedesktop.portal.Settings, key "color-scheme" of the namespace
// "org.freedesktop.appearance"): 1 asks for dark, 2 for light, 0 for no
// preference.

#include <chrono>
#include <cstdint>
#include <optional>

namespace kr::platform {

enum class DesktopColourScheme : std::uint8_t { Dark, Light };

// The scheme a "color-scheme" value names: 1 dark, 2 light; none for 0 (no
// preference) and values of no meaning.
std::optional<DesktopColourScheme> colour_scheme_from_portal_value(std::uint32_t value);

// Asks the desktop's settings portal, waiting at most `timeout` for the
// answer. None when there is no session bus, no portal, no preference, or
// no answer in time. Opens a connection of its own per call; any thread.
std::optional<DesktopColourScheme> read_desktop_colour_scheme(
    std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

}  // namespace kr::platform

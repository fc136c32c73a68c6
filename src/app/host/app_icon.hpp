#pragma once
// The application's icon: a 256 x 256 RGBA PNG built into the program
// (kestrova-icon.png, drawn by make_icon.py beside it).

#include <cstdint>
#include <span>

#include "core/result.hpp"
#include "platform/screenshots.hpp"

namespace kr::app {

// The PNG file's bytes.
std::span<const std::uint8_t> app_icon_png();

// The icon's RGBA pixels; the error reads "app icon" with the decoder's
// reason when the built-in file does not decode.
Result<platform::Screenshot> decode_app_icon();

}  // namespace kr::app

#pragma once
// A drawn device around a recording of a phone or tablet screen: a body with
// side buttons, a rim, a black bezel and a camera, all as filled rectangles
// with curved corners, and the rectangle the recording is drawn into.
//
// Pure geometry: lengths are in the unit of the rectangle passed in.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/config/values.hpp"

namespace kr::engine {

enum class DeviceKind { Phone, PunchHole, Tablet };
enum class DeviceColor { Black, Silver, Natural, White };

inline constexpr std::array<DeviceKind, 3> kDeviceKinds = {DeviceKind::Phone, DeviceKind::PunchHole,
                                                           DeviceKind::Tablet};
inline constexpr std::array<DeviceColor, 4> kDeviceColors = {
    DeviceColor::Black, DeviceColor::Silver, DeviceColor::Natural, DeviceColor::White};

// "phone", "punch-hole", "tablet" and "Phone", "Punch-hole phone", "Tablet".
std::string_view device_kind_key(DeviceKind kind);
std::string_view device_kind_label(DeviceKind kind);
// "black", "silver", "natural", "white" and "Black", "Silver", "Natural", "White".
std::string_view device_color_key(DeviceColor color);
std::string_view device_color_label(DeviceColor color);

// The frame key of a device: kind key, "-", colour key ("punch-hole-silver").
std::string device_frame_key(DeviceKind kind, DeviceColor color);
// The device of a frame key: Unicode white space around it is ignored; the
// text is split at its last "-" and both sides must be exact keys (case
// matters). Absent otherwise.
std::optional<std::pair<DeviceKind, DeviceColor>> parse_device_frame_key(std::string_view text);

// One filled rectangle with curved corners.
struct MockupShape {
  std::string colour;  // "#rrggbb"
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double corner_radius = 0;
};

struct DeviceMockup {
  // Drawn in order under the recording: the buttons, body, rim, bezel and
  // (tablet) the camera dot.
  std::vector<MockupShape> body_shapes;
  // Drawn over the recording: a phone's camera cut-out; empty for a tablet.
  std::vector<MockupShape> overlay_shapes;
  project::Rect device;
  double device_corner_radius = 0;
  project::Rect screen;   // the device's screen, inside the bezel
  project::Rect content;  // where the recording goes, centred in the screen
  double content_corner_radius = 0;
};

// The device drawn for a recording shown in `rect`: the device is fitted
// into `rect` and centred, upright when the rectangle's aspect (width over
// height) is below 1.15, else on its side; the content keeps the rectangle's
// aspect and fits the device's screen. The content's corners follow the
// screen's when it fills at least 95% of the screen both ways.
DeviceMockup device_mockup_shapes(DeviceKind kind, DeviceColor color, const project::Rect& rect);

}  // namespace kr::engine

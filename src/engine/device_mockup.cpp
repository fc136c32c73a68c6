#include "engine/device_mockup.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace kr::engine {

namespace {

constexpr double kTiny = 0.000000001;
constexpr double kSidewaysAspect = 1.15;  // from this aspect on the device lies on its side

constexpr const char* kBezelColour = "#050506";
constexpr const char* kPhoneCameraColour = "#000000";
constexpr const char* kTabletCameraColour = "#1c1c20";

struct Proportions {
  double bezel_share;    // s
  double screen_aspect;  // q, width over height upright
  double body_radius;    // x short side
  double bezel_inset;    // t1, x short side
  double screen_inset;   // t2, x short side
};

constexpr Proportions kPhone{0.092, 6.0 / 13.0, 0.17, 0.014, 0.032};
constexpr Proportions kTablet{0.122, 0.7, 0.065, 0.011, 0.05};

struct Palette {
  const char* buttons;
  const char* body;
  const char* rim;
};

Palette palette(DeviceColor color) {
  switch (color) {
    case DeviceColor::Black: return {"#232326", "#55555b", "#2a2a2d"};
    case DeviceColor::Silver: return {"#aeb0b5", "#eceef0", "#c4c6ca"};
    case DeviceColor::Natural: return {"#9e9483", "#d9d1c4", "#b3a897"};
    case DeviceColor::White: return {"#d3d0ca", "#fbfaf8", "#e6e4e0"};
  }
  return {"#232326", "#55555b", "#2a2a2d"};
}

// `r` shrunk by `by` on every side, its sizes not below 0.
project::Rect inset(const project::Rect& r, double by) {
  return {r.x + by, r.y + by, std::max(r.width - 2 * by, 0.0), std::max(r.height - 2 * by, 0.0)};
}

MockupShape shape(const char* colour, double x, double y, double width, double height,
                  double radius) {
  return MockupShape{colour, x, y, width, height, radius};
}

// A phone button spanning fractions `from` to `to` of the long side.
struct Span {
  double from;
  double to;
};
constexpr Span kPhoneSideButtons[] = {{0.15, 0.19}, {0.23, 0.30}, {0.32, 0.39}};
constexpr Span kPhoneOtherButton{0.26, 0.36};
constexpr double kTabletButtonAt = 0.06;
constexpr double kTabletButtonLength = 0.06;

void add_buttons(std::vector<MockupShape>& shapes, DeviceKind kind, bool upright,
                 const project::Rect& d, double long_side, double m, const char* colour) {
  const double thick = 2 * m;
  const double left = d.x;
  const double top = d.y;
  const double right = d.x + d.width;
  const double bottom = d.y + d.height;
  if (kind == DeviceKind::Tablet) {
    const double at = kTabletButtonAt * long_side;
    const double length = kTabletButtonLength * long_side;
    if (upright) {
      shapes.push_back(shape(colour, right - m, top + at, thick, length, m));
    } else {
      shapes.push_back(shape(colour, left + at, top - m, length, thick, m));
    }
    return;
  }
  const auto place = [&](Span span, double edge) {
    const double at = span.from * long_side;
    const double length = (span.to - span.from) * long_side;
    if (upright) {
      shapes.push_back(shape(colour, edge, top + at, thick, length, m));
    } else {
      shapes.push_back(shape(colour, left + at, edge, length, thick, m));
    }
  };
  for (Span span : kPhoneSideButtons) place(span, upright ? left - m : bottom - m);
  place(kPhoneOtherButton, upright ? right - m : top - m);
}

}  // namespace

std::string_view device_kind_key(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Phone: return "phone";
    case DeviceKind::PunchHole: return "punch-hole";
    case DeviceKind::Tablet: return "tablet";
  }
  return "phone";
}

std::string_view device_kind_label(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Phone: return "Phone";
    case DeviceKind::PunchHole: return "Punch-hole phone";
    case DeviceKind::Tablet: return "Tablet";
  }
  return "Phone";
}

std::string_view device_color_key(DeviceColor color) {
  switch (color) {
    case DeviceColor::Black: return "black";
    case DeviceColor::Silver: return "silver";
    case DeviceColor::Natural: return "natural";
    case DeviceColor::White: return "white";
  }
  return "black";
}

std::string_view device_color_label(DeviceColor color) {
  switch (color) {
    case DeviceColor::Black: return "Black";
    case DeviceColor::Silver: return "Silver";
    case DeviceColor::Natural: return "Natural";
    case DeviceColor::White: return "White";
  }
  return "Black";
}

std::string device_frame_key(DeviceKind kind, DeviceColor color) {
  std::string key(device_kind_key(kind));
  key += '-';
  key += device_color_key(color);
  return key;
}

std::optional<std::pair<DeviceKind, DeviceColor>> parse_device_frame_key(std::string_view text) {
  text = core::trim_unicode_white_space(text);
  const std::size_t dash = text.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view kind_text = text.substr(0, dash);
  const std::string_view color_text = text.substr(dash + 1);
  const auto kind = std::find_if(kDeviceKinds.begin(), kDeviceKinds.end(),
                                 [&](DeviceKind k) { return device_kind_key(k) == kind_text; });
  const auto color = std::find_if(kDeviceColors.begin(), kDeviceColors.end(),
                                  [&](DeviceColor c) { return device_color_key(c) == color_text; });
  if (kind == kDeviceKinds.end() || color == kDeviceColors.end()) return std::nullopt;
  return std::pair{*kind, *color};
}

DeviceMockup device_mockup_shapes(DeviceKind kind, DeviceColor color, const project::Rect& rect) {
  const Proportions& p = kind == DeviceKind::Tablet ? kTablet : kPhone;
  const Palette colours = palette(color);
  const double c = rect.width / std::max(rect.height, kTiny);
  const bool upright = c < kSidewaysAspect;
  const double d0 = (1 - p.bezel_share) / p.screen_aspect + p.bezel_share;
  const double aspect = upright ? 1 / d0 : d0;

  DeviceMockup mockup;
  project::Rect& device = mockup.device;
  if (c > aspect) {
    device.height = rect.height;
    device.width = rect.height * aspect;
  } else {
    device.width = rect.width;
    device.height = rect.width / std::max(aspect, kTiny);
  }
  device.x = rect.x + (rect.width - device.width) / 2;
  device.y = rect.y + (rect.height - device.height) / 2;

  const double short_side = std::min(device.width, device.height);
  const double long_side = std::max(device.width, device.height);
  const double m = 0.009 * short_side;
  add_buttons(mockup.body_shapes, kind, upright, device, long_side, m, colours.buttons);

  const double radius = p.body_radius * short_side;
  mockup.device_corner_radius = radius;
  mockup.body_shapes.push_back(
      shape(colours.body, device.x, device.y, device.width, device.height, radius));

  const double rim_inset = 0.35 * p.bezel_inset * short_side;
  const project::Rect rim = inset(device, rim_inset);
  mockup.body_shapes.push_back(
      shape(colours.rim, rim.x, rim.y, rim.width, rim.height, radius - rim_inset));

  const double t1 = p.bezel_inset * short_side;
  const project::Rect bezel = inset(device, t1);
  mockup.body_shapes.push_back(
      shape(kBezelColour, bezel.x, bezel.y, bezel.width, bezel.height, radius - t1));

  const double t2 = p.screen_inset * short_side;
  const double unclamped_screen_height = bezel.height - 2 * t2;
  const project::Rect screen = inset(bezel, t2);
  mockup.screen = screen;

  const double cam = 0.012 * short_side;
  if (kind == DeviceKind::Tablet) {
    const double cx = upright ? screen.x + screen.width / 2 : (bezel.x + screen.x) / 2;
    const double cy = upright ? (bezel.y + screen.y) / 2 : screen.y + screen.height / 2;
    mockup.body_shapes.push_back(
        shape(kTabletCameraColour, cx - cam / 2, cy - cam / 2, cam, cam, cam / 2));
  } else {
    const double r = upright ? screen.width : screen.height;
    // Across the screen's top edge upright, along its left edge on its side.
    double along = 0;   // size along that edge
    double across = 0;  // size away from it
    double from_edge = 0;
    double corner = 0;
    if (kind == DeviceKind::PunchHole) {
      along = across = 0.034 * r;
      from_edge = 0.035 * r;
      corner = along / 2;
    } else {
      along = 0.3 * r;
      across = 0.088 * r;
      from_edge = 0.03 * r;
      corner = 0.044 * r;
    }
    if (upright) {
      mockup.overlay_shapes.push_back(shape(kPhoneCameraColour,
                                            screen.x + (screen.width - along) / 2,
                                            screen.y + from_edge, along, across, corner));
    } else {
      mockup.overlay_shapes.push_back(shape(kPhoneCameraColour, screen.x + from_edge,
                                            screen.y + (screen.height - along) / 2, across,
                                            along, corner));
    }
  }

  project::Rect& content = mockup.content;
  if (screen.width / std::max(unclamped_screen_height, kTiny) > c) {
    content.height = screen.height;
    content.width = c * screen.height;
  } else {
    content.width = screen.width;
    content.height = screen.width / std::max(c, kTiny);
  }
  content.x = screen.x + (screen.width - content.width) / 2;
  content.y = screen.y + (screen.height - content.height) / 2;
  const bool fills = content.width >= 0.95 * screen.width && content.height >= 0.95 * screen.height;
  mockup.content_corner_radius = fills ? std::max(radius - t1 - t2, 0.02 * short_side)
                                       : 0.012 * short_side;
  return mockup;
}

}  // namespace kr::engine

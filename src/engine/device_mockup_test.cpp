#include "engine/device_mockup.hpp"

#include <gtest/gtest.h>

namespace kr::engine {
namespace {

using project::Rect;

TEST(DeviceFrameKey, FormatsAndParses) {
  EXPECT_EQ(device_frame_key(DeviceKind::Tablet, DeviceColor::White), "tablet-white");
  EXPECT_EQ(device_frame_key(DeviceKind::PunchHole, DeviceColor::Silver), "punch-hole-silver");
  for (DeviceKind kind : kDeviceKinds) {
    for (DeviceColor color : kDeviceColors) {
      const auto parsed = parse_device_frame_key(device_frame_key(kind, color));
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(parsed->first, kind);
      EXPECT_EQ(parsed->second, color);
    }
  }
  const auto spaced = parse_device_frame_key(" \t phone-black\u3000");
  ASSERT_TRUE(spaced.has_value());
  EXPECT_EQ(spaced->first, DeviceKind::Phone);
  EXPECT_EQ(spaced->second, DeviceColor::Black);
  for (const char* text : {"Phone-black", "phone", "phone-gold", "punch-black", "", "-",
                           "phone-black-", "tablet--white", "phone-Black"}) {
    EXPECT_FALSE(parse_device_frame_key(text).has_value()) << text;
  }
  EXPECT_EQ(device_kind_label(DeviceKind::PunchHole), "Punch-hole phone");
  EXPECT_EQ(device_color_label(DeviceColor::Natural), "Natural");
}

void expect_shape(const MockupShape& shape, const char* colour, Rect rect, double radius,
                  const char* what) {
  EXPECT_EQ(shape.colour, colour) << what;
  EXPECT_NEAR(shape.x, rect.x, 1e-9) << what;
  EXPECT_NEAR(shape.y, rect.y, 1e-9) << what;
  EXPECT_NEAR(shape.width, rect.width, 1e-9) << what;
  EXPECT_NEAR(shape.height, rect.height, 1e-9) << what;
  EXPECT_NEAR(shape.corner_radius, radius, 1e-9) << what;
}

TEST(DeviceMockup, UprightPhone) {
  const DeviceMockup mockup =
      device_mockup_shapes(DeviceKind::Phone, DeviceColor::Silver, Rect{0, 0, 1080, 1920});
  const double width = 1920 * 0.4855940433797345;
  EXPECT_NEAR(mockup.device.width, width, 1e-9);
  EXPECT_NEAR(width, 932.34, 0.005);
  EXPECT_EQ(mockup.device.height, 1920);
  EXPECT_NEAR(mockup.device.x, (1080 - width) / 2, 1e-9);
  EXPECT_NEAR(mockup.device.x, 73.83, 0.005);
  EXPECT_EQ(mockup.device.y, 0);
  const double s = width;  // the short side
  const double m = 0.009 * s;
  EXPECT_NEAR(mockup.device_corner_radius, 158.50, 0.005);
  const double t1 = 0.014 * s;
  const double t2 = 0.032 * s;
  EXPECT_NEAR(t1, 13.05, 0.005);
  EXPECT_NEAR(t2, 29.83, 0.005);

  ASSERT_EQ(mockup.body_shapes.size(), 7u);
  const double x0 = mockup.device.x;
  const double g = 1920;
  expect_shape(mockup.body_shapes[0], "#aeb0b5", {x0 - m, 0.15 * g, 2 * m, (0.19 - 0.15) * g}, m,
               "left button 1");
  expect_shape(mockup.body_shapes[1], "#aeb0b5", {x0 - m, 0.23 * g, 2 * m, (0.30 - 0.23) * g}, m,
               "left button 2");
  expect_shape(mockup.body_shapes[2], "#aeb0b5", {x0 - m, 0.32 * g, 2 * m, (0.39 - 0.32) * g}, m,
               "left button 3");
  expect_shape(mockup.body_shapes[3], "#aeb0b5",
               {x0 + width - m, 0.26 * g, 2 * m, (0.36 - 0.26) * g}, m, "right button");
  const double r = 0.17 * s;
  expect_shape(mockup.body_shapes[4], "#eceef0", {x0, 0, width, 1920}, r, "body");
  const double rim = 0.35 * t1;
  expect_shape(mockup.body_shapes[5], "#c4c6ca",
               {x0 + rim, rim, width - 2 * rim, 1920 - 2 * rim}, r - rim, "rim");
  const Rect bezel{x0 + t1, t1, width - 2 * t1, 1920 - 2 * t1};
  expect_shape(mockup.body_shapes[6], "#050506", bezel, r - t1, "bezel");

  const Rect screen{bezel.x + t2, bezel.y + t2, bezel.width - 2 * t2, bezel.height - 2 * t2};
  EXPECT_NEAR(mockup.screen.x, screen.x, 1e-9);
  EXPECT_NEAR(mockup.screen.height, screen.height, 1e-9);

  // The phone's pill: 0.3 r long and 0.088 r thick, 0.03 r below the screen's top.
  ASSERT_EQ(mockup.overlay_shapes.size(), 1u);
  const double w = screen.width;
  expect_shape(mockup.overlay_shapes[0], "#000000",
               {screen.x + (w - 0.3 * w) / 2, screen.y + 0.03 * w, 0.3 * w, 0.088 * w}, 0.044 * w,
               "pill");

  // The 9:16 content is wider than the 6:13 screen: it fits its width, is
  // shorter than 95% of its height and gets the small radius.
  EXPECT_NEAR(mockup.content.width, screen.width, 1e-9);
  EXPECT_NEAR(mockup.content.height, screen.width / 0.5625, 1e-9);
  EXPECT_NEAR(mockup.content.y, screen.y + (screen.height - mockup.content.height) / 2, 1e-9);
  EXPECT_LT(mockup.content.height, 0.95 * screen.height);
  EXPECT_NEAR(mockup.content_corner_radius, 0.012 * s, 1e-9);
}

TEST(DeviceMockup, PhoneOnItsSide) {
  const DeviceMockup mockup =
      device_mockup_shapes(DeviceKind::PunchHole, DeviceColor::Black, Rect{0, 0, 1920, 1080});
  // Wider than 16:9: it fills the width and is centred vertically.
  EXPECT_EQ(mockup.device.width, 1920);
  EXPECT_NEAR(mockup.device.height, 932.34, 0.005);
  EXPECT_NEAR(mockup.device.y, (1080 - mockup.device.height) / 2, 1e-9);
  const double m = 0.009 * mockup.device.height;
  const double bottom = mockup.device.y + mockup.device.height;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(mockup.body_shapes[i].y, bottom - m, 1e-9) << i;
    EXPECT_NEAR(mockup.body_shapes[i].height, 2 * m, 1e-9) << i;
    EXPECT_GT(mockup.body_shapes[i].width, mockup.body_shapes[i].height) << i;
  }
  EXPECT_NEAR(mockup.body_shapes[3].y, mockup.device.y - m, 1e-9);
  EXPECT_NEAR(mockup.body_shapes[3].x, mockup.device.x + 0.26 * mockup.device.width, 1e-9);
  EXPECT_EQ(mockup.body_shapes[4].colour, "#55555b");

  // The punch hole: 0.034 r wide, 0.035 r from the screen's left edge, r its height.
  ASSERT_EQ(mockup.overlay_shapes.size(), 1u);
  const Rect& screen = mockup.screen;
  const double r = screen.height;
  expect_shape(mockup.overlay_shapes[0], "#000000",
               {screen.x + 0.035 * r, screen.y + (r - 0.034 * r) / 2, 0.034 * r, 0.034 * r},
               0.017 * r, "punch hole");
}

TEST(DeviceMockup, AspectOf115LiesOnItsSide) {
  const DeviceMockup side =
      device_mockup_shapes(DeviceKind::Phone, DeviceColor::White, Rect{0, 0, 115, 100});
  EXPECT_GT(side.device.width, side.device.height);
  const DeviceMockup upright =
      device_mockup_shapes(DeviceKind::Phone, DeviceColor::White, Rect{0, 0, 114.9, 100});
  EXPECT_LT(upright.device.width, upright.device.height);
}

TEST(DeviceMockup, ContentCornersFollowTheScreenWhenItFills) {
  // First find the screen's aspect, then show a recording of that aspect.
  const DeviceMockup probe =
      device_mockup_shapes(DeviceKind::Phone, DeviceColor::Black, Rect{0, 0, 1080, 1920});
  const double aspect = probe.screen.width / probe.screen.height;
  const DeviceMockup filled = device_mockup_shapes(DeviceKind::Phone, DeviceColor::Black,
                                                   Rect{50, 20, 1000 * aspect, 1000});
  EXPECT_NEAR(filled.content.x, filled.screen.x, 1e-6);
  EXPECT_NEAR(filled.content.width, filled.screen.width, 1e-6);
  EXPECT_NEAR(filled.content.height, filled.screen.height, 1e-6);
  const double s = filled.device.width;
  EXPECT_NEAR(filled.content_corner_radius, (0.17 - 0.014 - 0.032) * s, 1e-9);

  // A square recording in an upright phone is limited by the screen's width.
  const DeviceMockup square =
      device_mockup_shapes(DeviceKind::Phone, DeviceColor::Black, Rect{0, 0, 1000, 1000});
  EXPECT_NEAR(square.content.width, square.screen.width, 1e-9);
  EXPECT_NEAR(square.content.height, square.screen.width, 1e-9);
  EXPECT_NEAR(square.content_corner_radius, 0.012 * square.device.width, 1e-9);
}

TEST(DeviceMockup, Tablet) {
  const DeviceMockup upright =
      device_mockup_shapes(DeviceKind::Tablet, DeviceColor::Natural, Rect{0, 0, 800, 1000});
  const Rect& d = upright.device;
  const double s = std::min(d.width, d.height);
  const double g = std::max(d.width, d.height);
  const double m = 0.009 * s;
  ASSERT_EQ(upright.body_shapes.size(), 5u);
  EXPECT_TRUE(upright.overlay_shapes.empty());
  expect_shape(upright.body_shapes[0], "#9e9483", {d.x + d.width - m, d.y + 0.06 * g, 2 * m, 0.06 * g},
               m, "button");
  EXPECT_EQ(upright.body_shapes[1].colour, "#d9d1c4");
  EXPECT_NEAR(upright.device_corner_radius, 0.065 * s, 1e-9);
  const double cam = 0.012 * s;
  const double bezel_top = d.y + 0.011 * s;
  const Rect& screen = upright.screen;
  EXPECT_NEAR(screen.y, bezel_top + 0.05 * s, 1e-9);
  expect_shape(upright.body_shapes[4], "#1c1c20",
               {screen.x + screen.width / 2 - cam / 2, (bezel_top + screen.y) / 2 - cam / 2, cam, cam},
               cam / 2, "camera");

  const DeviceMockup side =
      device_mockup_shapes(DeviceKind::Tablet, DeviceColor::Natural, Rect{0, 0, 1000, 600});
  const Rect& ds = side.device;
  const double ss = std::min(ds.width, ds.height);
  const double gs = std::max(ds.width, ds.height);
  expect_shape(side.body_shapes[0], "#9e9483",
               {ds.x + 0.06 * gs, ds.y - 0.009 * ss, 0.06 * gs, 0.018 * ss}, 0.009 * ss, "button");
  const Rect& ss_screen = side.screen;
  EXPECT_NEAR(side.body_shapes[4].y + side.body_shapes[4].height / 2,
              ss_screen.y + ss_screen.height / 2, 1e-9);
  EXPECT_NEAR(side.body_shapes[4].x + side.body_shapes[4].width / 2,
              (ds.x + 0.011 * ss + ss_screen.x) / 2, 1e-9);
}

TEST(DeviceMockup, DegenerateRectanglesKeepSizesAtZero) {
  const DeviceMockup mockup =
      device_mockup_shapes(DeviceKind::Phone, DeviceColor::Black, Rect{5, 5, 0, 0});
  EXPECT_EQ(mockup.screen.width, 0);
  EXPECT_EQ(mockup.screen.height, 0);
  EXPECT_EQ(mockup.content.width, 0);
  EXPECT_EQ(mockup.content.height, 0);
}

}  // namespace
}  // namespace kr::engine

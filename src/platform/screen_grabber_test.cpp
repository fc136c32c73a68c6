#include "platform/screen_grabber.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/testing/services.hpp"
#include "platform/testing/x11_test_display.hpp"

namespace kr::platform {
namespace {

TEST(I420, KnownColoursAndTheMeanOfEachBlock) {
  struct Case {
    const char* what;
    std::uint8_t r, g, b;
    Yuv yuv;
  };
  // BT.709, limited range: black 16/128/128, white 235, the primaries as
  // the matrix gives them.
  const Case cases[] = {
      {"black", 0, 0, 0, {16, 128, 128}},         {"white", 255, 255, 255, {235, 128, 128}},
      {"grey", 128, 128, 128, {126, 128, 128}},   {"red", 255, 0, 0, {63, 102, 240}},
      {"green", 0, 255, 0, {173, 42, 26}},        {"blue", 0, 0, 255, {32, 240, 118}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bt709_limited(c.r, c.g, c.b), c.yuv) << c.what;
    // A 4 × 2 picture of the colour, its rows 24 bytes apart.
    std::vector<std::byte> pixels(24 * 2, std::byte{0x55});
    for (int row = 0; row < 2; ++row)
      for (int x = 0; x < 4; ++x) {
        std::byte* p = pixels.data() + row * 24 + x * 4;
        p[0] = std::byte{c.b};
        p[1] = std::byte{c.g};
        p[2] = std::byte{c.r};
      }
    std::vector<std::byte> frame(i420_frame_bytes(4, 2));
    convert_bgrx_to_i420(pixels.data(), 24, 4, 2, frame);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::uint8_t(frame[i]), c.yuv.y) << c.what;
    for (int i = 8; i < 10; ++i) EXPECT_EQ(std::uint8_t(frame[i]), c.yuv.u) << c.what;
    for (int i = 10; i < 12; ++i) EXPECT_EQ(std::uint8_t(frame[i]), c.yuv.v) << c.what;
  }
  // A block of two white and two black pixels has the chroma of grey and
  // each pixel its own luma.
  alignas(4) const std::uint8_t mixed[16] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
  std::vector<std::byte> frame(i420_frame_bytes(2, 2));
  convert_bgrx_to_i420(reinterpret_cast<const std::byte*>(mixed), 8, 2, 2, frame);
  EXPECT_EQ(std::uint8_t(frame[0]), 235);
  EXPECT_EQ(std::uint8_t(frame[1]), 16);
  EXPECT_EQ(std::uint8_t(frame[2]), 16);
  EXPECT_EQ(std::uint8_t(frame[3]), 235);
  EXPECT_EQ(std::uint8_t(frame[4]), 128);
  EXPECT_EQ(std::uint8_t(frame[5]), 128);

  fill_i420_black(frame, 2, 2);
  EXPECT_EQ(std::uint8_t(frame[0]), 16);
  EXPECT_EQ(std::uint8_t(frame[5]), 128);
}

TEST(ScreenGrabber, OddSidesAndNoServerAreRefused) {
  auto service = x11_screen_grabber_service(":65000");
  EXPECT_FALSE(service->windows_apart());
  EXPECT_EQ(service->open_grabber({0, 0, 3, 4}, {}).error().text(),
            "The area to record must have an even width and height.");
  EXPECT_EQ(service->open_grabber({0, 0, 4, 4}, {}).error().text(), "The X display could not be opened for recording.");
}

// One grabbed I420 frame, looked at a pixel at a time.
struct Frame {
  std::uint32_t width = 0, height = 0;
  std::vector<std::byte> bytes;

  Yuv at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t luma = std::size_t(width) * height;
    const std::size_t chroma = (y / 2) * (width / 2) + x / 2;
    return {std::uint8_t(bytes[std::size_t(y) * width + x]), std::uint8_t(bytes[luma + chroma]),
            std::uint8_t(bytes[luma + luma / 4 + chroma])};
  }
};

Frame grab(ScreenGrabber& grabber) {
  Frame frame{grabber.region().width, grabber.region().height, std::vector<std::byte>(grabber.frame_bytes())};
  auto grabbed = grabber.grab(frame.bytes);
  EXPECT_TRUE(grabbed) << grabbed.error().text();
  return frame;
}

Yuv yuv_of(unsigned long rgb) {
  return bt709_limited(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

// Whether `frame` shows `rgb` at (x, y), within what scaling blurs near an
// edge.
::testing::AssertionResult shows(const Frame& frame, std::uint32_t x, std::uint32_t y, unsigned long rgb) {
  const Yuv got = frame.at(x, y), want = yuv_of(rgb);
  auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
  if (near(got.y, want.y) && near(got.u, want.u) && near(got.v, want.v)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at " << x << "," << y << ": Y/U/V " << int(got.y) << "/" << int(got.u)
                                       << "/" << int(got.v) << ", not " << int(want.y) << "/" << int(want.u) << "/"
                                       << int(want.v) << " of #" << std::hex << rgb;
}

constexpr unsigned long kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kYellow = 0xffff00;
constexpr unsigned long kMagenta = 0xff00ff, kCyan = 0x00ffff, kWhite = 0xffffff, kBlack = 0;

// Quadrants red, green (top right), blue (bottom left) and yellow of a
// picture `width` × `height`.
std::vector<test::X11TestDisplay::Patch> quadrants(unsigned width, unsigned height) {
  const unsigned w = width / 2, h = height / 2;
  return {{0, 0, w, h, kRed}, {int(w), 0, width - w, h, kGreen}, {0, int(h), w, height - h, kBlue},
          {int(w), int(h), width - w, height - h, kYellow}};
}

TEST(ScreenGrabberLive, HiddenWindowsShowWhatLiesBeneathThem) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // Screen 1, whose root's background picture a test may set.
  const std::string& display = services.display_screen_1;
  test::X11TestDisplay x(display);
  ASSERT_TRUE(x.ok());
  auto service = x11_screen_grabber_service(display);
  ASSERT_TRUE(service->windows_apart());

  // The root's background picture, as a desktop publishes it: dark orange.
  const Pixmap background = XCreatePixmap(x.get(), x.root(), 64, 64, unsigned(DefaultDepth(x.get(), DefaultScreen(x.get()))));
  GC gc = XCreateGC(x.get(), background, 0, nullptr);
  XSetForeground(x.get(), gc, 0x804000);
  XFillRectangle(x.get(), background, gc, 0, 0, 64, 64);
  XFreeGC(x.get(), gc);
  const unsigned long id = background;
  XChangeProperty(x.get(), x.root(), x.atom("_XROOTPMAP_ID"), XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&id), 1);

  // A pattern, a window to hide over it and another window above that one.
  const ::Window pattern = x.create_window({.x = 0, .y = 0, .width = 640, .height = 480, .override_redirect = true});
  x.paint_background(pattern, quadrants(640, 480));
  const ::Window hidden =
      x.create_window({.x = 200, .y = 150, .width = 240, .height = 180, .rgb = kMagenta, .override_redirect = true});
  const ::Window above =
      x.create_window({.x = 400, .y = 300, .width = 100, .height = 100, .rgb = kCyan, .override_redirect = true});
  (void)above;

  auto grabber = service->open_grabber({0, 0, 800, 600}, {.hidden_windows = {hidden}});
  ASSERT_TRUE(grabber) << grabber.error().text();
  Frame frame = grab(**grabber);
  // Where the hidden window stands: the pattern's quadrants; the window
  // above it stays.
  EXPECT_TRUE(shows(frame, 250, 200, kRed));
  EXPECT_TRUE(shows(frame, 400, 200, kGreen));
  EXPECT_TRUE(shows(frame, 250, 300, kBlue));
  EXPECT_TRUE(shows(frame, 350, 320, kYellow));
  EXPECT_TRUE(shows(frame, 420, 320, kCyan));
  EXPECT_TRUE(shows(frame, 100, 100, kRed));

  // Moved half off the pattern: beneath it there, the root's background.
  XMoveWindow(x.get(), hidden, 560, 400);
  x.delivered();
  frame = grab(**grabber);
  EXPECT_TRUE(shows(frame, 600, 440, kYellow));
  EXPECT_TRUE(shows(frame, 700, 500, 0x804000));
  EXPECT_TRUE(shows(frame, 250, 200, kRed));  // its old place shows the pattern as it is

  // Raised above the cyan window, which shows through it; unmapped, the
  // screen as it is.
  XMoveWindow(x.get(), hidden, 380, 280);
  XRaiseWindow(x.get(), hidden);
  x.delivered();
  frame = grab(**grabber);
  EXPECT_TRUE(shows(frame, 420, 320, kCyan));
  EXPECT_TRUE(shows(frame, 560, 440, kYellow));
  XUnmapWindow(x.get(), above);
  x.delivered();
  EXPECT_TRUE(shows(grab(**grabber), 420, 320, kYellow));

  // A grabber without the scene records the window as it shows.
  auto plain = service->open_grabber({0, 0, 800, 600}, {});
  ASSERT_TRUE(plain);
  EXPECT_TRUE(shows(grab(**plain), 420, 320, kMagenta));

  XDeleteProperty(x.get(), x.root(), x.atom("_XROOTPMAP_ID"));
  XFreePixmap(x.get(), background);
  XSync(x.get(), False);
}

TEST(ScreenGrabberLive, AHiddenWindowGoesWithItsWindowManagersFrame) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  ASSERT_TRUE(x.managed());
  auto service = x11_screen_grabber_service(services.wm_display);
  const ::Window pattern = x.create_window({.x = 0, .y = 0, .width = 1280, .height = 720, .override_redirect = true});
  x.paint_background(pattern, quadrants(1280, 720));
  // Managed, framed and decorated: the frame is what shows.
  const ::Window hidden = x.create_window({.title = "Controls", .x = 500, .y = 200, .width = 280, .height = 200,
                                           .rgb = kMagenta});
  XRaiseWindow(x.get(), hidden);
  ASSERT_TRUE(x.wait_until([&] { return x.longs(hidden, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }));
  ASSERT_GT(x.longs(hidden, "_NET_FRAME_EXTENTS", XA_CARDINAL)[2], 6u) << "no title bar above the window";
  const auto client = x.geometry(hidden);
  x.delivered();
  auto grabber = service->open_grabber({0, 0, 1280, 720}, {.hidden_windows = {hidden}});
  ASSERT_TRUE(grabber) << grabber.error().text();
  const Frame frame = grab(**grabber);
  // The client's area and the title bar just above it.
  EXPECT_TRUE(shows(frame, std::uint32_t(client.x + 20), std::uint32_t(client.y + 20), kRed));
  EXPECT_TRUE(shows(frame, std::uint32_t(client.x + 200), std::uint32_t(client.y + 180), kYellow));
  EXPECT_TRUE(shows(frame, std::uint32_t(client.x + 20), std::uint32_t(client.y - 6), kRed));
}

TEST(ScreenGrabberLive, AWindowTakeGrabsTheWindowsOwnPictureWhereverItGoes) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  auto service = x11_screen_grabber_service(services.display);
  const ::Window window = x.create_window({.x = 100, .y = 100, .width = 320, .height = 240, .override_redirect = true});
  x.paint_background(window, quadrants(320, 240));
  // Half of it covered.
  const ::Window cover =
      x.create_window({.x = 60, .y = 80, .width = 220, .height = 300, .rgb = kWhite, .override_redirect = true});
  (void)cover;

  auto grabber = service->open_grabber({100, 100, 320, 240}, {.window = window});
  ASSERT_TRUE(grabber) << grabber.error().text();
  auto whole = [&](const Frame& frame, int top, int height) {
    EXPECT_TRUE(shows(frame, 40, std::uint32_t(top + height / 4), kRed));
    EXPECT_TRUE(shows(frame, 280, std::uint32_t(top + height / 4), kGreen));
    EXPECT_TRUE(shows(frame, 40, std::uint32_t(top + height * 3 / 4), kBlue));
    EXPECT_TRUE(shows(frame, 280, std::uint32_t(top + height * 3 / 4), kYellow));
  };
  whole(grab(**grabber), 0, 240);

  // Moved, and then twice as large: the same picture, scaled into the frame.
  XMoveWindow(x.get(), window, 700, 300);
  x.delivered();
  whole(grab(**grabber), 0, 240);
  XResizeWindow(x.get(), window, 640, 480);
  x.paint_background(window, quadrants(640, 480));
  x.delivered();
  whole(grab(**grabber), 0, 240);
  // Wider than the frame's shape: fitted, black above and below.
  XResizeWindow(x.get(), window, 640, 240);
  x.paint_background(window, quadrants(640, 240));
  x.delivered();
  Frame wide = grab(**grabber);
  whole(wide, 60, 120);
  EXPECT_TRUE(shows(wide, 160, 20, kBlack));
  EXPECT_TRUE(shows(wide, 160, 220, kBlack));

  // Minimised (unmapped): its last picture stays.
  XUnmapWindow(x.get(), window);
  x.delivered();
  whole(grab(**grabber), 60, 120);

  // Closed: the grab says so.
  XDestroyWindow(x.get(), window);
  x.delivered();
  std::vector<std::byte> frame((*grabber)->frame_bytes());
  auto closed = (*grabber)->grab(frame);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().text(), "The window being recorded was closed.");
}

TEST(ScreenGrabberLive, ARegionPartlyOffTheScreenIsBlackThere) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window corner =
      x.create_window({.x = 1180, .y = 0, .width = 100, .height = 100, .rgb = kGreen, .override_redirect = true});
  (void)corner;
  auto grabber = x11_screen_grabber_service(services.display)->open_grabber({1200, -20, 160, 80}, {});
  ASSERT_TRUE(grabber) << grabber.error().text();
  const Frame frame = grab(**grabber);
  EXPECT_TRUE(shows(frame, 40, 40, kGreen));
  EXPECT_TRUE(shows(frame, 40, 6, kBlack));
  EXPECT_TRUE(shows(frame, 120, 40, kBlack));
}

}  // namespace
}  // namespace kr::platform

#include "platform/cursors.hpp"

#include <array>

#include <gtest/gtest.h>

#include "platform/testing/services.hpp"
#include "platform/testing/x11_test_display.hpp"
// After the test display, which brings in Xlib first.
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xfixes.h>

namespace kr::platform {
namespace {

TEST(CursorPixels, PremultipliedArgbBecomesStraightRgba) {
  const std::array<std::uint32_t, 4> argb = {
      0xff102030,  // opaque: unchanged
      0x80402010,  // half covered: colours divided by the alpha, rounded
      0x00ffffff,  // fully transparent: all zero, whatever the colour bits
      0x01ffffff,  // colour above the alpha (not premultiplied): clamped
  };
  EXPECT_EQ(rgba_from_premultiplied_argb(argb.data(), argb.size()),
            (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xff, 0x80, 0x40, 0x20, 0x80, 0, 0, 0, 0, 255, 255, 255, 1}));
}

TEST(CursorPixels, TheBuiltInArrowIsOpaqueWhereItIsDrawn) {
  const CursorImage arrow = builtin_arrow_cursor();
  ASSERT_EQ(arrow.rgba.size(), std::size_t{arrow.width} * arrow.height * 4);
  EXPECT_EQ(arrow.hotspot_x, 0);
  EXPECT_EQ(arrow.rgba[3], 255);                          // the tip
  EXPECT_EQ(arrow.rgba[(arrow.width - 1) * 4 + 3], 0);   // right of the tip: transparent
  for (std::size_t i = 0; i < arrow.rgba.size(); i += 4)
    EXPECT_TRUE(arrow.rgba[i + 3] == 255 || arrow.rgba[i + 3] == 0);
}

TEST(CursorsLive, TheWatcherSeesAWindowsCursorAsTheThemeDrawsIt) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  auto cursors = x11_cursor_service(services.display);
  const auto theme_beam = cursors->theme_cursor("xterm");
  ASSERT_TRUE(theme_beam.has_value()) << "no cursor theme with xterm";
  EXPECT_FALSE(cursors->theme_cursor("no-such-cursor-name").has_value());

  const ::Window window = x.create_window({.title = "Beam", .x = 600, .y = 400, .width = 100, .height = 100});
  const ::Cursor beam = XcursorLibraryLoadCursor(x.get(), "xterm");
  XDefineCursor(x.get(), window, beam);
  XWarpPointer(x.get(), 0, x.root(), 0, 0, 0, 0, 10, 10);
  XSync(x.get(), False);
  auto watcher = cursors->watch_cursor();
  ASSERT_TRUE(watcher) << watcher.error();
  const auto outside = (*watcher)->shown_cursor();
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ((*watcher)->shown_cursor(), outside);  // nothing changed

  // The test's connection hears of the cursor change as the watcher's does:
  // once it has, the watcher's notification is on its way too.
  int fixes_events = 0, fixes_errors = 0;
  ASSERT_TRUE(XFixesQueryExtension(x.get(), &fixes_events, &fixes_errors));
  XFixesSelectCursorInput(x.get(), x.root(), XFixesDisplayCursorNotifyMask);
  XSync(x.get(), False);
  XWarpPointer(x.get(), 0, x.root(), 0, 0, 0, 0, 650, 450);
  EXPECT_TRUE(x.wait_for_events([&](const XEvent& event) { return event.type == fixes_events + XFixesCursorNotify; },
                                [] { return false; }))
      << "the cursor did not change";
  x.delivered();
  const std::optional<std::uint64_t> inside = (*watcher)->shown_cursor();
  ASSERT_NE(inside, outside);
  const auto image = (*watcher)->shown_cursor_image(*inside);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(*image, *theme_beam);  // equal pixels are what ties it to the theme's cursor
  EXPECT_FALSE((*watcher)->shown_cursor_image(*inside + 1).has_value());
  EXPECT_EQ(cursors->pointer_position(), (Point{650, 450}));
  XFreeCursor(x.get(), beam);
}

}  // namespace
}  // namespace kr::platform

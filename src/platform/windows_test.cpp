#include "platform/windows.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "platform/screenshots.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/sleeper.hpp"
#include "platform/testing/x11_test_display.hpp"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

using test::start_sleeper;

// The windows a test makes, remembered so that listings can be cut down to
// them.
struct OurWindows {
  test::X11TestDisplay& x;
  std::set<WindowHandle> handles;

  ::Window make(const test::X11TestDisplay::WindowOptions& options) {
    const ::Window w = x.create_window(options);
    handles.insert(w);
    return w;
  }
};

// The windows of `service` that are among `ours`, in listing order.
std::vector<TopLevelWindow> listed(const WindowService& service, const std::set<WindowHandle>& ours) {
  std::vector<TopLevelWindow> out;
  for (auto& w : service.enumerate_windows())
    if (ours.count(w.handle) != 0) out.push_back(w);
  return out;
}

std::vector<std::string> titles(const std::vector<TopLevelWindow>& windows) {
  std::vector<std::string> out;
  for (const auto& w : windows) out.push_back(w.title);
  return out;
}

TEST(Windows, ProcessImageNames) {
  EXPECT_EQ(process_image_name(0), "");
  EXPECT_EQ(process_image_name(0x7ffffff0u), "");  // no such process
  EXPECT_EQ(process_image_name(static_cast<std::uint32_t>(::getpid())), "kr_platform_tests");

  // The last extension goes; a copy whose file was deleted keeps its name.
  test::TempFolder folder;
  const fs::path copy = folder.path() / "app.tar.exe";
  fs::copy_file("/bin/sleep", copy);
  Process child = start_sleeper(copy);
  const auto pid = static_cast<std::uint32_t>(child.pid());
  EXPECT_EQ(process_image_name(pid), "app.tar");
  fs::remove(copy);
  EXPECT_EQ(process_image_name(pid), "app.tar");
}

TEST(Windows, CaretAndCaptureExclusionWithoutCompositeAreUnsupportedOnX11) {
  auto service = x11_window_service(":65000");
  auto caret = service->caret_position();
  ASSERT_FALSE(caret.has_value());
  EXPECT_EQ(caret.error().text(), "Finding the text caret is not supported on this system.");
  // No server at all has no Composite extension either.
  auto excluded = service->set_excluded_from_capture(0x400001, true);
  ASSERT_FALSE(excluded.has_value());
  EXPECT_EQ(excluded.error().text(),
            "Keeping windows out of a screen capture without the X server's Composite extension is not supported on "
            "this system.");
  EXPECT_TRUE(service->set_excluded_from_capture(0x400001, false));
}

TEST(Windows, NoXServerMeansNoWindows) {
  auto service = x11_window_service(":65000");
  EXPECT_TRUE(service->enumerate_windows().empty());
  EXPECT_TRUE(service->list_own_windows().empty());
  EXPECT_FALSE(service->set_window_frame(0x400001, Rect{0, 0, 10, 10}));
  EXPECT_FALSE(service->activate_window(0x400001));
}

TEST(WindowsLive, ListsPickableWindowsFrontToBackWithoutAWindowManager) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  ASSERT_FALSE(x.managed());
  Process sleeper = start_sleeper();
  const auto pid = static_cast<std::uint32_t>(sleeper.pid());
  const auto self = static_cast<std::uint32_t>(::getpid());

  OurWindows ours{x, {}};
  auto make = [&](const test::X11TestDisplay::WindowOptions& options) { return ours.make(options); };
  make({.title = "Back", .x = 40, .y = 30, .width = 300, .height = 200, .border = 2, .pid = pid});
  const ::Window front = make({.title = "Front", .x = 400, .y = 60, .pid = pid});
  make({.latin1_name = "Caf\xe9", .x = 700, .y = 60, .width = 200, .height = 100, .pid = pid});
  make({.title = "Toolbar", .pid = pid, .type = "TOOLBAR"});
  make({.title = "Dock", .pid = pid, .type = "DOCK"});
  make({.title = "Utility", .pid = pid, .type = "UTILITY"});
  make({.title = "Menu", .pid = pid, .type = "MENU"});
  make({.title = "Desktop", .pid = pid, .type = "DESKTOP"});
  make({.title = "Transient", .pid = pid, .transient_for = front});
  make({.title = "Dialog", .x = 200, .y = 300, .width = 240, .height = 120, .pid = pid, .type = "DIALOG"});
  make({.pid = pid});  // no title
  make({.title = "Thin", .width = 1, .pid = pid});
  make({.title = "Override", .pid = pid, .override_redirect = true});
  make({.title = "Unmapped", .pid = pid, .map = false});
  make({.title = "No process", .x = 900, .y = 400, .width = 100, .height = 80});
  const ::Window own = make({.title = "Own", .x = 10, .y = 500, .width = 120, .height = 90, .pid = self});
  const ::Window own_hidden = make({.title = "Own hidden", .pid = self, .map = false});

  auto service = x11_window_service(services.display);
  const auto windows = listed(*service, ours.handles);
  EXPECT_EQ(titles(windows), (std::vector<std::string>{"Own", "No process", "Dialog", "Café", "Front", "Back"}));
  ASSERT_EQ(windows.size(), 6u);
  const TopLevelWindow& back = windows[5];
  // The frame is the window with its border (X places the border's outer
  // corner at the position asked for).
  EXPECT_EQ(back.bounds, (Rect{40, 30, 304, 204}));
  EXPECT_EQ(back.pid, pid);
  EXPECT_EQ(back.app_name, "sleep");
  EXPECT_EQ(back.scale, 1.0);
  EXPECT_FALSE(back.minimized);
  EXPECT_EQ(windows[4].bounds, (Rect{400, 60, 320, 240}));
  EXPECT_EQ(windows[1].pid, 0u);
  EXPECT_EQ(windows[1].app_name, "");
  EXPECT_EQ(windows[0].app_name, "kr_platform_tests");

  auto own_ids = service->list_own_windows();
  std::sort(own_ids.begin(), own_ids.end());
  std::vector<std::uint32_t> expected{static_cast<std::uint32_t>(own), static_cast<std::uint32_t>(own_hidden)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(own_ids, expected);
}

TEST(WindowsLive, ListsManagedWindowsWithTheirDecorations) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  ASSERT_TRUE(x.managed());
  Process sleeper = start_sleeper();
  const auto pid = static_cast<std::uint32_t>(sleeper.pid());

  OurWindows ours{x, {}};
  auto make = [&](const test::X11TestDisplay::WindowOptions& options) { return ours.make(options); };
  const ::Window editor = make({.title = "Editor", .x = 100, .y = 80, .width = 400, .height = 300, .pid = pid});
  make({.title = "Dock", .x = 0, .y = 0, .width = 1280, .height = 30, .pid = pid, .type = "DOCK"});
  make({.title = "Transient", .pid = pid, .transient_for = editor});
  const ::Window minimised = make({.title = "Minimised", .x = 600, .y = 100, .pid = pid});
  const ::Window elsewhere = make({.title = "Elsewhere", .x = 700, .y = 300, .pid = pid});
  const ::Window top = make({.title = "Top", .x = 300, .y = 400, .width = 200, .height = 150, .pid = pid});

  XIconifyWindow(x.get(), minimised, DefaultScreen(x.get()));
  ASSERT_TRUE(x.wait_until([&] {
    for (unsigned long s : x.longs(minimised, "_NET_WM_STATE", XA_ATOM))
      if (s == x.atom("_NET_WM_STATE_HIDDEN")) return true;
    return false;
  }));
  // To the second virtual desktop: not on screen, so not offered.
  const auto desktops = x.longs(x.root(), "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
  const bool several_desktops = !desktops.empty() && desktops[0] > 1;
  if (several_desktops) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = elsewhere;
    event.xclient.message_type = x.atom("_NET_WM_DESKTOP");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = 2;
    XSendEvent(x.get(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    ASSERT_TRUE(x.wait_until([&] {
      auto d = x.longs(elsewhere, "_NET_WM_DESKTOP", XA_CARDINAL);
      return !d.empty() && d[0] == 1;
    }));
  }

  auto service = x11_window_service(services.wm_display);
  const auto windows = listed(*service, ours.handles);
  std::vector<std::string> expected{"Top", "Minimised", "Editor"};
  if (!several_desktops) expected.insert(expected.begin() + 1, "Elsewhere");
  EXPECT_EQ(titles(windows), expected);
  ASSERT_GE(windows.size(), 3u);

  // The frame adds the decorations that the window manager reports.
  const auto extents = x.longs(top, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_GT(extents[2], 0u) << "openbox draws a title bar";
  const auto g = x.geometry(top);
  EXPECT_EQ(windows[0].bounds, (Rect{double(g.x) - extents[0], double(g.y) - extents[2],
                                     double(g.width + extents[0] + extents[1]),
                                     double(g.height + extents[2] + extents[3])}));
  EXPECT_FALSE(windows[0].minimized);
  // A look at the frame: the title bar and borders are inside it.
  const Rect& b = windows[0].bounds;
  if (auto shot = x11_screenshot_service(services.wm_display)
                      ->capture_display_screenshot(int(b.x), int(b.y), int(b.width), int(b.height))) {
    test::write_screenshot_png(*shot, "managed-window-frame.png");
  }
  const auto minimised_entry = std::find_if(windows.begin(), windows.end(), [](auto& w) { return w.title == "Minimised"; });
  ASSERT_NE(minimised_entry, windows.end());
  EXPECT_TRUE(minimised_entry->minimized);
  EXPECT_EQ(minimised_entry->app_name, "sleep");

  // Activating restores the minimised window and puts it in front.
  ASSERT_TRUE(service->activate_window(minimised));
  EXPECT_TRUE(x.wait_until([&] {
    auto active = x.longs(x.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    auto now = listed(*service, ours.handles);
    return !active.empty() && active[0] == minimised && !now.empty() && now[0].title == "Minimised" &&
           !now[0].minimized;
  }));
}

TEST(WindowsLive, SetsTheVisibleFrameWithAndWithoutAWindowManager) {
  KR_TEST_SERVICES_OR_FAIL(services);
  for (const std::string& display : {services.display, services.wm_display}) {
    SCOPED_TRACE(display);
    test::X11TestDisplay x(display);
    ASSERT_TRUE(x.ok());
    const ::Window w = x.create_window({.title = "Moved", .x = 50, .y = 60, .width = 300, .height = 200, .border = 1});
    auto service = x11_window_service(display);
    const Rect target{200, 150, 400, 300};
    ASSERT_TRUE(service->set_window_frame(w, target));
    auto frame_of = [&]() -> std::optional<Rect> {
      for (const auto& listed_window : service->enumerate_windows())
        if (listed_window.handle == w) return listed_window.bounds;
      return std::nullopt;
    };
    EXPECT_TRUE(x.wait_until([&] { return frame_of() == target; })) << "frame " << frame_of().value_or(Rect{}).x;

    if (x.managed()) {
      // A maximised window is unmaximised and then moved.
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = x.atom("_NET_WM_STATE");
      event.xclient.format = 32;
      event.xclient.data.l[0] = 1;  // add
      event.xclient.data.l[1] = static_cast<long>(x.atom("_NET_WM_STATE_MAXIMIZED_VERT"));
      event.xclient.data.l[2] = static_cast<long>(x.atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
      event.xclient.data.l[3] = 2;
      XSendEvent(x.get(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
      ASSERT_TRUE(x.wait_until([&] { return frame_of() && frame_of()->width > 1000; }));
      const Rect smaller{120, 90, 500, 320};
      ASSERT_TRUE(service->set_window_frame(w, smaller));
      EXPECT_TRUE(x.wait_until([&] { return frame_of() == smaller; }));

    }

    XDestroyWindow(x.get(), w);
    XSync(x.get(), False);
    EXPECT_FALSE(service->set_window_frame(w, target));
    EXPECT_FALSE(service->activate_window(w));
  }
}

// Sets the window's Motif decorations hint (what SDL's "bordered" sets).
void set_decorations(test::X11TestDisplay& x, ::Window w, bool on) {
  const long hints[5] = {2, 0, on ? 1 : 0, 0, 0};
  const ::Atom motif = x.atom("_MOTIF_WM_HINTS");
  XChangeProperty(x.get(), w, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
  XSync(x.get(), False);
}

// A move by the client area lands there exactly, also when it follows a
// change of decorations at once (the window manager reports the old frame's
// extents until it has framed the window anew).
TEST(WindowsLive, MovesAWindowByItsClientAreaWhateverItsFrame) {
  KR_TEST_SERVICES_OR_FAIL(services);
  for (const std::string& display : {services.display, services.wm_display}) {
    SCOPED_TRACE(display);
    test::X11TestDisplay x(display);
    ASSERT_TRUE(x.ok());
    const ::Window w = x.create_window({.title = "Bar", .x = 50, .y = 60, .width = 300, .height = 100});
    const auto at = [&](int px, int py) {
      return x.wait_until([&] {
        const auto g = x.geometry(w);
        return g.x == px && g.y == py;
      });
    };
    auto framed = x11_frame_extents(display, w);
    ASSERT_TRUE(framed) << framed.error().text();
    const bool managed = x.managed();
    EXPECT_EQ(*framed == FrameExtents{}, !managed) << "a window manager frames it";

    ASSERT_TRUE(x11_move_window_client(display, w, {200, 150}));
    EXPECT_TRUE(at(200, 150)) << x.geometry(w).x << "," << x.geometry(w).y;

    set_decorations(x, w, false);
    ASSERT_TRUE(x11_move_window_client(display, w, {360, 384}, false));
    EXPECT_TRUE(at(360, 384)) << x.geometry(w).x << "," << x.geometry(w).y;
    EXPECT_EQ(x11_frame_extents(display, w).value_or(FrameExtents{1}), FrameExtents{});

    set_decorations(x, w, true);
    ASSERT_TRUE(x11_move_window_client(display, w, {100, 90}, true));
    EXPECT_TRUE(at(100, 90)) << x.geometry(w).x << "," << x.geometry(w).y;

    XDestroyWindow(x.get(), w);
    XSync(x.get(), False);
    EXPECT_FALSE(x11_move_window_client(display, w, {10, 10}));
  }
  EXPECT_FALSE(x11_frame_extents(":99999", 1));
}

// Windows that come and go while several threads list them: a window that
// vanishes mid-read is left out, and the X errors that its reads raise stay
// on their own connections (Xlib's default handler would end the program).
TEST(WindowsLive, ListingWhileWindowsComeAndGoFromManyThreads) {
  KR_TEST_SERVICES_OR_FAIL(services);
  for (const std::string& display : {services.display, services.wm_display}) {
    SCOPED_TRACE(display);
    test::X11TestDisplay x(display);
    ASSERT_TRUE(x.ok());
    auto service = x11_window_service(display);
    std::atomic<bool> done{false};
    std::atomic<int> listings{0};
    std::vector<std::thread> listers;
    for (int t = 0; t < 3; ++t) {
      listers.emplace_back([&] {
        while (!done) {
          for (const auto& w : service->enumerate_windows()) EXPECT_FALSE(w.title.empty());
          service->list_own_windows();
          ++listings;
        }
      });
    }
    for (int i = 0; i < 40 || listings < 20; ++i) {
      const ::Window w = x.create_window({.title = "Fleeting " + std::to_string(i), .x = 10 * (i % 50), .y = 20,
                                          .width = 100, .height = 80, .map = false});
      XMapWindow(x.get(), w);
      // It shows for a moment: until the server (or the window manager) has
      // mapped it.
      EXPECT_TRUE(x.wait_until([&] { return x.is_viewable(w); }));
      XDestroyWindow(x.get(), w);
      XFlush(x.get());
    }
    done = true;
    for (auto& t : listers) t.join();
    EXPECT_GE(listings.load(), 20);
  }
}

}  // namespace
}  // namespace kr::platform

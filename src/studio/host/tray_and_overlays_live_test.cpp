// The tray, the window shape and the area overlay on the real window host:
// an X server without a window manager, a private session bus with a test
// tray host on it.

#include "studio/host/tray_and_overlays.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/private_bus.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/tray_host.hpp"
#include "platform/testing/user_folders.hpp"
#include "studio/host/run.hpp"
#include "studio/permissions/permissions_window.hpp"
#include "studio/picker/start_picker.hpp"
#include "app/permissions/permissions.hpp"
#include "app/overlays/window_overlay.hpp"
#include "platform/testing/xdotool.hpp"

// The X headers come last: their macros clash with the program's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include "platform/testing/x11_test_display.hpp"
#undef None
#undef True
#undef False

namespace kr::studio {
namespace {

using namespace std::chrono_literals;

// The pixels of a window's shape of `kind` as the X server holds it.
std::set<std::pair<int, int>> server_shape(::Display* x, ::Window window, int kind) {
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(x, window, kind, &count, &ordering);
  std::set<std::pair<int, int>> pixels;
  for (int i = 0; i < count; ++i)
    for (int y = rects[i].y; y < rects[i].y + rects[i].height; ++y)
      for (int px = rects[i].x; px < rects[i].x + rects[i].width; ++px) pixels.insert({px, y});
  if (rects) XFree(rects);
  return pixels;
}

std::set<std::pair<int, int>> pixels_of(const std::vector<platform::ShapeRect>& rects) {
  std::set<std::pair<int, int>> pixels;
  for (const auto& r : rects)
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) pixels.insert({x, y});
  return pixels;
}

// Draws frames of `app` until `done` holds (what a step led to has reached
// the App); false when it still does not after the overall limit.
bool draw_until(WindowHost& host, app::App& app, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    host.run(app, host.frames_drawn() + 1);
  }
  return true;
}

TEST(TrayOverlaysShapeLive, TheTrayTheBarsShapeAndTheAreaOverlayOnTheDesktop) {
  KR_TEST_SERVICES_OR_FAIL(services);
  auto bus = test::start_private_bus();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not available";
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address);
  test::ScopedEnv display("DISPLAY", services.display);
  test::ScopedEnv tray_on("KR_NO_TRAY", std::nullopt);
  test::ScopedEnv no_start_new("KR_START_NEW", std::nullopt);
  test::ScopedEnv no_permissions("KR_SHOW_PERMISSIONS", std::nullopt);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  test::TestWatcher watcher(bus->address);
  ASSERT_TRUE(watcher.ready());

  // A window behind the bar, as a desktop would have.
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window behind = x.create_window({.x = 0, .y = 0, .width = 1280, .height = 720, .rgb = 0x00aa00});
  x.listen(behind, ButtonPressMask);

  RunOptions run;
  run.fonts.script_faces = false;
  auto opened = WindowHost::open(main_window_options(run));
  ASSERT_TRUE(opened) << opened.error().text();
  WindowHost& host = **opened;

  const char* argv[] = {"kestrova"};
  app::AppStart start{argv};
  start.services.spawn_update_check = [](core::RepaintRequest) {};
  start.services.start_voice_services = [] {};
  int dialogs = 0;
  start.services.pick_project_folder = [&]() -> std::optional<std::filesystem::path> {
    ++dialogs;
    return std::nullopt;
  };
  // The picker reports its bar at the bottom and an open pop-up above it.
  const app::PointRect bar{0, 518, 1200, 82};
  const app::PointRect popup{300, 120, 600, 300};
  std::optional<app::PickerAction> next_action;
  start.hooks.draw_picker = [&](app::App&, app::Frame&, app::PickerState& picker) -> app::PickerAction {
    picker.bar_rect = bar;
    picker.panel_rect = popup;
    return std::exchange(next_action, std::nullopt).value_or(app::picker_action::None{});
  };
  ShellSteps steps = install_tray_overlays_and_shape(start, host);
  ASSERT_TRUE(start.native_window);
  double now_ms = 0;
  steps.tray->now_ms = [&] { return now_ms; };
  std::unique_ptr<app::App> app = app::create_app(std::move(start));
  const auto frames = [&](int count) { host.run(*app, host.frames_drawn() + count); };
  const auto frames_until = [&](const std::function<bool()>& done) { return draw_until(host, *app, done); };
  frames(3);

  // The tray registered with the tray host.
  ASSERT_TRUE(watcher.wait_for_registration());
  const auto names = watcher.registered();
  ASSERT_EQ(names.size(), 1u);
  test::ItemClient tray_host(bus->address, names[0]);
  EXPECT_EQ(tray_host.tooltip_title(), "Kestrova");

  // "Open Project…" clicked in the tray reaches the frame.
  ASSERT_TRUE(tray_host.click(2)) << tray_host.last_error();
  EXPECT_TRUE(frames_until([&] { return dialogs > 0; }));
  EXPECT_EQ(dialogs, 1);

  // The bar and its pop-up are the window's only shape, for drawing and input.
  const ::Window bar_window = static_cast<::Window>(app->window_shape->x11_window);
  const float ppp = host.pixels_per_point();
  const auto expected =
      pixels_of(app::shape_rectangles(app::shape_entries(std::vector<app::RoundedRect>{{bar, 10}, {popup, 10}}, ppp)));
  const auto bounding = server_shape(x.get(), bar_window, ShapeBounding);
  EXPECT_EQ(bounding.size(), expected.size());
  EXPECT_TRUE(bounding == expected) << "first pixel of the shape " << bounding.begin()->first << ","
                                    << bounding.begin()->second << " (expected " << expected.begin()->first << ","
                                    << expected.begin()->second << ")";
  EXPECT_TRUE(server_shape(x.get(), bar_window, ShapeInput) == expected);
  // A click beside them reaches the window behind; one on the bar does not:
  // the next press that reaches the window behind is that of a second click
  // beside the bar.
  const auto g = x.geometry(bar_window);
  EXPECT_EQ(g.height, static_cast<unsigned>(600 * ppp));
  const int beside_x = g.x + static_cast<int>(100 * ppp), beside_y = g.y + static_cast<int>(460 * ppp);
  ASSERT_TRUE(x.click(beside_x, beside_y));
  const auto beside = x.next_button_press();
  ASSERT_TRUE(beside) << "the click beside the bar reached no window";
  EXPECT_EQ(beside->window, behind);
  ASSERT_TRUE(x.click(g.x + static_cast<int>(600 * ppp), g.y + static_cast<int>(560 * ppp)));
  ASSERT_TRUE(x.click(beside_x, 0));
  const auto after_bar = x.next_button_press();
  ASSERT_TRUE(after_bar);
  EXPECT_EQ(after_bar->window, behind);
  EXPECT_EQ(after_bar->y_root, 0) << "the click on the bar reached the window behind";
  // While the press on the bar is new, the toolkit holds the pointer grabbed;
  // its next frames let go.
  EXPECT_TRUE(frames_until([&] { return x.pointer_free(); }));

  // A recording of 1 h 2 min 5 s shows in the tooltip.
  app->screen = app::RecordingScreen{app::RecorderScreen{.sessions = app::RecordingSessions{{}, 1000.0}}};
  now_ms = 1000 + 3'725'000;
  frames(1);
  EXPECT_EQ(tray_host.tooltip_title(), "Kestrova \u25CF 62:05");
  app->screen = app::PickerScreen{};
  frames(1);
  EXPECT_EQ(tray_host.tooltip_title(), "Kestrova");

  // The area overlay covers the display; Escape closes it.
  next_action = app::picker_action::SelectArea{};
  frames(3);
  ASSERT_TRUE(steps.overlays->area);
  const ::Window overlay = static_cast<::Window>(steps.overlay_windows->native_window(app::kAreaOverlayTitle));
  ASSERT_NE(overlay, 0u);
  const auto og = x.geometry(overlay);
  EXPECT_EQ(og.x, 0);
  EXPECT_EQ(og.y, 0);
  EXPECT_EQ(og.width, 1280u);
  EXPECT_EQ(og.height, 720u);
  frames(3);
  if (auto shot = platform::x11_screenshot_service(services.display)->capture_display_screenshot(0, 0, 1280, 720))
    test::write_screenshot_png(*shot, "area-overlay.png");
  // The key goes to the window under the pointer (no window manager here).
  ASSERT_TRUE(x.move_pointer(640, 360));
  XTestFakeKeyEvent(x.get(), XKeysymToKeycode(x.get(), XK_Escape), 1, 0);
  XTestFakeKeyEvent(x.get(), XKeysymToKeycode(x.get(), XK_Escape), 0, 0);
  XSync(x.get(), 0);
  EXPECT_TRUE(frames_until([&] { return !steps.overlays->area; }));
  EXPECT_FALSE(steps.overlays->area);
  EXPECT_FALSE(app->area_select);
  EXPECT_EQ(app::screen_name(app->screen), "picker");
  EXPECT_EQ(steps.overlay_windows->native_window(app::kAreaOverlayTitle), 0u);
  app.reset();
}

// The program's App on the window manager's display with the real overlay
// windows, its per-user folders the test's own, without a tray; the picker
// answers what the test gives it. KR_SHOW_PERMISSIONS is `permissions`.
struct ProgramOnDesktop {
  explicit ProgramOnDesktop(const test::TestServices& services,
                            std::optional<std::string> permissions = std::nullopt)
      : services(services), permissions("KR_SHOW_PERMISSIONS", std::move(permissions)) {}

  bool start() {
    RunOptions run;
    run.fonts.script_faces = false;
    auto opened = WindowHost::open(main_window_options(run));
    if (!opened) return false;
    host = std::move(*opened);
    const char* argv[] = {"kestrova"};
    app::AppStart start{argv};
    start.services.spawn_update_check = [](core::RepaintRequest) {};
    start.services.start_voice_services = [] {};
    if (real_picker) {
      start.hooks.draw_picker = start_picker_now;
    } else {
      start.hooks.draw_picker = [this](app::App&, app::Frame&, app::PickerState&) -> app::PickerAction {
        return std::exchange(next_action, std::nullopt).value_or(app::picker_action::None{});
      };
    }
    start.hooks.permissions_window = show_permissions_window;
    steps = install_tray_overlays_and_shape(start, *host);
    app = app::create_app(std::move(start));
    return true;
  }
  void frames(int count) { host->run(*app, host->frames_drawn() + count); }
  bool frames_until(const std::function<bool()>& done) { return draw_until(*host, *app, done); }
  void screenshot(const std::string& name) {
    if (auto shot = platform::x11_screenshot_service(services.wm_display)->capture_display_screenshot(0, 0, 1280, 720))
      test::write_screenshot_png(*shot, name);
  }
  const app::RecordRequest* recording_request() const {
    const auto* recording = std::get_if<app::RecordingScreen>(&app->screen);
    return recording ? &recording->state.request : nullptr;
  }

  const test::TestServices& services;
  bool real_picker = false;  // the program's own picker, not the test's answers
  test::ScopedEnv display{"DISPLAY", services.wm_display};
  test::ScopedEnv no_tray{"KR_NO_TRAY", ""};
  test::ScopedEnv no_start_new{"KR_START_NEW", std::nullopt};
  test::ScopedEnv permissions;
  test::TempFolder temp;
  test::ScopedUserFolders folders{temp.path()};
  std::unique_ptr<WindowHost> host;
  ShellSteps steps;
  std::unique_ptr<app::App> app;
  std::optional<app::PickerAction> next_action;
};

TEST(TrayOverlaysShapeLive, AWindowClickedInTheWindowOverlayIsRecorded) {
  KR_TEST_SERVICES_OR_FAIL(services);

  // A window of another program (the test runner's parent) to pick.
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  const ::Window notes = x.create_window(
      {.title = "Notes", .x = 200, .y = 150, .width = 400, .height = 300, .rgb = 0x3366cc,
       .pid = static_cast<std::uint32_t>(getppid())});

  ProgramOnDesktop p(services);
  ASSERT_TRUE(p.start());
  p.next_action = app::picker_action::SelectWindow{};
  ShellSteps& steps = p.steps;
  std::unique_ptr<app::App>& app = p.app;
  const auto frames = [&](int count) { p.frames(count); };
  const auto frames_until = [&](const std::function<bool()>& done) { return p.frames_until(done); };
  frames(3);
  ASSERT_TRUE(steps.overlays->window);
  const auto& offered = steps.overlays->window->selection.windows;
  ASSERT_TRUE(std::ranges::any_of(offered, [&](const app::WindowChoice& w) { return w.id == notes; }));
  frames(3);

  // Near its corner: its middle holds the preset bar.
  const auto g = x.geometry(notes);
  ASSERT_TRUE(x.move_pointer(g.x + 40, g.y + 40));
  const auto hovers_notes = [&] {
    const auto& selection = steps.overlays->window->selection;
    return selection.hovered && selection.windows[*selection.hovered].id == notes;
  };
  EXPECT_TRUE(frames_until(hovers_notes));
  frames(1);
  if (auto shot = platform::x11_screenshot_service(services.wm_display)->capture_display_screenshot(0, 0, 1280, 720))
    test::write_screenshot_png(*shot, "window-overlay.png");
  ASSERT_TRUE(x.click(g.x + 40, g.y + 40));
  EXPECT_TRUE(frames_until([&] { return !steps.overlays->window; }));
  EXPECT_FALSE(steps.overlays->window);
  EXPECT_FALSE(app->window_select);
  ASSERT_EQ(app::screen_name(app->screen), "recording");
  const app::RecordRequest& request = std::get<app::RecordingScreen>(app->screen).state.request;
  ASSERT_TRUE(request.area);
  EXPECT_EQ(request.window_id, std::to_string(notes));
  EXPECT_GE(request.area->width, 400);
  app.reset();
}


// A press on the bar's background moves the window, but only where a frame
// has seen the pointer: a press on a control that comes before the program
// has drawn the pointer's arrival (a busy machine, a quick hand) is the
// control's click, not a move of the window.
TEST(SelectionOverlaysLive, APressOnAControlBeforeAFrameHasSeenThePointerIsAClick) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv mic("KR_TEST_MIC", "Sine");
  ProgramOnDesktop p(services);
  p.real_picker = true;
  ASSERT_TRUE(p.start());
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  const auto window = static_cast<::Window>(p.host->native_window().value_or(app::NativeWindow{}).x11_window);
  ASSERT_NE(window, 0u);
  // The bar, once it holds still (it grows once the picker has its
  // microphone), in window pixels.
  const auto bar_rect = [&]() -> std::optional<app::PointRect> {
    const auto* picker = std::get_if<app::PickerScreen>(&p.app->screen);
    return picker ? picker->state.bar_rect : std::nullopt;
  };
  std::optional<app::PointRect> bar, before;
  int still = 0;
  ASSERT_TRUE(p.frames_until([&] {
    before = std::exchange(bar, bar_rect());
    still = bar && bar == before ? still + 1 : 0;
    return still >= 30 && x.is_viewable(window);
  }));
  const float ppp = p.host->pixels_per_point();
  const auto g = x.geometry(window);
  const auto screen_x = [&](float px) { return g.x + static_cast<int>(std::lround((bar->x + px) * ppp)); };
  const auto screen_y = [&](float py) { return g.y + static_cast<int>(std::lround((bar->y + py) * ppp)); };
  // Frames see the pointer on the bar's background, by its top edge.
  ASSERT_TRUE(x.move_pointer(screen_x(bar->width / 2), screen_y(4)));
  p.frames(3);
  // The pointer goes to the Display tile, and the button goes down and up
  // there, all before the next frame. The window manager takes a press on
  // a window first and hands it on; once it holds the pointer no more, the
  // press and the release wait in the program's queue with the move.
  ASSERT_TRUE(x.move_pointer(screen_x(65 + 33), screen_y(bar->height / 2)));
  x.button(true);
  x.button(false);
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (!x.pointer_free() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(p.frames_until([&] { return app::screen_name(p.app->screen) == "recording"; }))
      << "the press did not reach the Display tile";
  p.app.reset();
}

TEST(SelectionOverlaysLive, AnAreaDraggedOnTheOverlayBecomesTheRecordedArea) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ProgramOnDesktop p(services);
  ASSERT_TRUE(p.start());
  p.next_action = app::picker_action::SelectArea{};
  ASSERT_TRUE(p.frames_until([&] { return p.steps.overlay_windows->native_window(app::kAreaOverlayTitle) != 0; }));
  const auto overlay = static_cast<::Window>(p.steps.overlay_windows->native_window(app::kAreaOverlayTitle));

  // A hand's drag, each step once the program has seen the one before: on
  // a busy machine the window manager can show the overlay, and the program
  // read a press, later than a quick script's next step would come. The
  // pointer moves through XTest, as a device's motion does: the toolkit
  // reads the pointer's place when the device moves it, and a warped
  // pointer (xdotool's mousemove) does not tell it so.
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  ASSERT_TRUE(x.move_pointer(100, 100));
  ASSERT_TRUE(p.frames_until([&] { return x.under_pointer(overlay); })) << "the overlay never showed";
  p.frames(2);
  x.button(true);
  ASSERT_TRUE(p.frames_until([&] { return p.steps.overlays->area && p.steps.overlays->area->drag.start; }))
      << "the overlay saw no press";
  ASSERT_TRUE(x.move_pointer(300, 250));
  p.frames(1);
  ASSERT_TRUE(x.move_pointer(500, 400));
  const auto dragged = [&] {
    return p.steps.overlays->area && p.steps.overlays->area->drag.rect == app::PointRect{100, 100, 400, 300};
  };
  ASSERT_TRUE(p.frames_until(dragged)) << [&] {
    const std::optional<app::PointRect>& r = p.steps.overlays->area->drag.rect;
    return r ? "the area is " + std::to_string(r->x) + ", " + std::to_string(r->y) + ", " + std::to_string(r->width) +
                   " x " + std::to_string(r->height)
             : std::string("no area");
  }();
  p.frames(2);
  p.screenshot("area-overlay-dragging.png");
  x.button(false);
  ASSERT_TRUE(p.frames_until([&] { return p.recording_request() != nullptr; }));
  EXPECT_EQ(p.recording_request()->area, (project::Rect{100, 100, 400, 300}));
  EXPECT_FALSE(p.steps.overlays->area);
  EXPECT_EQ(p.steps.overlay_windows->native_window(app::kAreaOverlayTitle), 0u);
}

TEST(SelectionOverlaysLive, APresetResizesTheHoveredWindowAndRecordWindowRecordsIt) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // Two windows of another program, the front one over the one behind.
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  const auto pid = static_cast<std::uint32_t>(getppid());
  const ::Window back =
      x.create_window({.title = "Back", .x = 80, .y = 80, .width = 700, .height = 500, .rgb = 0x338844, .pid = pid});
  const ::Window front =
      x.create_window({.title = "Front", .x = 300, .y = 200, .width = 400, .height = 300, .rgb = 0x3366cc, .pid = pid});
  ASSERT_NE(back, 0u);

  ProgramOnDesktop p(services);
  ASSERT_TRUE(p.start());
  p.next_action = app::picker_action::SelectWindow{};
  ASSERT_TRUE(p.frames_until([&] { return p.steps.overlay_windows->native_window(app::kWindowOverlayTitle) != 0; }));
  p.frames(3);
  const auto g = x.geometry(front);
  ASSERT_TRUE(x.move_pointer(g.x + 30, g.y + 30));
  const auto hovers = [&](::Window id) {
    const auto& selection = p.steps.overlays->window->selection;
    const app::WindowChoice* active = app::active_window(selection);
    return active && active->id == id;
  };
  ASSERT_TRUE(p.frames_until([&] { return hovers(front); }));
  p.frames(2);
  p.screenshot("window-overlay-hover.png");

  // "16:9" on the bar across the window's middle.
  const auto layout = app::window_overlay_layout(*app::active_window(p.steps.overlays->window->selection), {0, 0},
                                                 {1280, 720}, std::nullopt);
  const auto at = [](const app::PointRect& r) {
    return std::to_string(static_cast<int>(r.x + r.width / 2)) + " " + std::to_string(static_cast<int>(r.y + r.height / 2));
  };
  test::xdotool("mousemove " + at(layout.chips[1]) + " click 1", services.wm_display);
  ASSERT_TRUE(p.frames_until([&] { return p.steps.overlays->window->selection.preset == 1; }));
  // The preset fits the window's frame (title bar and borders included) to
  // 16:9 at its height: the window grows by the frame's change.
  const app::WindowSelection& selection = p.steps.overlays->window->selection;
  ASSERT_TRUE(selection.chosen && selection.initial_bounds);
  EXPECT_NEAR(selection.chosen->bounds.width / selection.chosen->bounds.height, 16.0 / 9.0, 0.01);
  const int grown = static_cast<int>(std::lround(selection.chosen->bounds.width - selection.initial_bounds->width));
  const auto resized = [&] {
    const auto now = x.geometry(front);
    return std::abs(static_cast<int>(now.width) - static_cast<int>(g.width) - grown) <= 1 && now.height == g.height;
  };
  ASSERT_TRUE(p.frames_until(resized)) << x.geometry(front).width << "x" << x.geometry(front).height;
  p.frames(2);
  p.screenshot("window-overlay-16-9.png");

  // "Record window" records the window where it is now.
  const app::WindowChoice chosen = *p.steps.overlays->window->selection.chosen;
  const auto moved = app::window_overlay_layout(chosen, {0, 0}, {1280, 720}, std::nullopt);
  test::xdotool("mousemove " + at(moved.record_button) + " click 1", services.wm_display);
  ASSERT_TRUE(p.frames_until([&] { return p.recording_request() != nullptr; }));
  const app::RecordRequest& request = *p.recording_request();
  EXPECT_EQ(request.window_id, std::to_string(front));
  ASSERT_TRUE(request.area);
  EXPECT_NEAR(request.area->width, chosen.bounds.width, 1);
  EXPECT_NEAR(request.area->height, chosen.bounds.height, 1);
}

TEST(SelectionOverlaysLive, ThePermissionsWindowIsItsOwnWindowSizedToItsContent) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  ProgramOnDesktop p(services, "denied");
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(p.app->permissions_window);
  ASSERT_TRUE(p.frames_until([&] { return permissions_native_window(*p.app) != 0; }));
  const auto& states = p.app->permissions_window->states;
  EXPECT_EQ(states[0], app::PermissionState::Denied);
  EXPECT_EQ(states[1], app::PermissionState::Denied);
  // Its height follows what it shows, away from the first guess: the
  // window opens again at that height.
  ASSERT_TRUE(p.frames_until([&] { return p.app->permissions_window->height != 500; }));
  const float height = p.app->permissions_window->height;
  const float ppp = p.host->pixels_per_point();
  ::Window window = 0;
  ASSERT_TRUE(p.frames_until([&] {
    window = static_cast<::Window>(permissions_native_window(*p.app));
    return window != 0 && x.geometry(window).height == static_cast<unsigned>(std::lround(height * ppp));
  })) << height;
  EXPECT_EQ(x.geometry(window).width, static_cast<unsigned>(std::lround(app::kPermissionsWidth * ppp)));
  EXPECT_EQ(p.app->permissions_window->height, height);
  EXPECT_NE(window, static_cast<::Window>(p.app->window_shape ? p.app->window_shape->x11_window : 0));
  p.frames(3);
  p.screenshot("permissions-window.png");
}

}  // namespace
}  // namespace kr::studio

// The input and cursor recorders on a real X server, driven by xdotool.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/json/json_reader.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "recording/cursor_recorder.hpp"
#include "recording/input_recorder.hpp"
#include "recording/recording_test_support.hpp"
// Xlib's macros (True, False, None) break the headers above: X comes last.
#include "platform/testing/x11_test_display.hpp"
#include <X11/Xcursor/Xcursor.h>

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

// Runs xdotool on `display` with `commands` (fixed words of the test's own).
void xdotool(const std::string& display, const std::string& commands) {
  const std::string line = "DISPLAY=" + display + " xdotool " + commands;
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

Json read_events(const fs::path& path) {
  auto value = core::parse_json(test::read_whole_file(path));
  EXPECT_TRUE(value) << path;
  return value ? *value : Json::array();
}

// "type button (x, y) cursorId" of each pointer event, "type [mods] text" of
// each key event.
std::vector<std::string> summary(const Json& events) {
  std::vector<std::string> out;
  for (const Json& e : events) {
    std::string line = e["type"].get<std::string>();
    if (e.contains("button")) line += " " + e["button"].get<std::string>();
    if (e.contains("x"))
      line += " (" + std::to_string(int(e["x"].get<double>() * 100)) + ", " +
              std::to_string(int(e["y"].get<double>() * 100)) + ")";
    if (e.contains("cursorId")) line += " " + e["cursorId"].get<std::string>();
    if (e.contains("character")) {
      line += " [";
      for (const Json& m : e["activeModifiers"]) line += m.get<std::string>() + ",";
      line += "] '" + e["character"].get<std::string>() + "'";
    }
    out.push_back(line);
  }
  return out;
}

// The X server's input hook, and what it has handed the recorder so far: a
// test waits until the events it caused have reached the recorder (which
// writes them in the order they came) instead of sleeping.
class WatchedHook final : public platform::InputHookService {
 public:
  explicit WatchedHook(const std::string& display) : hook_(platform::x11_input_hook_service(display)) {}

  void run(const platform::HookCallback& callback, const std::function<void(bool installed)>& ready,
           const platform::HookStop& stop) const override {
    hook_->run(
        [&](const platform::HookEvent& event) {
          callback(event);
          passed_.change([&](auto& events) { events.push_back(event); });
        },
        ready, stop);
  }

  // Waits until the hook has passed on an event for which `wanted` holds.
  bool wait_for(const std::function<bool(const platform::HookEvent&)>& wanted) {
    return passed_.wait_until([&](const auto& events) { return std::ranges::any_of(events, wanted); });
  }
  bool wait_for_move_to(double x, double y) {
    return wait_for([&](const platform::HookEvent& e) {
      return e.kind == platform::HookEventKind::Move && e.x == x && e.y == y;
    });
  }

 private:
  std::unique_ptr<platform::InputHookService> hook_;
  mutable kr::test::Watched<std::vector<platform::HookEvent>> passed_;
};

struct LiveServices {
  explicit LiveServices(const std::string& display)
      : hook(std::make_unique<WatchedHook>(display)),
        displays(platform::x11_display_service(display)),
        windows(platform::x11_window_service(display)),
        cursors(platform::x11_cursor_service(display)) {}
  InputServices input() const { return {*hook, *displays, *windows, *cursors}; }
  CursorServices cursor() const { return {*cursors, *displays}; }

  std::unique_ptr<WatchedHook> hook;
  std::unique_ptr<platform::DisplayService> displays;
  std::unique_ptr<platform::WindowService> windows;
  std::unique_ptr<platform::CursorService> cursors;
};

TEST(InputRecordersLive, RecordsMovesDragsClicksKeysAndCursorChanges) {
  KR_TEST_SERVICES_OR_FAIL(services);
  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  // A helper window whose cursor is the theme's text beam.
  const ::Window window = x.create_window({.title = "Text field", .x = 400, .y = 300, .width = 200, .height = 150});
  const ::Cursor beam = XcursorLibraryLoadCursor(x.get(), "xterm");
  ASSERT_NE(beam, 0u) << "no cursor theme with xterm";
  XDefineCursor(x.get(), window, beam);
  XSync(x.get(), False);
  // On this display's screen, wherever an earlier test left the pointer.
  xdotool(services.display, "mousemove --screen 0 100 100");

  kr::test::TempFolder folder;
  LiveServices live(services.display);
  auto input = start_input_recorder(RecorderLog(), true, live.input());
  ASSERT_TRUE(input) << input.error().display();
  // The cursor changes the recorder has been told of, once it has been.
  kr::test::Watched<std::vector<std::string>> cursor_changes;
  CursorChangeNotifier notify_recorder = cursor_change_sender(input->commands());
  CursorChangeNotifier notifier([&](CursorChanged change) {
    notify_recorder(change.id);
    cursor_changes.change([&](auto& ids) { ids.push_back(change.id); });
  });
  auto cursor = start_cursor_recorder(folder.path(), RecorderLog(), notifier, live.cursor());
  ASSERT_TRUE(cursor) << cursor.error().display();
  ASSERT_TRUE(start_input_session(*input, 0, folder.path()));

  xdotool(services.display, "mousemove 120 110 mousedown 1 mousemove 160 130 mouseup 1 click 3 key shift+a");
  xdotool(services.display, "mousemove 500 375");
  // The last move, and the text beam the window shows under it, have reached
  // the recorder.
  EXPECT_TRUE(live.hook->wait_for_move_to(500, 375));
  EXPECT_TRUE(cursor_changes.wait_until([](const auto& ids) { return std::ranges::count(ids, "iBeam") > 0; }))
      << "the recorder heard of no text beam";
  ASSERT_TRUE(end_input_session(*input));
  stop_cursor_recorder(*cursor);
  stop_input_recorder(*input);
  XFreeCursor(x.get(), beam);

  const auto moves = summary(read_events(folder.path() / "mousemoves-0.json"));
  ASSERT_GE(moves.size(), 4u);
  EXPECT_EQ(moves[0].rfind("mouseMoved (10000, 10000) ", 0), 0u) << moves[0];  // the synthetic first move
  auto position = [&](const std::string& prefix) {
    return std::find_if(moves.begin(), moves.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
  };
  const auto moved = position("mouseMoved (12000, 11000)");
  const auto dragged = position("mouseDragged left (16000, 13000)");
  const auto into_window = position("mouseMoved (50000, 37500)");
  const auto beam_move = position("mouseMoved (50000, 37500) iBeam");
  ASSERT_NE(moved, moves.end());
  ASSERT_NE(dragged, moves.end());
  ASSERT_NE(beam_move, moves.end()) << testing::PrintToString(moves);
  EXPECT_LT(moved, dragged);
  EXPECT_LT(dragged, into_window);
  EXPECT_LE(into_window, beam_move);

  const auto clicks = summary(read_events(folder.path() / "mouseclicks-0.json"));
  ASSERT_EQ(clicks.size(), 4u) << testing::PrintToString(clicks);
  EXPECT_EQ(clicks[0].rfind("mouseDown left (12000, 11000)", 0), 0u);
  EXPECT_EQ(clicks[1].rfind("mouseUp left (16000, 13000)", 0), 0u);
  EXPECT_EQ(clicks[2].rfind("mouseDown right (16000, 13000)", 0), 0u);
  EXPECT_EQ(clicks[3].rfind("mouseUp right (16000, 13000)", 0), 0u);
  // xdotool lets go of Shift before the A.
  EXPECT_EQ(summary(read_events(folder.path() / "keystrokes-0.json")),
            (std::vector<std::string>{"keyDown [shift,] ''", "keyDown [shift,] 'A'", "keyUp [] ''", "keyUp [] ''"}));

  // The standard cursors and the root window's own are saved and listed.
  std::set<std::string> pngs;
  for (const auto& entry : fs::directory_iterator(folder.path() / "cursors"))
    pngs.insert(entry.path().stem().string());
  std::set<std::string> listed;
  for (const Json& entry : read_events(folder.path() / "cursors.json")) listed.insert(entry["id"].get<std::string>());
  EXPECT_EQ(pngs, listed);
  for (const auto& system : kSystemCursors) EXPECT_TRUE(listed.count(std::string(system.id))) << system.id;
  // For a look: the saved pictures, in screenshots/cursors of the build folder.
  std::error_code ignored;
  fs::remove_all("screenshots/cursors", ignored);
  fs::create_directories("screenshots", ignored);
  fs::copy(folder.path() / "cursors", "screenshots/cursors", ignored);
}

TEST(InputRecordersLive, PositionsAreDividedByTheScreensScale) {
  KR_TEST_SERVICES_OR_FAIL(services);
  // Screen 1 is where tests may change resources; 144 dpi is a scale of 1.5.
  kr::test::X11TestDisplay x(services.display_screen_1);
  ASSERT_TRUE(x.ok());
  const std::string resources = "Xft.dpi:\t144\n";
  XChangeProperty(x.get(), x.root(), x.atom("RESOURCE_MANAGER"), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(x.get(), False);

  kr::test::TempFolder folder;
  LiveServices live(services.display_screen_1);
  auto input = start_input_recorder(RecorderLog(), false, live.input());
  XDeleteProperty(x.get(), x.root(), x.atom("RESOURCE_MANAGER"));
  XSync(x.get(), False);
  ASSERT_TRUE(input) << input.error().display();
  // The pointer goes back to screen 0 at the end: later tests fake input there.
  struct PointerBack {
    std::string display;
    ~PointerBack() { xdotool(display, "mousemove --screen 0 640 360"); }
  } pointer_back{services.display};
  xdotool(services.display_screen_1, "mousemove --screen 1 300 150");
  // The session starts at the position of that move.
  EXPECT_TRUE(live.hook->wait_for_move_to(300, 150));
  ASSERT_TRUE(start_input_session(*input, 0, folder.path()));
  xdotool(services.display_screen_1, "mousemove --screen 1 600 450 click 1 key a");
  EXPECT_TRUE(live.hook->wait_for([](const platform::HookEvent& e) { return e.kind == platform::HookEventKind::KeyUp; }));
  ASSERT_TRUE(end_input_session(*input));
  stop_input_recorder(*input);

  const auto moves = summary(read_events(folder.path() / "mousemoves-0.json"));
  ASSERT_EQ(moves.size(), 2u) << testing::PrintToString(moves);
  EXPECT_EQ(moves[0], "mouseMoved (20000, 10000) arrow");  // the synthetic first move, at the last known position
  EXPECT_EQ(moves[1], "mouseMoved (40000, 30000) arrow");
  EXPECT_EQ(summary(read_events(folder.path() / "mouseclicks-0.json")),
            (std::vector<std::string>{"mouseDown left (40000, 30000) arrow", "mouseUp left (40000, 30000) arrow"}));
  EXPECT_EQ(test::read_whole_file(folder.path() / "keystrokes-0.json"), "[\n]");  // keys were not asked for
}

}  // namespace
}  // namespace kr::recording

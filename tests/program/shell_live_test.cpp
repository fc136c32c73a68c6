// The built program's shell on a desktop with a window manager (openbox), as
// a user meets it: a project or video that cannot be opened from the command
// line shows why in a dialog over the start bar, and the dialog's button,
// clicked with xdotool, closes it; the editor of a video opened from the
// command line ends the program on SIGTERM, leaving its project behind.

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/files.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "platform/screenshots.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "platform/testing/services.hpp"
#include "program/program_run.hpp"

// The X headers come last: their macros clash with the program's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#undef None
#undef True
#undef False

namespace kr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The program's window on an X server, read as the desktop sees it.
class ProgramWindow {
 public:
  explicit ProgramWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~ProgramWindow() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // The managed window of process `pid`, waited for up to the deadline.
  bool find(int pid) {
    return wait_until([&] {
      for (unsigned long client : cardinals(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW))
        if (auto owner = cardinals(client, "_NET_WM_PID", XA_CARDINAL); owner.size() == 1 && int(owner[0]) == pid) {
          window_ = client;
          return true;
        }
      return false;
    });
  }

  // The window's place on the screen.
  Box place() const {
    ::Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    return {x, y, attributes.width, attributes.height};
  }

  // The rectangles of the window's shape, in window pixels.
  std::vector<Box> shape() const {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display_, window_, ShapeBounding, &count, &ordering);
    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i) boxes.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    if (rects) XFree(rects);
    return boxes;
  }

  // Whether the window, or one inside it, has the keyboard's focus.
  bool focused() const {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    for (::Window at = focus; at != 0 && at != DefaultRootWindow(display_);) {
      if (at == window_) return true;
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, at, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      at = parent;
    }
    return false;
  }

  template <typename Condition>
  static bool wait_until(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  std::vector<unsigned long> cardinals(::Window window, const char* name, Atom type) const {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, 0), 0, 1024, 0, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + count);
    }
    if (data) XFree(data);
    return out;
  }

  ::Display* display_;
  ::Window window_ = 0;
};

// The part of the shape that stands above the bar: the dialog drawn over it.
std::optional<Box> dialog_in(const std::vector<Box>& shape) {
  constexpr int kBarHeight = 82;
  for (const Box& box : shape)
    if (box.height > kBarHeight + 20) return box;
  return std::nullopt;
}

// Clicks at (x, y) of the screen with xdotool as a user's click: the pointer
// rests on the spot a moment, and the button is held for a few frames.
void click(const std::string& display, int x, int y) {
  platform::Command command{"/usr/bin/xdotool"};
  command.args = {"mousemove", "--sync", std::to_string(x), std::to_string(y), "sleep", "0.3",
                  "mousedown", "1", "sleep", "0.2", "mouseup", "1"};
  command.env = {{"DISPLAY", display}};
  auto process = platform::Process::spawn(command);
  ASSERT_TRUE(process) << process.error().message();
  auto status = process->wait_for(test::kDeadline);
  ASSERT_TRUE(status && *status && (*status)->success()) << "xdotool clicked";
}

// The pixel of the screenshot that is of the dialog's primary button: the
// lowest, rightmost pixel inside `dialog` whose colour is far from grey.
std::optional<std::pair<int, int>> button_in(const platform::Screenshot& shot, const Box& dialog) {
  for (int y = dialog.y + dialog.height - 1; y > dialog.y + dialog.height / 2; --y)
    for (int x = dialog.x + dialog.width - 1; x > dialog.x + dialog.width / 2; --x) {
      if (x < 0 || y < 0 || x >= int(shot.width) || y >= int(shot.height)) continue;
      const std::uint8_t* p = &shot.rgba[(std::size_t(y) * shot.width + std::size_t(x)) * 4];
      const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
      if (spread > 80) return std::pair{x - 8, y - 8};
    }
  return std::nullopt;
}

// The window's picture once it shows more than one colour (its first frame
// after a change of size may not have been drawn yet).
std::optional<platform::Screenshot> drawn_window(const std::string& display, const ProgramWindow& window) {
  const auto screen = platform::x11_screenshot_service(display);
  std::optional<platform::Screenshot> shot;
  const bool drawn = ProgramWindow::wait_until([&] {
    const Box place = window.place();
    shot = screen->capture_display_screenshot(place.x, place.y, place.width, place.height);
    if (!shot) return false;
    for (std::size_t i = 4; i < shot->rgba.size(); i += 4)
      if (!std::equal(shot->rgba.begin(), shot->rgba.begin() + 3, shot->rgba.begin() + std::ptrdiff_t(i))) return true;
    return false;
  });
  if (!drawn) return std::nullopt;
  return shot;
}

// The first or last size or place the program gave its window ("window
// command: inner size WxH" or "outer position XxY" in its host's debug log).
enum class Which { First, Last };
std::optional<std::pair<int, int>> window_command(const std::string& printed, const std::string& what,
                                                  Which which = Which::Last) {
  const std::string command = "window command: " + what;
  const auto at = which == Which::First ? printed.find(command) : printed.rfind(command);
  int x = 0, y = 0;
  if (at == std::string::npos || std::sscanf(printed.c_str() + at + command.size(), "%dx%d", &x, &y) != 2)
    return std::nullopt;
  return std::pair{x, y};
}

// Makes `file` with ffmpeg from the lavfi source `source` and `codec_args`.
void make_media(const fs::path& file, const std::string& source, std::vector<std::string> codec_args) {
  platform::Command ffmpeg{"/usr/bin/ffmpeg"};
  ffmpeg.args = {"-v", "error", "-f", "lavfi", "-i", source};
  ffmpeg.args.insert(ffmpeg.args.end(), codec_args.begin(), codec_args.end());
  ffmpeg.args.push_back(file.string());
  auto made = platform::Process::spawn(ffmpeg);
  ASSERT_TRUE(made) << made.error().message();
  auto status = made->wait_for(test::kDeadline);
  ASSERT_TRUE(status && *status && (*status)->success()) << "ffmpeg made " << file;
}

TEST(ShellLive, AFailedOpenShowsItsSentenceInADialogThatItsButtonCloses) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  const fs::path files = temp.path() / "files";
  fs::create_directories(files);
  { std::ofstream(files / "Broken.mp4") << "not a video"; }
  fs::create_directories(files / "Corrupt.kestrova");
  { std::ofstream(files / "Corrupt.kestrova" / "project.json") << "{\"version\": "; }
  make_media(files / "Voice.mp4", "sine=frequency=440:duration=1", {"-c:a", "aac"});
  struct Case {
    std::string name;
    std::string sentence;  // what the dialog says after "Could not open <path>:"
  };
  const std::vector<Case> cases = {
      {"Gone.mp4", "Gone.mp4 does not exist."},
      {"Broken.mp4", "The file is not a video Kestrova can read."},
      {"Voice.mp4", "The file has no video."},
      {"Corrupt.kestrova", "JSON error in " + (files / "Corrupt.kestrova" / "project.json").string()},
  };
  const auto screen = platform::x11_screenshot_service(services.wm_display);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder root;
    test::ProgramRun run =
        start_program(services, root.path(), {(files / c.name).string()}, "warn,kestrova::host=debug");
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.output().wait_for("Could not open " + (files / c.name).string() + ":\n" + c.sentence))
        << run.output().text();

    ProgramWindow window(services.wm_display);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.find(run.pid())) << "the program's window shows";
    // While it loads the file the window grows to the loading screen and
    // moves; the failure puts the bar back as it stood, and the dialog shows
    // over it. Everything below reads the window once the program has asked
    // for the bar's size and place, the server has them, and the dialog is
    // part of the bar's shape.
    std::optional<Box> dialog;
    ASSERT_TRUE(ProgramWindow::wait_until([&] {
      const std::string printed = run.output().text();
      const auto failed = printed.find("Could not open ");
      if (failed == std::string::npos) return false;
      const std::optional<std::pair<int, int>> asked = window_command(printed.substr(failed), "outer position ");
      const std::optional<std::pair<int, int>> size = window_command(printed.substr(failed), "inner size ");
      const Box now = window.place();
      if (!asked || !size || std::pair(now.x, now.y) != *asked || std::pair(now.width, now.height) != *size)
        return false;
      dialog = dialog_in(window.shape());
      return dialog && dialog->x >= 0 && dialog->y >= 0 && dialog->x + dialog->width <= now.width &&
             dialog->y + dialog->height <= now.height;
    })) << "the bar with its dialog stands where the program put it\n"
        << run.output().text();
    const Box place = window.place();
    // The dialog is in the shape before its text and button have drawn (a
    // busy machine can take several frames): read the screen until they show.
    std::optional<platform::Screenshot> shot;
    std::pair<int, int> button{0, 0};
    bool button_shown = false;
    ProgramWindow::wait_until([&] {
      auto taken = screen->capture_display_screenshot(place.x, place.y, place.width, place.height);
      if (!taken) return false;
      shot = std::move(*taken);
      if (const auto found = button_in(*shot, *dialog)) {
        button = *found;
        button_shown = true;
      }
      return button_shown;
    });
    ASSERT_TRUE(shot) << "the screen could be read";
    test::write_screenshot_png(*shot, "failed_open_" + c.name + ".png");

    // OK closes the dialog; so does a click beside it, on the bar's
    // background, which then moves no window.
    ASSERT_TRUE(button_shown) << "the dialog shows its button";
    const bool beside = &c == &cases.back();
    if (beside) click(services.wm_display, place.x + 640, place.y + place.height - 41);
    else click(services.wm_display, place.x + button.first, place.y + button.second);
    EXPECT_TRUE(ProgramWindow::wait_until([&] { return !dialog_in(window.shape()); }))
        << (beside ? "the click beside the dialog closed it" : "the click on OK closed the dialog");
    const Box after = window.place();
    EXPECT_EQ(std::pair(after.x, after.y), std::pair(place.x, place.y)) << "the window stayed where it was";
    EXPECT_TRUE(run.stop()) << "the program ended by itself after SIGTERM";
  }
}

// A PNG whose header says `width` × `height` pixels (its pixels are not
// there: the program never gets as far as reading them).
std::string png_header(std::uint32_t width, std::uint32_t height) {
  auto crc = [](std::string_view bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
  };
  auto be = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string ihdr = "IHDR" + be(width) + be(height) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(crc(ihdr));
}

// Files the program cannot open, given on the command line, each say so in
// the dialog over the start bar (sound files, a WebM, a stray document, a
// picture too large for anything), instead of the bar coming up as if
// nothing had been asked.
TEST(ShellLive, AFileThatCannotBeOpenedSaysWhatTheProgramOpens) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder temp;
  const fs::path files = temp.path() / "files";
  fs::create_directories(files);
  make_media(files / "Clip.webm", "testsrc2=size=160x90:rate=10:duration=1", {"-c:v", "libvpx-vp9"});
  make_media(files / "Song.mp3", "sine=frequency=440:duration=1", {"-c:a", "libmp3lame"});
  make_media(files / "Song.m4a", "sine=frequency=440:duration=1", {"-c:a", "aac"});
  make_media(files / "Take.wav", "sine=frequency=440:duration=1", {});
  { std::ofstream(files / "notes.json", std::ios::binary) << std::string("\x13\x9a\x00garbage{", 11); }
  { std::ofstream(files / "noise.png", std::ios::binary) << std::string(4096, '\x5a'); }
  { std::ofstream(files / "Huge.png", std::ios::binary) << png_header(20000, 20000); }
  for (const char* name : {"Clip.webm", "Song.mp3", "Song.m4a", "Take.wav", "notes.json", "noise.png", "Huge.png"}) {
    SCOPED_TRACE(name);
    test::TempFolder root;
    test::ProgramRun run = start_program(services, root.path(), {(files / name).string()});
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.output().wait_for(std::string("Kestrova cannot open “") + name +
                                      "”. It opens Kestrova and Ruzadevoridi projects, recordings, and videos in "
                                      "MP4, MOV or M4V."))
        << run.output().text();
    ProgramWindow window(services.wm_display);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.find(run.pid())) << "the program's window shows";
    EXPECT_TRUE(ProgramWindow::wait_until([&] { return dialog_in(window.shape()).has_value(); }))
        << "the dialog stands over the bar";
    if (std::string_view(name) == "Huge.png") {
      if (auto shot = drawn_window(services.wm_display, window)) test::write_screenshot_png(*shot, "unopenable.png");
    }
    EXPECT_TRUE(run.stop()) << "the program ended by itself after SIGTERM";
  }
}

TEST(ShellLive, SigtermInTheEditorEndsTheProgramAndKeepsTheProject) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder root;
  const fs::path clip = root.path() / "Clip.mp4";
  make_media(clip, "testsrc2=size=640x360:rate=30:duration=2", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  test::ProgramRun run = start_program(services, root.path(), {clip.string()}, "warn,kestrova::app=info");
  ASSERT_TRUE(run.started());
  const fs::path package = root.path() / "home" / "Documents" / "Kestrova Projects" / "Clip.kestrova";
  ASSERT_TRUE(run.output().wait_for("opened the project " + package.string())) << run.output().text();
  ProgramWindow window(services.wm_display);
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(window.find(run.pid()));
  const auto shot = drawn_window(services.wm_display, window);
  ASSERT_TRUE(shot) << "the editor draws";
  test::write_screenshot_png(*shot, "editor_before_sigterm.png");

  EXPECT_TRUE(run.stop()) << "SIGTERM ended the program with status 0";
  EXPECT_TRUE(fs::is_regular_file(package / "project.json")) << run.output().text();
}

// Presses `keys` (xdotool's names) on the display's focused window.
void press_keys(const std::string& display, std::vector<std::string> keys) {
  platform::Command command{"/usr/bin/xdotool"};
  command.args = {"key", "--delay", "30"};
  command.args.insert(command.args.end(), keys.begin(), keys.end());
  command.env = {{"DISPLAY", display}};
  auto process = platform::Process::spawn(command);
  ASSERT_TRUE(process) << process.error().message();
  auto status = process->wait_for(test::kDeadline);
  ASSERT_TRUE(status && *status && (*status)->success()) << "xdotool pressed the keys";
}

// The slices of the project file of `package` (each has one source start).
std::size_t saved_slices(const fs::path& package) {
  const std::string text = core::read_file(package / "project.json").value_or("");
  std::size_t count = 0;
  for (auto at = text.find("\"sourceStartMs\""); at != std::string::npos; at = text.find("\"sourceStartMs\"", at + 1))
    ++count;
  return count;
}

// How much longer than on a machine with two busy processes per processor
// the program's steps take now, by the last minute's load: 1 up to that load,
// in proportion beyond it, at most 4 (as the program's own end watchdog
// stretches its limits).
double load_stretch() {
  double load = 0;
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (::getloadavg(&load, 1) != 1 || processors <= 0) return 1;
  return std::clamp(load / (2.0 * static_cast<double>(processors)), 1.0, 4.0);
}

// A run of splits 0.6 s apart, each of which alone would hold the quiet save
// back, killed 1.9 s after its first split: the save came before the kill,
// ten times out of ten. The run goes on until the kill, so only the longest
// wait of the quiet save can have saved it. Beyond two busy processes per
// processor the 0.4 s the program has after that wait, to see the key and
// write the file, stretches with the load. Each round edits a fresh copy of
// one imported project, so its splits are its own.
TEST(ShellLive, AKillDuringARunOfEditsKeepsTheEditsOlderThanTwoSeconds) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder root;
  const fs::path clip = root.path() / "Clip.mp4";
  make_media(clip, "testsrc2=size=640x360:rate=30:duration=20", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  const fs::path projects = root.path() / "home" / "Documents" / "Kestrova Projects";
  {
    test::ProgramRun run = start_program(services, root.path(), {clip.string()}, "warn,kestrova::app=info");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.output().wait_for("opened the project " + (projects / "Clip.kestrova").string()))
        << run.output().text();
  }
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path package = projects / ("Round " + std::to_string(round) + ".kestrova");
    fs::copy(projects / "Clip.kestrova", package, fs::copy_options::recursive);
    test::ProgramRun run = start_program(services, root.path(), {package.string()}, "warn,kestrova::app=info");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.output().wait_for("opened the project " + package.string())) << run.output().text();
    ProgramWindow window(services.wm_display);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.find(run.pid()));
    ASSERT_TRUE(drawn_window(services.wm_display, window)) << "the editor draws";
    // The window stands where the program put it, with the keyboard.
    std::optional<std::pair<Box, std::chrono::steady_clock::time_point>> still;
    ASSERT_TRUE(ProgramWindow::wait_until([&] {
      const Box place = window.place();
      const auto now = std::chrono::steady_clock::now();
      if (!still || std::tie(place.x, place.y, place.width, place.height) !=
                        std::tie(still->first.x, still->first.y, still->first.width, still->first.height))
        still.emplace(place, now);
      return window.focused() && now - still->second >= 400ms;
    })) << "the editor holds still with the keyboard";
    // A first split, once saved, tells that the keys reach the editor.
    const std::size_t ready = saved_slices(package);
    press_keys(services.wm_display, {"shift+Right", "s"});
    if (!ProgramWindow::wait_until([&] { return saved_slices(package) > ready; })) {
      if (const auto shot = drawn_window(services.wm_display, window))
        test::write_screenshot_png(*shot, "edits_not_saved.png");
      FAIL() << "the split was saved\n" << run.output().text();
    }
    const std::size_t before = saved_slices(package);
    // The run's age counts from when its first split reached the window
    // system: starting xdotool can itself take a while on a busy machine.
    press_keys(services.wm_display, {"shift+Right", "s"});
    const auto first = std::chrono::steady_clock::now();
    const auto kill_at =
        first + 1500ms + std::chrono::milliseconds(static_cast<std::int64_t>(400 * load_stretch()));
    for (int edit = 1; first + edit * 600ms < kill_at; ++edit) {
      std::this_thread::sleep_until(first + edit * 600ms);
      press_keys(services.wm_display, {"shift+Right", "s"});
    }
    std::this_thread::sleep_until(kill_at);
    run.kill();
    EXPECT_GE(saved_slices(package), before + 1) << "the first split of the run was saved before the kill";
  }
}

// Another window saves the project after this one opened it: this window's
// next edit is not saved, and leaving it ("Projects") asks what becomes of
// the edit, as the editor's other leave questions do, instead of dropping it.
TEST(ShellLive, LeavingAnEditorWhoseSaveWasRefusedAsksFirst) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder root;
  const fs::path clip = root.path() / "Clip.mp4";
  make_media(clip, "testsrc2=size=640x360:rate=30:duration=20", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  const std::string log = "warn,kestrova::app=info,kestrova::editor=info";
  test::ProgramRun run = start_program(services, root.path(), {clip.string()}, log);
  ASSERT_TRUE(run.started());
  const fs::path package = root.path() / "home" / "Documents" / "Kestrova Projects" / "Clip.kestrova";
  ASSERT_TRUE(run.output().wait_for("opened the project " + package.string())) << run.output().text();
  ProgramWindow window(services.wm_display);
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(window.find(run.pid()));
  ASSERT_TRUE(drawn_window(services.wm_display, window)) << "the editor draws";
  std::optional<std::pair<Box, std::chrono::steady_clock::time_point>> still;
  ASSERT_TRUE(ProgramWindow::wait_until([&] {
    const Box place = window.place();
    const auto now = std::chrono::steady_clock::now();
    if (!still || std::tie(place.x, place.y, place.width, place.height) !=
                      std::tie(still->first.x, still->first.y, still->first.width, still->first.height))
      still.emplace(place, now);
    return window.focused() && now - still->second >= 400ms;
  })) << "the editor holds still with the keyboard";
  // A split that is saved tells that the keys reach the editor.
  const std::size_t ready = saved_slices(package);
  press_keys(services.wm_display, {"shift+Right", "s"});
  ASSERT_TRUE(ProgramWindow::wait_until([&] { return saved_slices(package) > ready; })) << run.output().text();

  // Another window's save, then an edit here.
  const std::string theirs = core::read_file(package / "project.json").value_or("") + "\n";
  ASSERT_TRUE(core::atomic_write(package / "project.json", theirs));
  press_keys(services.wm_display, {"shift+Right", "s"});
  ASSERT_TRUE(run.output().wait_for("not saved: another window changed")) << run.output().text();

  const Box editor = window.place();
  click(services.wm_display, editor.x + 31, editor.y + 28);
  ASSERT_TRUE(run.output().wait_for("asked whether to keep the changes that another window's save refused"))
      << run.output().text();
  const auto shot = drawn_window(services.wm_display, window);
  ASSERT_TRUE(shot);
  test::write_screenshot_png(*shot, "refused_save_question.png");
  const Box asked = window.place();
  EXPECT_EQ(std::pair(asked.width, asked.height), std::pair(editor.width, editor.height))
      << "the editor stays open while it asks";
  EXPECT_EQ(core::read_file(package / "project.json").value_or(""), theirs) << "nothing was written over theirs";
  EXPECT_TRUE(run.stop());
}

// From the editor back to the bar: the bar stands exactly where the program
// first placed it, whatever frame the window manager gave the full window.
TEST(ShellLive, TheBarReturnsFromTheEditorWhereItFirstStood) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder root;
  const fs::path clip = root.path() / "Clip.mp4";
  make_media(clip, "testsrc2=size=640x360:rate=30:duration=2", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  test::ProgramRun run =
      start_program(services, root.path(), {clip.string()}, "warn,kestrova::app=info,kestrova::host=debug");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.output().wait_for("opened the project ")) << run.output().text();
  // Where the bar first stood: the first place the program gave its window.
  const std::optional<std::pair<int, int>> first =
      window_command(run.output().text(), "outer position ", Which::First);
  ASSERT_TRUE(first) << run.output().text();
  const auto [first_x, first_y] = *first;

  ProgramWindow window(services.wm_display);
  ASSERT_TRUE(window.ok());
  ASSERT_TRUE(window.find(run.pid()));
  ASSERT_TRUE(drawn_window(services.wm_display, window)) << "the editor draws";
  // The editor's "Projects" button is the first in its header, at the left.
  const Box editor = window.place();
  click(services.wm_display, editor.x + 31, editor.y + 28);
  EXPECT_TRUE(ProgramWindow::wait_until([&] {
    const Box bar = window.place();
    return bar.width == 1200 && bar.height == 600 && bar.x == first_x && bar.y == first_y;
  })) << "the bar is at " << window.place().x << "," << window.place().y << ", first at " << first_x << ","
      << first_y;
  auto shot = platform::x11_screenshot_service(services.wm_display)->capture_display_screenshot(0, 0, 1280, 720);
  ASSERT_TRUE(shot);
  test::write_screenshot_png(*shot, "bar_after_the_editor.png");
  EXPECT_TRUE(run.stop());
}

// The project file of `package` with its first `sourceEndMs` set to
// `value` (written as it stands, e.g. "1e15").
void set_first_source_end(const fs::path& package, const std::string& value) {
  std::string text = core::read_file(package / "project.json").value_or("");
  const std::string key = "\"sourceEndMs\": ";
  const auto at = text.find(key);
  ASSERT_NE(at, std::string::npos) << "the project has a slice";
  const auto end = text.find_first_of(",\n}", at + key.size());
  text.replace(at + key.size(), end - at - key.size(), value);
  ASSERT_TRUE(core::atomic_write(package / "project.json", text));
}

// A project whose slice ends at a time no recording holds (1e15 ms, 1e308
// ms, which once made every walk over the timeline endless) is refused with
// a sentence naming the field, no later than two seconds after the time a
// sound project of the same recording takes to open; the program then ends
// on SIGTERM by itself.
TEST(ShellLive, AProjectWithTimesNoRecordingHoldsIsRefusedAndTheProgramEndsOnRequest) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder root;
  const fs::path clip = root.path() / "Clip.mp4";
  make_media(clip, "testsrc2=size=640x360:rate=30:duration=2", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  const fs::path projects = root.path() / "home" / "Documents" / "Kestrova Projects";
  const fs::path made = projects / "Clip.kestrova";
  std::chrono::steady_clock::duration sound_open{};
  {
    const auto start = std::chrono::steady_clock::now();
    test::ProgramRun run = start_program(services, root.path(), {clip.string()}, "warn,kestrova::app=info");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.output().wait_for("opened the project " + made.string())) << run.output().text();
    sound_open = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(run.stop()) << run.output().text();
  }
  for (const std::string value : {"1e15", "1e308"}) {
    SCOPED_TRACE(value);
    const fs::path package = projects / ("Huge " + value + ".kestrova");
    fs::copy(made, package, fs::copy_options::recursive);
    set_first_source_end(package, value);
    const auto start = std::chrono::steady_clock::now();
    test::ProgramRun run = start_program(services, root.path(), {package.string()}, "warn,kestrova::app=info");
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.output().wait_for("Could not open " + package.string() + ":\n")) << run.output().text();
    const auto refused = std::chrono::steady_clock::now() - start;
    EXPECT_LT(refused, sound_open + 2s);
    EXPECT_NE(run.output().text().find("`sourceEndMs` of scenes.0.slices.0 is " +
                                       std::string(value == "1e15" ? "1e+15" : "1e+308") + " ms"),
              std::string::npos)
        << run.output().text();
    EXPECT_TRUE(run.stop()) << "SIGTERM ended the program with status 0\n" << run.output().text();
  }
}

// Holds a thread of a child of this process still (ptrace), as an endless
// loop would hold it, while the process's other threads run on; lets it go
// when it ends, if the process still lives.
class HeldThread {
 public:
  explicit HeldThread(pid_t thread) : thread_(thread) {
    if (::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0) return;
    int status = 0;
    held_ = ::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) == 0 &&
            ::waitpid(thread, &status, __WALL) == thread && WIFSTOPPED(status);
  }
  ~HeldThread() { (void)::ptrace(PTRACE_DETACH, thread_, nullptr, nullptr); }
  HeldThread(const HeldThread&) = delete;
  HeldThread& operator=(const HeldThread&) = delete;
  bool held() const { return held_; }

 private:
  pid_t thread_;
  bool held_ = false;
};

// SIGTERM ends the program within a second also when its window thread
// does not answer (held here as a frame that never ends would hold it):
// the watchdog ends the process at its limit (750 ms up to two busy
// processes per processor), saying when it was asked. How long the system
// then takes to tear the process down is its own (on a loaded machine even
// a SIGKILL can take seconds), so the time is read from what the watchdog
// says.
TEST(ShellLive, SigtermEndsTheProgramWithinASecondWhenItsWindowThreadIsStuck) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::TempFolder root;
  const fs::path clip = root.path() / "Clip.mp4";
  make_media(clip, "testsrc2=size=640x360:rate=30:duration=2", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  test::ProgramRun run = start_program(services, root.path(), {clip.string()}, "warn,kestrova::app=info");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.output().wait_for("opened the project ")) << run.output().text();
  // The window thread is the process's first.
  HeldThread held(run.pid());
  ASSERT_TRUE(held.held()) << "the test could hold the window thread";
  const test::ProgramRun::Stopped ended = run.stop_timed();
  EXPECT_FALSE(ended.clean) << "the watchdog, not the frame loop, ended it";
  const std::string printed = run.output().text();
  const std::string said = "kestrova: asked to end, the program did not answer in time (asked ";
  const auto at = printed.find(said);
  ASSERT_NE(at, std::string::npos) << printed;
  int waited_ms = 0, limit_ms = 0;
  ASSERT_EQ(std::sscanf(printed.c_str() + at + said.size(), "%d ms ago, after a limit of %d ms", &waited_ms, &limit_ms),
            2)
      << printed;
  // The window host's answer limit, three times as long in the sanitizer
  // build (whose code runs a few times slower), and longer on a machine
  // loaded beyond two busy processes per processor.
#if defined(KR_SANITIZE)
  constexpr int kAnswerMs = 3 * 750;
#else
  constexpr int kAnswerMs = 750;
#endif
  EXPECT_GE(limit_ms, kAnswerMs);
  EXPECT_LE(limit_ms, 4 * kAnswerMs);
  EXPECT_GE(waited_ms, limit_ms);
  EXPECT_LT(waited_ms, limit_ms + 250) << "ended " << waited_ms << " ms after the signal";
  std::fprintf(stderr, "the watchdog ended the program %d ms after the signal (limit %d ms); it was gone %.3f s after it\n",
               waited_ms, limit_ms, std::chrono::duration<double>(ended.took).count());
}

}  // namespace
}  // namespace kr

// From a program's start (the fork before its exec) to its first frame on
// the screen of a real X server: the program's main window, and beside it,
// in the same run, the smallest SDL2 + OpenGL window (kr_minimal_gl_window),
// the yardstick. The starts alternate, one of each a round; a round of each
// first warms the file cache and is not counted. The figures are the medians
// of the rounds (KR_START_ROUNDS, 5 by default), and their ratio.
//
// The first frame is the moment the window is mapped and the bottom 82 rows
// of it (the compact bar; all of the yardstick) hold at least a quarter of
// their pixels in colours other than black and white: Xvfb's root window
// shows black and white only, and so does a mapped window before it drew.
//
// The program starts with its configuration and data folders fresh (no
// recent projects, no update checks); its cache folder is kept from start
// to start, as a user's is, so the graphics driver's shader cache is warm
// after the first start (KR_START_COLD_CACHE=1: a fresh one every start).
// The yardstick gets the same folders and the same cache. The driver's
// settings that would move its shader cache elsewhere or turn it off are
// dropped for both, so that the cache is the one in the cache folder, warm
// or cold as asked.
// KR_START_PROGRAM names another build of the program to time instead.
//
// Needs the test services (the screen without a window manager):
//   bench/start_to_first_frame.sh build
// or by hand:
//   tests/services/services.sh start /tmp/kr-bench-services
//   env $(cat /tmp/kr-bench-services/env) build/bench/kr_studio_start_bench

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(30);
constexpr int kStripRows = 82;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads the screen for the window of a process.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {
    XSetErrorHandler(ignore_x_error);
    if (display_) pid_atom_ = XInternAtom(display_, "_NET_WM_PID", False);
  }
  ~Screen() {
    if (display_) XCloseDisplay(display_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool ok() const { return display_ != nullptr; }

  // The mapped top-level window of the process `pid`, or 0.
  Window window_of(pid_t pid) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      if (pid_of(children[i]) != pid) continue;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
    }
    if (children) XFree(children);
    return found;
  }

  // Whether the bottom rows of `window` show a drawn frame (see above).
  bool shows_frame(Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.width <= 0) return false;
    const int rows = std::min(kStripRows, attributes.height);
    XImage* image = XGetImage(display_, window, 0, attributes.height - rows, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(rows), AllPlanes, ZPixmap);
    if (!image) return false;
    long drawn = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < attributes.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
        if (pixel != 0 && pixel != 0xFFFFFF) ++drawn;
      }
    XDestroyImage(image);
    return drawn * 4 >= static_cast<long>(attributes.width) * rows;
  }

 private:
  pid_t pid_of(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display_, window, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
      pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data));
    if (data) XFree(data);
    return pid;
  }

  Display* display_;
  Atom pid_atom_ = 0;
};

// Ends the child: SIGTERM, then SIGKILL after five seconds.
void end_child(pid_t child) {
  ::kill(child, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Starts `program` with its per-user folders in `home` and returns the
// milliseconds to its first frame; none when none came within the limit.
std::optional<double> start_to_first_frame(Screen& screen, const char* program, const fs::path& home) {
  static const bool cold_cache = std::getenv("KR_START_COLD_CACHE") != nullptr;
  for (const char* folder : {"config", "data"}) fs::remove_all(home / folder);
  if (cold_cache) fs::remove_all(home / "cache");
  fs::create_directories(home / "config" / "kestrova");
  std::ofstream(home / "config" / "kestrova" / "prefs.json") << "{\"recent\": [], \"check_updates\": false}";
  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    for (const char* setting : {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DIR",
                                "MESA_GLSL_CACHE_DISABLE"})
      ::unsetenv(setting);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child < 0) return std::nullopt;
  std::optional<double> ms;
  while (Clock::now() - start < kLimit) {
    if (const Window window = screen.window_of(child); window && screen.shows_frame(window)) {
      ms = ms_between(start, Clock::now());
      break;
    }
    if (::waitpid(child, nullptr, WNOHANG) == child) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  end_child(child);
  return ms;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  file >> one;
  return one;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  Screen screen;
  if (!screen.ok()) {
    state.SkipWithError("No X display: start the test services (see the top of this file).");
    return;
  }
  int rounds = 5;
  if (const char* asked = std::getenv("KR_START_ROUNDS"); asked && std::atoi(asked) > 0) rounds = std::atoi(asked);
  const fs::path home = fs::temp_directory_path() / ("kr-start-bench-" + std::to_string(::getpid()));
  const char* asked_program = std::getenv("KR_START_PROGRAM");
  const char* program_path = asked_program && *asked_program ? asked_program : KR_KESTROVA;
  std::vector<double> minimal, program;
  std::printf("shader cache: %s\n", std::getenv("KR_START_COLD_CACHE") != nullptr ? "cold, a fresh one every start"
                                                                                 : "kept from start to start");
  for (auto _ : state) {
    for (int round = -1; round < rounds; ++round) {
      const std::optional<double> a = start_to_first_frame(screen, KR_MINIMAL_WINDOW, home);
      const std::optional<double> b = start_to_first_frame(screen, program_path, home);
      if (!a || !b) {
        state.SkipWithError("A window showed no frame within 30 s.");
        break;
      }
      std::printf("round %d: minimal window %.1f ms, program %.1f ms (load %s)\n", round, *a, *b,
                  load_average().c_str());
      if (round < 0) continue;
      minimal.push_back(*a);
      program.push_back(*b);
    }
  }
  fs::remove_all(home);
  if (minimal.empty()) return;
  state.counters["minimal_ms"] = median(minimal);
  state.counters["program_ms"] = median(program);
  state.counters["ratio"] = median(program) / median(minimal);
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

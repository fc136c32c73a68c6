// The editor as a user feels it, in the real program's window under Xvfb:
// the program opens a package around a 60 s 1080p60 recording (and the
// one-hour package) on the test services' full-HD screen, XTest is the
// hand, and the benchmark reads the screen: the picture's coded frame
// index says which frame it shows.
//   - Clicks at random times of the ruler, eight a round, on both packages:
//     from the press to the first picture of that time on screen (within
//     two seconds of it, the key-frame strip's or a kept one; target 50 ms),
//     and to the exact frame (median target 150 ms, the longest 250 ms).
//   - A drag of the playhead across the ruler at 2 s of video a second: the
//     different pictures shown a second (at least 15), the frames' work
//     while it runs (none over 33 ms), and the release's exact frame.
//   - The frames' work while playing and while idle (the pointer moving over
//     the window), on both packages (under 16.7 ms).
// Frame work is the window's own log of each frame (`kestrova::frames`).
// Each runs five times; the figures are the medians.
// With KR_BENCH_LOG the program logs by those directives instead (say
// "warn,kestrova::frames=debug,kr_session::background=trace,kr_media::reader=debug"),
// and with KR_BENCH_PROGRAM_LOG its lines go to that file too, each after
// the milliseconds since the benchmark started when it came, beside a line
// for every click's press: the time from the press to the exact frame,
// step by step.
//
// Needs the test services (Xvfb, with screen 2 at 1920 x 1080):
//   tests/services/services.sh start /tmp/kr-bench-services
//   env $(cat /tmp/kr-bench-services/env) build/bench/kr_studio_window_live_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstddef>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "fixtures/one_hour_package.hpp"
#include "fixtures/recording_folder.hpp"
#include "platform/process.hpp"
#include "platform/screenshots.hpp"
#include "project/package/tree_copy.hpp"
#include "session/package_create.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace kr;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const test::RecordingSpec& kSpec = test::kMinuteOfFullHdRecording;
constexpr auto kLimit = std::chrono::seconds(60);
// The ruler's row, above the window's bottom edge (the timeline's default
// height), and the seconds of video a drag moves over each second.
constexpr int kRulerAboveBottom = 209;
constexpr double kDragSpeed = 2.0;
constexpr double kDragSeconds = 3.0;
// A picture this near a time shows something of it: the recording has a
// key frame every two seconds.
constexpr double kNearMs = 2000;

double ms_since(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

const Clock::time_point kBenchStart = Clock::now();

fs::path bench_root() {
  static const fs::path root = [] {
    const fs::path folder = fs::temp_directory_path() / "kr-window-live-bench";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
  }();
  return root;
}

// A package made by package creation around a copy of the shared minute of
// full-HD recording.
const fs::path& minute_package() {
  static const fs::path package = [] {
    auto shared = test::shared_recording_folder(kSpec);
    if (!shared) std::abort();
    const fs::path root = bench_root() / "minute";
    if (!project::copy_dir_recursive(*shared, root / "Display", project::ImportProgress{})) std::abort();
    auto made = session::create_package(root / "Display", {.title = "Display", .projects_dir = root / "projects"});
    if (!made) std::abort();
    return made->path;
  }();
  return package;
}

const fs::path& hour_package() {
  static const fs::path package = [] {
    auto made = test::one_hour_package(bench_root() / "hour" / "Hour.kestrova");
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().text().c_str());
      std::abort();
    }
    return *made;
  }();
  return package;
}

// What the program logs, line by line as it comes, with when it came.
class ProgramLog {
 public:
  ProgramLog() {
    if (const char* path = std::getenv("KR_BENCH_PROGRAM_LOG"); path != nullptr && *path != '\0')
      copy_ = std::fopen(path, "a");
  }
  ~ProgramLog() {
    if (copy_ != nullptr) std::fclose(copy_);
  }
  ProgramLog(const ProgramLog&) = delete;
  ProgramLog& operator=(const ProgramLog&) = delete;
  // Writes `line` to the copy only (a step of the benchmark's own), dated
  // `at`.
  void note(const std::string& line, Clock::time_point at = Clock::now()) {
    std::lock_guard lock(mutex_);
    if (copy_ != nullptr)
      std::fprintf(copy_, "%10.1f %s\n", std::chrono::duration<double, std::milli>(at - kBenchStart).count(),
                   line.c_str());
  }
  void add(std::string line) {
    {
      std::lock_guard lock(mutex_);
      if (copy_ != nullptr) std::fprintf(copy_, "%10.1f %s\n", ms_since(kBenchStart), line.c_str());
      lines_.push_back({Clock::now(), std::move(line)});
    }
    changed_.notify_all();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }
  // The lines from `from` on.
  std::vector<std::pair<Clock::time_point, std::string>> since(std::size_t from) const {
    std::lock_guard lock(mutex_);
    return {lines_.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines_.size())), lines_.end()};
  }
  // Waits until a line from `from` on holds `text`; that line.
  std::optional<std::string> wait_for(std::size_t from, const std::string& text) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, kLimit, [&] {
      for (std::size_t n = from; n < lines_.size(); ++n)
        if (lines_[n].second.find(text) != std::string::npos) return found.emplace(lines_[n].second), true;
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<Clock::time_point, std::string>> lines_;
  std::FILE* copy_ = nullptr;
};

// The number after `key` in `line`, when there is one.
std::optional<double> number_after(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const char* start = line.c_str() + at + key.size();
  const double value = std::strtod(start, &end);
  return end == start ? std::nullopt : std::optional<double>(value);
}

std::vector<double> frame_work(const std::vector<std::pair<Clock::time_point, std::string>>& lines) {
  std::vector<double> work;
  for (const auto& [at, line] : lines)
    if (auto ms = number_after(line, " work ")) work.push_back(*ms);
  return work;
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

std::string log_directives() {
  const char* asked = std::getenv("KR_BENCH_LOG");
  return asked != nullptr && *asked != '\0' ? asked : "warn,kestrova::frames=debug";
}

// The program on screen 2 of the test display, with the package open in
// its editor, and the hand and eyes on it.
class LiveEditor {
 public:
  explicit LiveEditor(const fs::path& package) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) return;
    // Screen 2 is the full-HD one; SDL opens its window on the screen
    // DISPLAY names only without XRandR's list of monitors.
    screen_display_ = std::string(display) + ".2";
    x_ = XOpenDisplay(screen_display_.c_str());
    if (x_ == nullptr) return;
    // XTest moves the pointer within the screen it is on, whatever screen it
    // names: put it on this one first.
    XWarpPointer(x_, None, RootWindow(x_, DefaultScreen(x_)), 0, 0, 0, 0, 10, 10);
    XSync(x_, False);
    const fs::path home = bench_root() / "home";
    fs::create_directories(home / "config" / "kestrova");
    if (!core::atomic_write(home / "config" / "kestrova" / "prefs.json", R"({"recent": [], "check_updates": false})"))
      return;
    platform::Command command{fs::path(KR_KESTROVA)};
    command.args = {package.string()};
    // The log goes to the standard output.
    command.stdout_mode = platform::Stdio::Pipe;
    command.env = {{"DISPLAY", screen_display_},
                   {"SDL_VIDEO_X11_XRANDR", "0"},
                   {"HOME", (home / "home").string()},
                   {"XDG_CONFIG_HOME", (home / "config").string()},
                   {"XDG_DATA_HOME", (home / "data").string()},
                   {"XDG_CACHE_HOME", (home / "cache").string()},
                   {"KR_NO_TRAY", "1"},
                   {"KR_LOG", log_directives()},
                   {"NO_COLOR", "1"}};
    auto started = platform::Process::spawn(command);
    if (!started) return;
    process_.emplace(std::move(*started));
    reader_ = std::thread([this] {
      std::array<std::byte, 8192> buffer;
      std::string pending;
      while (true) {
        auto count = process_->read_stdout(buffer);
        if (!count || *count == 0) return;
        pending.append(reinterpret_cast<const char*>(buffer.data()), *count);
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
          log_.add(pending.substr(0, end));
      }
    });
    screenshots_ = platform::x11_screenshot_service(screen_display_);
    if (!find_window()) {
      std::fprintf(stderr, "The program's editor window did not show on %s.\n", screen_display_.c_str());
      for (const auto& [at, line] : log_.since(log_.size() > 20 ? log_.size() - 20 : 0))
        std::fprintf(stderr, "  %s\n", line.c_str());
      return;
    }
    if (!calibrate_ruler()) {
      std::fprintf(stderr, "Clicks on the ruler at %d of %dx%d+%d+%d moved no playhead.\n", ruler_y(), window_w_,
                   window_h_, window_x_, window_y_);
      for (const auto& [at, line] : log_.since(log_.size() > 8 ? log_.size() - 8 : 0))
        std::fprintf(stderr, "  %s\n", line.c_str());
      return;
    }
    ready_ = true;
    // The picture is found on an exact frame: a key frame of the strip,
    // small and blurred, has no sharp corner to find it by.
    (void)log_.wait_for(calibrated_from_, " ms (");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sees_frames_ = find_picture();
    if (!sees_frames_) std::fprintf(stderr, "The canvas shows no coded frame.\n");
  }
  ~LiveEditor() {
    if (process_) {
      (void)process_->terminate();
      auto ended = process_->wait_for(std::chrono::seconds(20));
      if (!ended || !*ended) {
        (void)process_->kill();
        (void)process_->wait();
      }
    }
    if (reader_.joinable()) reader_.join();
    if (x_ != nullptr) XCloseDisplay(x_);
  }

  bool ready() const { return ready_; }
  int width() const { return window_w_; }
  // Whether the picture on screen shows coded frames the benchmark reads.
  bool sees_frames() const { return sees_frames_; }
  ProgramLog& log() { return log_; }

  // The hand: the pointer moves as a device moves it.
  void move(int x, int y) {
    XTestFakeMotionEvent(x_, DefaultScreen(x_), window_x_ + x, window_y_ + y, CurrentTime);
    XFlush(x_);
  }
  void button(bool down) {
    XTestFakeButtonEvent(x_, 1, down ? True : False, CurrentTime);
    XFlush(x_);
  }
  // Waits until the program has drawn a frame after now.
  void wait_for_a_frame() { (void)log_.wait_for(log_.size(), " work "); }
  // Moves to (x, y), lets the program see the pointer there, and clicks;
  // when the press went out.
  Clock::time_point click(int x, int y) {
    move(x, y);
    wait_for_a_frame();
    const Clock::time_point pressed = Clock::now();
    button(true);
    wait_for_a_frame();
    button(false);
    return pressed;
  }
  void key(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(x_, symbol);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    XFlush(x_);
  }
  // Where on the ruler (window pixels) the playhead goes to `ms`.
  int ruler_x(double ms) const { return static_cast<int>(std::lround(ruler_x0_ + ms * ruler_px_per_ms_)); }
  int ruler_y() const { return window_h_ - kRulerAboveBottom; }

  // The coded frame index the picture shows now; none while it shows no
  // coded frame.
  std::optional<std::uint32_t> shown_index() {
    auto shot = screenshots_->capture_display_screenshot(window_x_ + picture_x_, window_y_ + picture_y_, picture_w_,
                                                          picture_h_);
    if (!shot) return std::nullopt;
    return test::coded_frame_index(shot->rgba, shot->width, shot->height);
  }

  // The playhead time the program's next picture is for, from its log.
  std::optional<double> next_picture_time(std::size_t from) {
    auto line = log_.wait_for(from, "picture at ");
    return line ? number_after(*line, "picture at ") : std::nullopt;
  }

  // Moves the pointer to a still spot over the window's header.
  void rest_pointer() { move(window_w_ / 2, 20); }

 private:
  // The editor's window, once its first picture is drawn and its size
  // has held for half a second (it grows once after opening).
  bool find_window() {
    const auto deadline = Clock::now() + kLimit;
    if (!log_.wait_for(0, "picture at ")) return false;
    std::array<int, 4> last{};
    auto still_since = Clock::now();
    while (Clock::now() < deadline) {
      const std::array<int, 4> now = window_geometry();
      if (now != last) {
        last = now;
        still_since = Clock::now();
      } else if (now[3] > 600 && Clock::now() - still_since > std::chrono::milliseconds(500)) {
        window_x_ = now[0];
        window_y_ = now[1];
        window_w_ = now[2];
        window_h_ = now[3];
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::array<int, 4> window_geometry() {
    std::array<int, 4> geometry{};
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root_return, &parent, &children, &count)) return geometry;
    for (unsigned n = 0; n < count; ++n) {
      XClassHint hint{};
      if (!XGetClassHint(x_, children[n], &hint)) continue;
      const bool ours = hint.res_class && std::string(hint.res_class) == "kestrova";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      XWindowAttributes attributes{};
      if (ours && XGetWindowAttributes(x_, children[n], &attributes) && attributes.map_state == IsViewable)
        geometry = {attributes.x, attributes.y, attributes.width, attributes.height};
    }
    if (children) XFree(children);
    return geometry;
  }

  // The picture's rectangle: its coded band starts with a white cell at the
  // picture's top-left corner and runs its whole width.
  bool find_picture() {
    const auto deadline = Clock::now() + kLimit;
    while (Clock::now() < deadline) {
      auto shot = screenshots_->capture_display_screenshot(window_x_, window_y_, window_w_, window_h_);
      if (shot && locate_picture(*shot)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool locate_picture(const platform::Screenshot& shot) {
    const auto at = [&](int x, int y) { return &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4]; };
    const auto white = [&](int x, int y) {
      const std::uint8_t* p = at(x, y);
      return p[0] > 240 && p[1] > 240 && p[2] > 240;
    };
    const auto near = [](const std::uint8_t* a, const std::uint8_t* b) {
      return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 6;
    };
    const int w = static_cast<int>(shot.width), h = static_cast<int>(shot.height);
    for (int y = 40; y < h / 2; ++y)
      for (int x = 2; x < w * 2 / 3; ++x) {
        if (!white(x, y) || !white(x + 2, y + 2) || white(x - 1, y) || white(x, y - 1)) continue;
        const std::uint8_t* background = at(x - 2, y + 4);
        int right = x;
        while (right + 1 < w && !near(at(right + 1, y + 4), background)) ++right;
        int bottom = y;
        while (bottom + 1 < h && !near(at(x + (right - x) / 2, bottom + 1), background)) ++bottom;
        if (right - x < 200 || bottom - y < 100) continue;
        picture_x_ = x;
        picture_y_ = y;
        picture_w_ = right - x + 1;
        picture_h_ = bottom - y + 1;
        return shown_index().has_value();
      }
    return false;
  }

  // Two clicks on the ruler and the times the log gives them.
  bool calibrate_ruler() {
    const int y = ruler_y();
    const int xa = window_w_ / 5, xb = window_w_ / 2;
    std::optional<double> ta, tb;
    for (auto [x, t] : {std::pair{xa, &ta}, std::pair{xb, &tb}}) {
      move(x, y);
      wait_for_a_frame();
      const std::size_t from = log_.size();
      (void)click(x, y);
      *t = next_picture_time(from);
      calibrated_from_ = from;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (!ta || !tb || !(*tb > *ta)) return false;
    ruler_px_per_ms_ = (xb - xa) / (*tb - *ta);
    ruler_x0_ = xa - *ta * ruler_px_per_ms_;
    rest_pointer();
    return true;
  }

  std::string screen_display_;
  std::size_t calibrated_from_ = 0;  // the log's lines before the last calibrating click
  Display* x_ = nullptr;
  ProgramLog log_;
  std::optional<platform::Process> process_;
  std::thread reader_;
  std::unique_ptr<platform::ScreenshotService> screenshots_;
  bool ready_ = false;
  bool sees_frames_ = false;
  int window_x_ = 0, window_y_ = 0, window_w_ = 0, window_h_ = 0;
  int picture_x_ = 0, picture_y_ = 0, picture_w_ = 0, picture_h_ = 0;
  double ruler_x0_ = 0, ruler_px_per_ms_ = 0;
};

// One program at a time: the minute's, then the hour's.
LiveEditor& editor_of(bool hour) {
  static std::unique_ptr<LiveEditor> editor;
  static bool of_hour = false;
  if (!editor || of_hour != hour) {
    editor.reset();
    editor = std::make_unique<LiveEditor>(hour ? hour_package() : minute_package());
    of_hour = hour;
  }
  return *editor;
}
LiveEditor& minute_editor() { return editor_of(false); }

double index_ms(std::uint32_t index, double fps = kSpec.fps) { return index * 1000.0 / fps; }

// Watches the picture from `clicked` until it shows the frame of index
// `exact` (of a recording at `fps`): when a picture of that frame's time
// (within `kNearMs`: a key frame of the strip, a frame kept from before)
// first showed, and when the exact one did (negative: never, within the
// limit).
std::pair<double, double> watch_until_index(LiveEditor& editor, Clock::time_point clicked, std::uint32_t exact,
                                            double fps, Clock::duration limit = kLimit) {
  double first = -1;
  while (Clock::now() - clicked < limit) {
    const auto index = editor.shown_index();
    const double at = ms_since(clicked);
    if (!index) continue;
    if (first < 0 && std::abs(index_ms(*index, fps) - index_ms(exact, fps)) <= kNearMs) first = at;
    if (*index == exact) return {first < 0 ? at : first, at};
  }
  return {first, -1};
}

// The same for the minute's playhead time `time_ms`.
std::pair<double, double> watch_until_exact(LiveEditor& editor, Clock::time_point clicked, double time_ms) {
  return watch_until_index(editor, clicked, test::display_index_at(kSpec, time_ms), kSpec.fps);
}

// The source time of the screen frame the program holds for the playhead
// time `time_ms` once it holds the exact one, and when its log said so,
// from its log (the hour's timeline has cuts, so the benchmark cannot tell
// the source time itself).
std::optional<std::pair<double, Clock::time_point>> exact_screen_time(LiveEditor& editor, std::size_t from,
                                                                      double time_ms) {
  char key[64];
  std::snprintf(key, sizeof key, "picture at %.1f ms", time_ms);
  for (const auto deadline = Clock::now() + kLimit; Clock::now() < deadline;) {
    for (const auto& [at, line] : editor.log().since(from))
      if (line.find(key) != std::string::npos && line.find("exact one awaited") == std::string::npos)
        if (auto screen_ms = number_after(line, "screen at ")) return std::pair{*screen_ms, at};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

void BM_ClickAtARandomTime(benchmark::State& state) {
  const bool hour = state.range(0) != 0;
  LiveEditor& editor = editor_of(hour);
  if (!editor.sees_frames()) return state.SkipWithError("the program's editor did not show (test services running?)");
  static std::mt19937 random(7);
  std::uniform_real_distribution<double> times(2000, 58000);
  // The hour's clicks fall between the two places the ruler was calibrated
  // at, which lie on it whatever the window's sidebar takes.
  std::uniform_real_distribution<double> places(0.2, 0.5);
  // The exact frame's time is the program's log's (the frame drawn into the
  // window); the screen's, where the picture's coded frames can be read.
  std::vector<double> firsts, exacts, on_screen;
  for (auto _ : state) {
    firsts.clear();
    exacts.clear();
    on_screen.clear();
    for (int click = 0; click < 8; ++click) {
      const int x = hour ? static_cast<int>(places(random) * editor.width()) : editor.ruler_x(times(random));
      editor.move(x, editor.ruler_y());
      editor.wait_for_a_frame();
      const std::size_t from = editor.log().size();
      const Clock::time_point clicked = editor.click(x, editor.ruler_y());
      editor.log().note("click " + std::to_string(click) + " pressed", clicked);
      const std::optional<double> time_ms = editor.next_picture_time(from);
      if (!time_ms) return state.SkipWithError("the click moved no playhead");
      const auto exact_line = exact_screen_time(editor, from, *time_ms);
      if (!exact_line) return state.SkipWithError("the program never held the exact frame");
      exacts.push_back(std::chrono::duration<double, std::milli>(exact_line->second - clicked).count());
      const double fps = hour ? 1.0 : kSpec.fps;  // the hour's recording has a frame a second
      const auto [first, exact] = watch_until_index(
          editor, clicked, static_cast<std::uint32_t>(std::lround(exact_line->first * fps / 1000)), fps,
          std::chrono::seconds(3));
      if (first >= 0) firsts.push_back(first);
      if (exact >= 0) on_screen.push_back(exact);
      char note[160];
      std::snprintf(note, sizeof note, "click %d at %.1f ms: exact in the log %.1f ms, first on screen %.1f ms, exact %.1f ms",
                    click, *time_ms, exacts.back(), first, exact);
      editor.log().note(note);
      editor.rest_pointer();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    state.SetIterationTime(quantile(exacts, 0.5) / 1000);
  }
  state.counters["first_ms"] = quantile(firsts, 0.5);
  state.counters["exact_ms"] = quantile(exacts, 0.5);
  state.counters["longest_exact_ms"] = quantile(exacts, 1.0);
  state.counters["screen_exact_ms"] = quantile(on_screen, 0.5);
  state.counters["screens_read"] = static_cast<double>(on_screen.size());
}

void BM_DragThePlayhead(benchmark::State& state) {
  LiveEditor& editor = minute_editor();
  if (!editor.sees_frames()) return state.SkipWithError("the program's editor did not show (test services running?)");
  static int round = 0;
  double pictures = 0, longest = 0, median = 0, release = 0;
  for (auto _ : state) {
    const double start_ms = 10000 + 10000 * static_cast<double>(round++ % 3);
    const int y = editor.ruler_y();
    editor.move(editor.ruler_x(start_ms), y);
    editor.wait_for_a_frame();
    const std::size_t from = editor.log().size();
    editor.button(true);
    const Clock::time_point began = Clock::now();
    std::set<std::uint32_t> seen;
    int last_x = editor.ruler_x(start_ms);
    while (ms_since(began) < kDragSeconds * 1000) {
      const int x = editor.ruler_x(start_ms + kDragSpeed * ms_since(began));
      if (x != last_x) editor.move(last_x = x, y);
      if (auto index = editor.shown_index()) seen.insert(*index);
    }
    const std::size_t until = editor.log().size();
    const std::size_t released_from = editor.log().size();
    const Clock::time_point released = Clock::now();
    editor.button(false);
    const std::vector<double> work = frame_work(editor.log().since(from));
    const std::vector<double> dragging(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(
                                                                       std::min(work.size(), until - from)));
    pictures = static_cast<double>(seen.size()) / kDragSeconds;
    longest = quantile(dragging, 1.0);
    median = quantile(dragging, 0.5);
    const std::optional<double> end_ms = editor.next_picture_time(released_from);
    release = end_ms ? watch_until_exact(editor, released, *end_ms).second : -1;
    state.SetIterationTime(kDragSeconds);
    editor.rest_pointer();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  state.counters["pictures_a_second"] = pictures;
  state.counters["longest_frame_ms"] = longest;
  state.counters["median_frame_ms"] = median;
  state.counters["release_exact_ms"] = release;
}

// The frames' work while playing for two seconds, or while the pointer
// moves over the window for two seconds.
void frames_while(benchmark::State& state, LiveEditor& editor, bool playing) {
  if (!editor.ready()) return state.SkipWithError("the program's editor did not show (test services running?)");
  double median = 0, p90 = 0, longest = 0, count = 0;
  for (auto _ : state) {
    editor.rest_pointer();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (playing) editor.key(XK_space);
    // The first frames of a playback open its decoders.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t from = editor.log().size();
    const Clock::time_point began = Clock::now();
    for (int step = 0; ms_since(began) < 2000; ++step) {
      if (!playing) editor.move(200 + (step * 13) % 1000, 60 + (step * 7) % 300);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const std::vector<double> work = frame_work(editor.log().since(from));
    if (playing) editor.key(XK_space);
    median = quantile(work, 0.5);
    p90 = quantile(work, 0.9);
    longest = quantile(work, 1.0);
    count = static_cast<double>(work.size()) / 2;
    state.SetIterationTime(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  state.counters["median_frame_ms"] = median;
  state.counters["p90_frame_ms"] = p90;
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames_a_second"] = count;
}

void BM_PlayingFrames(benchmark::State& state) { frames_while(state, editor_of(state.range(0) != 0), true); }
void BM_IdleFrames(benchmark::State& state) { frames_while(state, editor_of(state.range(0) != 0), false); }

#define KR_LIVE_BENCH(name)                                                                                   \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true) \
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
// The minute's program first, then the hour's.
KR_LIVE_BENCH(BM_ClickAtARandomTime)->ArgName("hour")->Arg(0);
KR_LIVE_BENCH(BM_DragThePlayhead);
KR_LIVE_BENCH(BM_PlayingFrames)->ArgName("hour")->Arg(0);
KR_LIVE_BENCH(BM_IdleFrames)->ArgName("hour")->Arg(0);
KR_LIVE_BENCH(BM_PlayingFrames)->ArgName("hour")->Arg(1);
KR_LIVE_BENCH(BM_IdleFrames)->ArgName("hour")->Arg(1);
KR_LIVE_BENCH(BM_ClickAtARandomTime)->ArgName("hour")->Arg(1);

}  // namespace

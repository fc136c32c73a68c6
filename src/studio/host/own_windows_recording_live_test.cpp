// The program records the display with its recording controls and camera
// bubble open over a known pattern: the video shows the pattern where they
// stand, quiet and with every processor kept busy.
#include <unistd.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <imgui.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "platform/screenshots.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "platform/windows.hpp"
#include "recording/camera_capture.hpp"
#include "recording/recording_controller.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/testing/busy_computer.hpp"
#include "app/picker/sources.hpp"
#include "app/recorder/hud_frame.hpp"
#include "studio/host/run.hpp"
#include "studio/recorder/recording_hud.hpp"
// Xlib's macros break the headers above: X comes last, and its None gives
// way to the picker's action of that name.
#include "platform/testing/x11_test_display.hpp"
#undef None

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Eight stripes of 160 pixels across the 1280 pixels of the screen.
constexpr int kStripe = 160;
constexpr std::array<unsigned long, 8> kStripes = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00,
                                                    0xff00ff, 0x00ffff, 0xffffff, 0xff8000};

Rgb pattern_at(int x) {
  const unsigned long rgb = kStripes[std::size_t(std::clamp(x / kStripe, 0, 7))];
  return {int(rgb >> 16) & 0xff, int(rgb >> 8) & 0xff, int(rgb) & 0xff};
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The points of `box` on the 1280 × 720 screen, 8 pixels apart, that lie
// well inside one stripe (H.264 blurs a stripe's edge).
std::vector<std::pair<int, int>> points_in(const Box& box) {
  std::vector<std::pair<int, int>> points;
  for (int y = std::max(box.y, 0) + 4; y < std::min(box.y + box.height, 720) - 4; y += 8)
    for (int x = std::max(box.x, 0) + 4; x < std::min(box.x + box.width, 1280) - 4; x += 8)
      if (x % kStripe >= 12 && x % kStripe < kStripe - 12) points.emplace_back(x, y);
  return points;
}

// The RGB frame of `playlist` shown at `at_ms`, 1280 × 720.
std::vector<std::uint8_t> frame_at(const fs::path& playlist, double at_ms, const std::string& png_name) {
  auto run = [&](std::vector<std::string> output) {
    platform::Command command("/usr/bin/ffmpeg");
    command.args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", playlist.string(),
                    "-ss", std::to_string(at_ms / 1000), "-frames:v", "1"};
    command.args.insert(command.args.end(), output.begin(), output.end());
    auto out = platform::run_to_completion(std::move(command), {.time_limit = std::chrono::seconds(120)});
    EXPECT_TRUE(out && out->status.success()) << (out ? out->stderr_bytes : out.error().message());
    return out ? out->stdout_bytes : std::string();
  };
  const fs::path folder = fs::current_path() / "screenshots";
  fs::create_directories(folder);
  run({(folder / png_name).string()});
  const std::string raw = run({"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// The program's windows that show, and a screenshot of each as it shows.
struct OwnWindow {
  Box box;
  std::optional<platform::Screenshot> shown;
};

std::vector<OwnWindow> own_windows_shown(test::X11TestDisplay& x, const std::string& display) {
  std::vector<OwnWindow> shown;
  auto screenshots = platform::x11_screenshot_service(display);
  for (std::uint32_t id : platform::x11_window_service(display)->list_own_windows()) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x.get(), id, &attributes) == 0 || attributes.map_state != IsViewable) continue;
    const auto g = x.geometry(id);
    OwnWindow window{{g.x, g.y, int(g.width), int(g.height)}, std::nullopt};
    window.shown = screenshots->capture_display_screenshot(g.x, g.y, int(g.width), int(g.height));
    shown.push_back(std::move(window));
  }
  return shown;
}

// Records three seconds of the display with the controls and the test
// camera's bubble open over the stripes and checks the video where they
// stood.
void record_over_the_pattern(bool busy_computer) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());

  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window pattern = x.create_window({.x = 0, .y = 0, .width = 1280, .height = 720, .override_redirect = true});
  std::vector<test::X11TestDisplay::Patch> stripes;
  for (std::size_t i = 0; i < kStripes.size(); ++i)
    stripes.push_back({int(i) * kStripe, 0, unsigned(kStripe), 720, kStripes[i]});
  x.paint_background(pattern, stripes);

  std::optional<recording::test::BusyComputer> busy;
  if (busy_computer) busy.emplace();

  app::RecorderOps ops = app::system_recorder_ops();
  // Finishing completes the recording and keeps its folder; no project.
  std::thread finishing;
  std::optional<Result<recording::RecordingMetadata, recording::CompletionFailure>> completed;
  ops.finish = [&](app::FinishJob job) {
    auto [sender, receiver] = core::make_reply<app::FinishedRecording>();
    finishing = std::thread([&completed, job = std::move(job), sender = std::move(sender)]() mutable {
      completed = recording::complete_recording(std::move(job.controller));
      (void)std::move(sender).send(app::FinishedRecording{});
    });
    return std::move(receiver);
  };

  bool asked = false, finish_asked = false;
  fs::path folder;
  std::optional<std::chrono::steady_clock::time_point> running_since;
  std::vector<OwnWindow> windows;
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
  RunOptions options;
  options.fonts.script_faces = false;
  options.configure = [&](app::AppStart& start) {
    start.services.spawn_update_check = [](core::RepaintRequest) {};
    start.services.start_voice_services = [] {};
    start.hooks.draw_picker = [&](app::App& app, app::Frame& frame, app::PickerState& picker) -> app::PickerAction {
      if (std::exchange(asked, true)) {
        // Back from the recording: done.
        if (finish_asked || std::chrono::steady_clock::now() > deadline) {
          app.quitting = true;
          frame.host.close_window();
        }
        return app::picker_action::None{};
      }
      picker.choices.camera = std::string(recording::kTestCameraName) + ":320x240@30";
      picker.choices.countdown_ms = 0;
      return app::picker_action::RecordNow{app::build_record_request(picker, app::SourceKind::Display)};
    };
    start.hooks.draw_recording = [&](app::App& app, app::Frame& frame, app::RecorderScreen& screen) {
      app::HudClock clock;
      clock.input_seconds = ImGui::GetTime();
      folder = screen.output_folder;
      if (std::holds_alternative<app::hud_phase::Running>(screen.phase)) {
        const auto now = std::chrono::steady_clock::now();
        if (!running_since) running_since = now;
        if (windows.empty() && now - *running_since > 1s) windows = own_windows_shown(x, services.display);
        if (!finish_asked && now - *running_since > 3s) {
          finish_asked = true;
          (void)app::act_on_hud_input(screen, {.finish = true}, clock, ops);
        }
      }
      if (std::chrono::steady_clock::now() > deadline) {
        app.quitting = true;
        frame.host.close_window();
      }
      return recording_hud(app, frame, screen, ops, clock);
    };
  };
  const char* argv[] = {"kestrova"};
  ASSERT_EQ(run_kestrova(argv, options), 0);
  if (finishing.joinable()) finishing.join();
  busy.reset();

  ASSERT_TRUE(finish_asked) << "the recording did not run for three seconds";
  ASSERT_TRUE(completed);
  ASSERT_TRUE(*completed) << completed->error().display();
  // The controls and the bubble were on the screen, over the stripes.
  ASSERT_EQ(windows.size(), 2u) << "the recording controls and the camera bubble";
  const std::string log = recording::test::read_whole_file(folder / recording::kRecorderLogName);
  EXPECT_NE(log.find("excludedWindows="), std::string::npos);
  EXPECT_EQ(log.find("excludedWindows=0"), std::string::npos) << log;

  const fs::path playlist = folder / "channel-1-display-0.m3u8";
  const std::string name = busy_computer ? "busy" : "quiet";
  for (double at_ms : {1500.0, 2500.0}) {
    SCOPED_TRACE(at_ms);
    const auto rgb = frame_at(playlist, at_ms, "own-windows-left-out-" + name + "-" + std::to_string(int(at_ms)) + ".png");
    ASSERT_EQ(rgb.size(), 1280u * 720 * 3);
    for (std::size_t w = 0; w < windows.size(); ++w) {
      const OwnWindow& window = windows[w];
      std::size_t covered_on_screen = 0, wrong = 0;
      const auto points = points_in(window.box);
      ASSERT_FALSE(points.empty());
      for (const auto& [px, py] : points) {
        const Rgb want = pattern_at(px);
        const std::size_t at = (std::size_t(py) * 1280 + std::size_t(px)) * 3;
        const Rgb got{rgb[at], rgb[at + 1], rgb[at + 2]};
        if (!near(got, want, 24)) {
          if (++wrong <= 5)
            ADD_FAILURE() << "window " << w << " at " << px << "," << py << ": " << got.r << "," << got.g << ","
                          << got.b << " where the stripes are " << want.r << "," << want.g << "," << want.b;
        }
        if (window.shown) {
          const std::size_t s =
              (std::size_t(py - window.box.y) * window.shown->width + std::size_t(px - window.box.x)) * 4;
          const Rgb seen{window.shown->rgba[s], window.shown->rgba[s + 1], window.shown->rgba[s + 2]};
          if (!near(seen, want, 24)) ++covered_on_screen;
        }
      }
      EXPECT_EQ(wrong, 0u) << "window " << w << ": " << wrong << " of " << points.size() << " points";
      // On the screen itself the window covered the stripes (the controls'
      // window is cut to its bar, a part of its rectangle).
      EXPECT_GT(covered_on_screen, points.size() / 10) << "window " << w;
    }
  }
}

TEST(OwnWindowsRecordingLive, TheControlsAndTheCameraBubbleStayOutOfTheVideo) { record_over_the_pattern(false); }

TEST(OwnWindowsRecordingLive, TheControlsAndTheCameraBubbleStayOutOfTheVideoOnABusyComputer) {
  record_over_the_pattern(true);
}

}  // namespace
}  // namespace kr::studio

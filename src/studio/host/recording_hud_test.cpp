#include "studio/recorder/recording_hud.hpp"
#include "studio/recorder/camera_bubble.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/screenshot_png.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "app/testing/fake_app_host.hpp"
#include "app/testing/fake_recorder.hpp"
#include "studio/host/run.hpp"
#include "studio/host/window_host.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace kr::studio {
namespace {

using namespace std::chrono_literals;

// The recording controls alone in the headless toolkit, 520 x 110 as the
// program's window, on a fake recorder.
class HudGui {
 public:
  HudGui() : gui_({520, 110}) {}

  app::HudOutcome frame(app::RecorderScreen& screen) {
    gui_.begin_frame();
    app::Frame frame{input_, host_};
    const app::HudOutcome outcome = recording_hud(app_, frame, screen, recorder.ops(), clock);
    gui_.end_frame();
    return outcome;
  }
  app::HudOutcome hover(app::RecorderScreen& screen, ImVec2 at) {
    gui_.io().MousePos = at;
    frame(screen);
    return frame(screen);
  }
  app::HudOutcome click(app::RecorderScreen& screen, ImVec2 at) {
    gui_.io().MousePos = at;
    gui_.io().MouseDown[0] = true;
    frame(screen);
    gui_.io().MouseDown[0] = false;
    return frame(screen);
  }
  app::HudOutcome press_escape(app::RecorderScreen& screen) {
    gui_.io().KeyMap[ImGuiKey_Escape] = 300;
    gui_.io().KeysDown[300] = true;
    const app::HudOutcome outcome = frame(screen);
    gui_.io().KeysDown[300] = false;
    return outcome;
  }

  app::testing::FakeRecorder recorder;
  app::HudClock clock;
  app::testing::FakeAppHost host_;

 private:
  ui::testing::HeadlessImGui gui_;
  app::App app_;
  app::FrameInput input_;
};

app::RecorderScreen counting(std::uint64_t ms, const app::HudClock& clock) {
  app::RecorderScreen screen;
  screen.request.microphone = "default";
  screen.phase = app::hud_phase::Countdown{ms, clock.now + std::chrono::milliseconds(ms)};
  return screen;
}

// Frames until the take runs (it begins on a thread of its own), at most
// the overall wait limit.
void run_until_recording(HudGui& gui, app::RecorderScreen& screen) {
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;
  while (!std::holds_alternative<app::hud_phase::Running>(screen.phase) &&
         std::chrono::steady_clock::now() < deadline) {
    gui.frame(screen);
    std::this_thread::sleep_for(1ms);
  }
}

TEST(RecordingHud, TheBarCountsDownRecordsAndFinishesWithItsButton) {
  HudGui gui;
  app::RecorderScreen screen = counting(3000, gui.clock);
  EXPECT_TRUE(std::holds_alternative<app::hud_outcome::Continue>(gui.frame(screen)));
  ASSERT_EQ(screen.controls_rects.size(), 1u);
  EXPECT_EQ(screen.controls_rects[0], (app::PointRect{112, 56, 296, 44}));
  EXPECT_EQ(gui.host_.repaint_after, 50ms);

  // Over: two frames draw the running bar, 269 wide, without the countdown,
  // at once one after the other; then the take begins (the bar unchanged)
  // and runs.
  gui.clock.now += 3s;
  for (int frame = 0; frame < app::kFramesBeforeStart; ++frame) {
    gui.frame(screen);
    ASSERT_TRUE(std::holds_alternative<app::hud_phase::Countdown>(screen.phase));
    EXPECT_EQ(screen.controls_rects[0], (app::PointRect{125.5f, 56, 269, 44}));
    EXPECT_EQ(gui.host_.repaint_after, 0ms);
    EXPECT_EQ(gui.recorder.starts.load(), 0);
  }
  run_until_recording(gui, screen);
  ASSERT_TRUE(std::holds_alternative<app::hud_phase::Running>(screen.phase));
  gui.frame(screen);
  EXPECT_EQ(screen.controls_rects[0], (app::PointRect{125.5f, 56, 269, 44}));

  // A pause that fails shows its error above the bar, in the shape too.
  gui.recorder.pause_error = "the display stopped";
  const float m = 125.5f + 126;
  gui.click(screen, {m + 31, 78});
  EXPECT_EQ(screen.status_message, "capture: the display stopped");
  gui.frame(screen);
  ASSERT_EQ(screen.controls_rects.size(), 2u);
  EXPECT_LT(screen.controls_rects[1].y + screen.controls_rects[1].height, 56.5f);

  gui.click(screen, {m + 61, 78});
  EXPECT_EQ(gui.recorder.markers.size(), 1u);
  gui.click(screen, {125.5f + 22, 78});
  ASSERT_TRUE(gui.recorder.finish_job);
  EXPECT_EQ(gui.recorder.finish_job->markers.size(), 1u);
  gui.frame(screen);
  EXPECT_EQ(screen.controls_rects[0].width, 300);
}

// A button's hover text shows on a pill above the bar, centred on the
// button and kept within the bar, and the window's shape takes it in: no
// tooltip of the toolkit's, which the shape would cut and which would cover
// the icons.
TEST(RecordingHud, HoverTextsShowAboveTheBarInsideTheWindowsShape) {
  HudGui gui;
  app::RecorderScreen screen = counting(3000, gui.clock);
  gui.frame(screen);
  gui.clock.now += 3s;
  run_until_recording(gui, screen);
  gui.frame(screen);
  ASSERT_TRUE(std::holds_alternative<app::hud_phase::Running>(screen.phase));
  const app::PointRect bar = screen.controls_rects.at(0);
  const float m = bar.x + 126;
  struct Case {
    const char* what;
    ImVec2 at;
  };
  for (const Case& c : {Case{"pause", {m + 31, 78}}, Case{"delete", {m + 121, 78}}, Case{"finish", {bar.x + 22, 78}}}) {
    gui.hover(screen, c.at);
    ASSERT_EQ(screen.controls_rects.size(), 2u) << c.what;
    const app::PointRect pill = screen.controls_rects[1];
    EXPECT_LE(pill.y + pill.height, bar.y) << c.what;
    EXPECT_GE(pill.x, bar.x) << c.what;
    EXPECT_LE(pill.x + pill.width, bar.x + bar.width + 0.01f) << c.what;
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    EXPECT_TRUE(tooltip == nullptr || !tooltip->Active) << c.what;
  }
  gui.hover(screen, {5, 5});
  EXPECT_EQ(screen.controls_rects.size(), 1u) << "nothing hovered: the bar alone";
}

TEST(RecordingHud, EscapeCancelsTheCountdownAndTheCancelButtonToo) {
  HudGui gui;
  app::RecorderScreen screen = counting(5000, gui.clock);
  gui.frame(screen);
  EXPECT_TRUE(std::holds_alternative<app::hud_outcome::BackToPicker>(gui.press_escape(screen)));
  app::RecorderScreen again = counting(5000, gui.clock);
  gui.frame(again);
  // Cancel spans L + 224 to L + 288 with L = 260 - 148.
  EXPECT_TRUE(std::holds_alternative<app::hud_outcome::BackToPicker>(gui.click(again, {112 + 256, 78})));
  EXPECT_EQ(gui.recorder.starts.load(), 0);
}

// With a camera the frame asks for the next one within 33 ms, so that the
// bubble's picture keeps moving; without a native window to open (the
// headless toolkit) the bar still works and the bubble is not tried again.
TEST(RecordingHud, ACameraKeepsTheFramesComingAndTheBubblePlaced) {
  HudGui gui;
  app::RecorderScreen screen = counting(3000, gui.clock);
  screen.camera.emplace();
  EXPECT_TRUE(std::holds_alternative<app::hud_outcome::Continue>(gui.frame(screen)));
  EXPECT_EQ(gui.host_.repaint_after, 33ms);
  EXPECT_EQ(screen.camera->bubble_position, (app::PointPos{40, 580})) << "no monitor size: the fallback corner";
  ASSERT_TRUE(screen.camera->bubble);
  EXPECT_TRUE(camera_bubble(*screen.camera).window_failed);
  EXPECT_EQ(screen.controls_rects[0], (app::PointRect{112, 56, 296, 44}));
}

// The program's real window through a start over whose old take stops for
// longer than the new countdown: the bar counts down while it stops, then
// says it waits for it, and records again once it has stopped. The frame
// that says so is kept for a look ("recording-bar-stopping-last-take.png").
TEST(RecordingHudLive, AStartOverThatOutlastsItsCountdownSaysItWaitsForTheLastTake) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  app::testing::FakeRecorder recorder;
  const app::RecorderOps ops = recorder.ops();
  WindowHost* window = nullptr;
  bool asked = false, restarted = false;
  int countdown_frames = 0, waiting_frames = 0;
  std::optional<platform::Screenshot> waiting_picture;
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;

  RunOptions options;
  options.fonts.script_faces = false;
  options.configure = [&](app::AppStart& start) {
    start.services.spawn_update_check = [](core::RepaintRequest) {};
    start.services.start_voice_services = [] {};
    start.hooks.draw_picker = [&](app::App&, app::Frame&, app::PickerState&) -> app::PickerAction {
      if (std::exchange(asked, true)) return app::picker_action::None{};
      app::RecordRequest request;
      request.countdown_ms = 0;
      return app::picker_action::RecordNow{request};
    };
    start.hooks.draw_recording = [&](app::App& app, app::Frame& frame, app::RecorderScreen& screen) {
      app::HudClock clock;
      clock.input_seconds = ImGui::GetTime();
      const bool running = std::holds_alternative<app::hud_phase::Running>(screen.phase);
      if (running && !restarted) {
        recorder.hold_cancels();
        restarted = true;
        (void)app::act_on_hud_input(screen, {.restart = true}, clock, ops);
      }
      const std::string line = app::hud_view(screen, clock, ops).countdown_text;
      const bool waiting = restarted && !running && line == app::kStoppingLastTakeText;
      countdown_frames += restarted && !running && !waiting;
      // The frame before this one said it waits: that is the one kept.
      if (waiting && ++waiting_frames == 3) {
        waiting_picture = window->last_frame_pixels();
        recorder.release_cancels();
      }
      if ((restarted && running && recorder.starts == 2) || std::chrono::steady_clock::now() > deadline) {
        app.quitting = true;
        frame.host.close_window();
      }
      return recording_hud(app, frame, screen, ops, clock);
    };
  };
  options.prepare = [&](app::App&, WindowHost& host) {
    window = &host;
    host.keep_frame_pixels(true);
  };
  const char* argv[] = {"kestrova"};
  ASSERT_EQ(run_kestrova(argv, options), 0);
  recorder.release_cancels();

  EXPECT_TRUE(restarted);
  EXPECT_GT(countdown_frames, 3) << "the countdown did not go on while the old take stopped";
  EXPECT_GE(waiting_frames, 3) << "the bar never said it waits for the last take";
  EXPECT_EQ(recorder.starts.load(), 2) << "the new take did not start once the old one had stopped";
  EXPECT_EQ(recorder.starts_while_cancelling.load(), 0);
  ASSERT_TRUE(waiting_picture);
  test::write_screenshot_png(*waiting_picture, "recording-bar-stopping-last-take.png");
}

// The program's real window while a take that was not ready at its
// countdown's end begins: the bar shows its recording look at 0:00 and says
// "Starting…" above it, and records once the take has begun. The frame that
// says so is kept for a look ("recording-bar-starting.png").
TEST(RecordingHudLive, ATakeNotReadyAtItsCountdownsEndSaysItIsStarting) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display("DISPLAY", services.display);
  test::TempFolder temp;
  test::ScopedUserFolders folders(temp.path());
  app::testing::FakeRecorder recorder;
  app::testing::FakeRecorder::hold(recorder.open_gate);
  const app::RecorderOps ops = recorder.ops();
  WindowHost* window = nullptr;
  bool asked = false;
  int starting_frames = 0;
  std::optional<platform::Screenshot> starting_picture;
  const auto deadline = std::chrono::steady_clock::now() + test::kEventWaitLimit;

  RunOptions options;
  options.fonts.script_faces = false;
  options.configure = [&](app::AppStart& start) {
    start.services.spawn_update_check = [](core::RepaintRequest) {};
    start.services.start_voice_services = [] {};
    start.hooks.draw_picker = [&](app::App&, app::Frame&, app::PickerState&) -> app::PickerAction {
      if (std::exchange(asked, true)) return app::picker_action::None{};
      app::RecordRequest request;
      request.countdown_ms = 0;
      request.microphone = "default";
      return app::picker_action::RecordNow{request};
    };
    start.hooks.draw_recording = [&](app::App& app, app::Frame& frame, app::RecorderScreen& screen) {
      app::HudClock clock;
      clock.input_seconds = ImGui::GetTime();
      const bool starting = std::holds_alternative<app::hud_phase::Starting>(screen.phase) &&
                            app::hud_view(screen, clock, ops).starting_notice;
      // The frame before this one said it starts: that is the one kept.
      if (starting && ++starting_frames == 3) {
        starting_picture = window->last_frame_pixels();
        app::testing::FakeRecorder::release(recorder.open_gate);
      }
      const bool running = std::holds_alternative<app::hud_phase::Running>(screen.phase);
      if (running || std::chrono::steady_clock::now() > deadline) {
        app.quitting = true;
        frame.host.close_window();
      }
      return recording_hud(app, frame, screen, ops, clock);
    };
  };
  options.prepare = [&](app::App&, WindowHost& host) {
    window = &host;
    host.keep_frame_pixels(true);
  };
  const char* argv[] = {"kestrova"};
  ASSERT_EQ(run_kestrova(argv, options), 0);
  app::testing::FakeRecorder::release(recorder.open_gate);

  EXPECT_GE(starting_frames, 3) << "the bar never said the take is starting";
  EXPECT_EQ(recorder.starts.load(), 1) << "the take did not begin once it was ready";
  ASSERT_TRUE(starting_picture);
  test::write_screenshot_png(*starting_picture, "recording-bar-starting.png");
}

}  // namespace
}  // namespace kr::studio

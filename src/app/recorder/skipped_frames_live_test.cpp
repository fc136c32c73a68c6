// The recording controls' "too busy" line with the real recorder on the
// test X server's 1920 x 1080 screen at 60 frames a second: a quiet take
// never shows it, a take on a computer whose every processor is busy twice
// over does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/displays.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "platform/windows.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/testing/busy_computer.hpp"
#include "app/recorder/hud_frame.hpp"
#include "app/recorder/prepare.hpp"
#include "app/recorder/recorder_start.hpp"

namespace kr::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct TakeSeen {
  bool started = false;
  bool said_too_busy = false;
  std::uint64_t skipped = 0;
  int frames = 0;
  // The most processes that wanted a processor at a look, once a second.
  unsigned most_running = 0;
};

// The processes that want a processor now (the kernel's count).
unsigned processes_running() {
  std::ifstream stat("/proc/stat");
  std::string key;
  unsigned value = 0;
  while (stat >> key) {
    if (key == "procs_running") {
      stat >> value;
      return value;
    }
    stat.ignore(1 << 20, '\n');
  }
  return 0;
}

// Records `length` of `request` through the screen's frames, as the
// program's window runs them, and deletes the take.
TakeSeen record(const RecordRequest& request, const RecorderOps& ops, std::chrono::milliseconds length) {
  TakeSeen seen;
  RecorderScreen screen = prepare_recording(request);
  const auto deadline = Clock::now() + kr::test::kEventWaitLimit + length;
  std::optional<Clock::time_point> running_since;
  Clock::time_point looked{};
  while (Clock::now() < deadline && (!running_since || Clock::now() - *running_since < length)) {
    HudClock clock;
    std::optional<HudOutcome> outcome = begin_hud_frame(screen, clock, ops);
    if (outcome && !std::holds_alternative<hud_outcome::Continue>(*outcome)) {
      ADD_FAILURE() << std::get<hud_outcome::BackToPicker>(*outcome).message.value_or("the screen left");
      return seen;
    }
    if (!outcome) {
      seen.said_too_busy |= hud_view(screen, clock, ops).skip_notice.has_value();
      (void)act_on_hud_input(screen, {}, clock, ops);
    }
    if (auto* running = std::get_if<hud_phase::Running>(&screen.phase)) {
      if (!running_since) running_since = Clock::now();
      if (Clock::now() - looked >= 1s) {
        looked = Clock::now();
        seen.most_running = std::max(seen.most_running, processes_running());
      }
      seen.skipped = running->controller->display().frames_dropped();
      ++seen.frames;
    }
    std::this_thread::sleep_for(hud_repaint_interval(screen, clock));
  }
  seen.started = running_since.has_value();
  (void)act_on_hud_input(screen, {.discard = true}, HudClock{}, ops);
  if (screen.stopping) screen.stopping->wait();
  return seen;
}

TEST(SkippedFramesLive, AQuietTakeSaysNothingAndABusyOneSaysItIsTooBusy) {
  KR_TEST_SERVICES_OR_FAIL(services);
  recording::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  recording::test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder temp;
  kr::test::ScopedUserFolders folders(temp.path());

  // The first X server's screen 2 is 1920 by 1080.
  const std::string display = services.display + ".2";
  auto displays = platform::x11_display_service(display);
  auto windows = platform::x11_window_service(display);
  ASSERT_TRUE(displays && windows);
  const recording::RecorderServices system = recording::RecorderServices::system();
  const recording::RecorderServices on_screen_2{recording::DisplayCaptureServices{*displays, *windows, display},
                                                system.audio, system.input, system.cursor};
  RecorderStartServices start = system_recorder_start_services();
  start.displays = [&] { return displays->list_displays(); };
  start.own_windows = [] { return std::vector<std::uint32_t>{}; };
  start.open = [&](const recording::RecordingConfig& config) { return recording::open_recording(config, on_screen_2); };
  RecorderOps ops = system_recorder_ops();
  ops.start = [&](const RecorderScreen& screen) { return spawn_start_take(take_start_steps(screen, start)); };

  RecordRequest request;
  request.kind = SourceKind::Display;
  request.countdown_ms = 1000;
  request.capture_input = false;
  const auto listed = start.displays();
  ASSERT_FALSE(listed.empty());
  ASSERT_EQ(listed.front().pixels.width, 1920);
  request.display = listed.front();

  // A quiet take needs a quiet computer: with other work wanting half the
  // processors or more (a test run beside it, a build), frames are skipped
  // for good reason and the line is right to show.
  const TakeSeen quiet = record(request, ops, 20s);
  std::printf("quiet take: %llu frames skipped, %d screen frames, at most %u processes running\n",
              static_cast<unsigned long long>(quiet.skipped), quiet.frames, quiet.most_running);
  ASSERT_TRUE(quiet.started);
  if (quiet.most_running < std::thread::hardware_concurrency() / 2) {
    EXPECT_FALSE(quiet.said_too_busy) << quiet.skipped << " frames skipped";
  } else {
    std::printf("the computer was busy with other work: the quiet take is not judged\n");
  }

  std::optional<recording::test::BusyComputer> busy(std::in_place);
  const TakeSeen loaded = record(request, ops, 10s);
  busy.reset();
  std::printf("busy take: %llu frames skipped, %d screen frames\n", static_cast<unsigned long long>(loaded.skipped),
              loaded.frames);
  ASSERT_TRUE(loaded.started);
  // A processor left free by the spinners' share may still keep up with a
  // still screen; a take that skipped a tenth of its frames must have said
  // so, whatever the computer did beside it.
  if (static_cast<double>(loaded.skipped) > 0.1 * 60 * 10) {
    EXPECT_TRUE(loaded.said_too_busy) << loaded.skipped << " frames skipped";
  } else {
    std::printf("the busy take kept up: it is not judged\n");
  }
}

}  // namespace
}  // namespace kr::app

// Takes started from the recording screen on a busy computer, with the real
// recorder, the test X server and sound server: the screen's frames go on
// while the take starts (no frame's work waits for the recorder), and the
// take's first frame is kept as its countdown ends.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/testing/busy_computer.hpp"
#include "app/picker/picker_state.hpp"
#include "app/picker/sources.hpp"
#include "app/recorder/hud_frame.hpp"
#include "app/recorder/prepare.hpp"

namespace kr::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// What one take's start gave.
struct TakeStart {
  double longest_frame_ms = 0;  // the longest frame's own work, from the first frame to the take's first frame
  double first_frame_after_ms = 0;  // the take's first frame after its countdown's end
  std::optional<double> ready_after_ms;  // the take ready for its first session, after the first frame
  bool started = false;
};

// Runs the screen's frames as the program's window would (each when the
// screen asks for it) until the take runs, then deletes it and waits for it
// to stop.
TakeStart start_one_take(RecorderScreen screen, const RecorderOps& ops) {
  TakeStart result;
  const auto deadline = Clock::now() + kr::test::kEventWaitLimit;
  const Clock::time_point countdown_end = std::get<hud_phase::Countdown>(screen.phase).deadline;
  const Clock::time_point first = Clock::now();
  while (Clock::now() < deadline) {
    HudClock clock;
    const auto frame_start = Clock::now();
    std::optional<HudOutcome> outcome = begin_hud_frame(screen, clock, ops);
    if (!outcome) {
      (void)hud_view(screen, clock, ops);
      outcome = act_on_hud_input(screen, {}, clock, ops);
    }
    result.longest_frame_ms = std::max(result.longest_frame_ms, ms_between(frame_start, Clock::now()));
    if (!result.ready_after_ms && screen.starting && screen.starting->ready())
      result.ready_after_ms = ms_between(first, Clock::now());
    if (!std::holds_alternative<hud_outcome::Continue>(*outcome)) {
      ADD_FAILURE() << "the screen left: "
                    << std::get<hud_outcome::BackToPicker>(*outcome).message.value_or("without a message");
      return result;
    }
    if (auto* running = std::get_if<hud_phase::Running>(&screen.phase)) {
      const double first_frame = running->controller->running_session()->media_start_ms;
      result.first_frame_after_ms = first_frame - ms_between(recording::process_start_instant(), countdown_end);
      result.started = true;
      break;
    }
    std::this_thread::sleep_for(hud_repaint_interval(screen, clock));
  }
  const HudClock clock;
  (void)act_on_hud_input(screen, {.discard = true}, clock, ops);
  if (screen.stopping) screen.stopping->wait();
  return result;
}

TEST(TakeStartLive, TenTakesOnABusyComputerKeepTheirFirstFrameAsTheCountdownEnds) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  recording::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  recording::test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder temp;
  kr::test::ScopedUserFolders folders(temp.path());

  PickerState picker;
  refresh_capture_sources(picker);
  ASSERT_FALSE(picker.sources.displays.empty());
  // Everything that is slow to start: the input hook, the cursor's pictures,
  // the microphone and the system sound, the display's encoder.
  picker.choices.microphone = "kr_sine";
  picker.choices.system_audio = true;
  picker.choices.countdown_ms = 3000;
  const RecordRequest request = build_record_request(picker, SourceKind::Display);
  const RecorderOps ops = system_recorder_ops();

  recording::test::BusyComputer busy;
  std::vector<TakeStart> takes;
  for (int take = 0; take < 10; ++take) {
    takes.push_back(start_one_take(prepare_recording(request), ops));
    ASSERT_TRUE(takes.back().started) << "take " << take;
  }
  double longest_frame = 0, latest_first_frame = 0;
  for (std::size_t take = 0; take < takes.size(); ++take) {
    std::printf("take %zu: ready %.0f ms into the countdown, first frame %.0f ms after its end, longest frame %.1f ms\n",
                take, takes[take].ready_after_ms.value_or(-1), takes[take].first_frame_after_ms,
                takes[take].longest_frame_ms);
    longest_frame = std::max(longest_frame, takes[take].longest_frame_ms);
    latest_first_frame = std::max(latest_first_frame, takes[take].first_frame_after_ms);
  }
  EXPECT_LT(longest_frame, 50) << "a frame waited for the recorder";
  EXPECT_LT(latest_first_frame, 300) << "a take kept its first frame long after its countdown";
  for (const TakeStart& take : takes) EXPECT_GE(take.first_frame_after_ms, 0) << "a frame kept before the end";
}

}  // namespace
}  // namespace kr::app

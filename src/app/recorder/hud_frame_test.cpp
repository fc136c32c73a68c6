#include "app/recorder/hud_frame.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "audio/mic_meter.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "fixtures/recording_folder.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/package/package_files.hpp"
#include "project/timeline/scene_lists.hpp"
#include "app/recorder/prepare.hpp"
#include "app/testing/fake_recorder.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = recording::RecorderState::Kind;
using testing::FakeRecorder;

RecorderScreen screen_counting(std::uint64_t ms, std::chrono::steady_clock::time_point now, bool microphone = false) {
  RecorderScreen screen;
  screen.request.countdown_ms = ms;
  if (microphone) screen.request.microphone = "default";
  screen.phase = hud_phase::Countdown{ms, now + std::chrono::milliseconds(ms)};
  return screen;
}

// Runs frames (without input) until the take runs, at most the overall wait
// limit; the frames that went by.
int frames_until_started(RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops) {
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  int frames = 0;
  while (!std::holds_alternative<hud_phase::Running>(screen.phase) && std::chrono::steady_clock::now() < deadline) {
    const std::optional<HudOutcome> outcome = begin_hud_frame(screen, clock, ops);
    EXPECT_TRUE(!outcome || std::holds_alternative<hud_outcome::Continue>(*outcome));
    (void)hud_view(screen, clock, ops);
    ++frames;
    std::this_thread::sleep_for(1ms);
  }
  return frames;
}

// Runs frames until `done` holds, at most the overall wait limit; the last
// frame's outcome.
template <class Done>
std::optional<HudOutcome> frames_until(RecorderScreen& screen, const HudClock& clock, const RecorderOps& ops,
                                       const Done& done) {
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  std::optional<HudOutcome> outcome;
  while (std::chrono::steady_clock::now() < deadline) {
    outcome = begin_hud_frame(screen, clock, ops);
    if (done(outcome)) break;
    std::this_thread::sleep_for(1ms);
  }
  return outcome;
}

// A screen whose recorder runs (started through the fake).
RecorderScreen running_screen(FakeRecorder& fake, const HudClock& clock, bool microphone = false) {
  RecorderScreen screen = screen_counting(0, clock.now, microphone);
  frames_until_started(screen, clock, fake.ops());
  EXPECT_TRUE(std::holds_alternative<hud_phase::Running>(screen.phase));
  EXPECT_FALSE(screen.starting);
  return screen;
}

std::optional<std::string> back_message(const HudOutcome& outcome) {
  return std::get<hud_outcome::BackToPicker>(outcome).message;
}

// Waits until the take that a start over or a delete handed over has
// stopped.
void wait_for_stop(RecorderScreen& screen) {
  if (screen.stopping) screen.stopping->wait();
}

TEST(HudFrame, CountdownStartsOnTheFirstFrameWhenOverAndWaitsForAnOpeningCamera) {
  FakeRecorder fake;
  const HudClock clock;
  // 0 ms without a camera: the take begins once two frames have drawn the
  // bar as it records, without the countdown, so that its first grab shows
  // none; it runs once it has kept its first frame.
  RecorderScreen at_once = screen_counting(0, clock.now);
  for (int frame = 0; frame < kFramesBeforeStart; ++frame) {
    ASSERT_FALSE(begin_hud_frame(at_once, clock, fake.ops()));
    const HudView view = hud_view(at_once, clock, fake.ops());
    EXPECT_EQ(view.kind, HudViewKind::Running);
    EXPECT_EQ(view.time_text, "0:00");
    EXPECT_EQ(fake.starts.load(), 0);
  }
  frames_until_started(at_once, clock, fake.ops());
  EXPECT_TRUE(std::holds_alternative<hud_phase::Running>(at_once.phase));
  EXPECT_EQ(fake.opens.load(), 1);
  EXPECT_EQ(fake.starts.load(), 1);

  // A camera still opening holds the countdown at 0 with its own text.
  RecorderScreen waiting = screen_counting(0, clock.now);
  waiting.camera.emplace();
  auto [sender, receiver] = core::make_channel<CameraOpenResult>();
  waiting.camera->camera_opener = std::move(receiver);
  EXPECT_FALSE(begin_hud_frame(waiting, clock, fake.ops()));
  HudView view = hud_view(waiting, clock, fake.ops());
  EXPECT_EQ(view.seconds_left, 0u);
  EXPECT_EQ(view.countdown_text, "Starting camera\u2026");
  EXPECT_EQ(fake.starts.load(), 1);

  // The opener failing leaves for the picker with the camera's text.
  ASSERT_TRUE(sender.send(tl::unexpected(std::string("no such device"))));
  EXPECT_EQ(back_message(*begin_hud_frame(waiting, clock, fake.ops())), "Camera: no such device");

  // 2.5 s left shows 3 and the countdown's own text; a start failing goes
  // back with its message as soon as it fails, the countdown still running.
  RecorderScreen later = screen_counting(2500, clock.now);
  view = hud_view(later, clock, fake.ops());
  EXPECT_EQ(view.seconds_left, 3u);
  EXPECT_EQ(view.countdown_text, "Recording starts\u2026");
  EXPECT_EQ(view.half_width, 148);
  fake.start_error = "no display found";
  const auto failed = frames_until(later, clock, fake.ops(), [](const auto& outcome) { return outcome.has_value(); });
  ASSERT_TRUE(failed);
  EXPECT_EQ(back_message(*failed), "no display found");
  EXPECT_TRUE(std::holds_alternative<hud_phase::Countdown>(later.phase));
  EXPECT_FALSE(later.starting);
  EXPECT_EQ(fake.starts.load(), 1);
}

// The slow part of a start runs while the countdown does: by its end only
// the first session is left, which runs on the start's own thread while the
// bar shows 0:00; the bar says "Starting…" when the take was not ready at
// the end, or once beginning takes more than a moment.
TEST(HudFrame, TheTakeOpensDuringTheCountdownAndBeginsAtItsEnd) {
  FakeRecorder fake;
  HudClock clock;
  const RecorderOps ops = fake.ops();
  FakeRecorder::hold(fake.begin_gate);
  RecorderScreen screen = screen_counting(3000, clock.now);
  (void)frames_until(screen, clock, ops, [&](const auto&) { return screen.starting && screen.starting->ready(); });
  ASSERT_TRUE(screen.starting && screen.starting->ready()) << "the take opened during the countdown";
  EXPECT_EQ(fake.opens.load(), 1);
  EXPECT_TRUE(std::holds_alternative<hud_phase::Countdown>(screen.phase));
  EXPECT_EQ(fake.begin_gate.get().reached, 0) << "the session began before the countdown's end";

  clock.now += 3s;
  (void)frames_until(screen, clock, ops,
                     [&](const auto&) { return std::holds_alternative<hud_phase::Starting>(screen.phase); });
  ASSERT_TRUE(std::holds_alternative<hud_phase::Starting>(screen.phase));
  ASSERT_TRUE(FakeRecorder::wait_until_reached(fake.begin_gate, 1));
  HudView view = hud_view(screen, clock, ops);
  EXPECT_EQ(view.kind, HudViewKind::Running);
  EXPECT_EQ(view.time_text, "0:00");
  EXPECT_FALSE(view.starting_notice) << "ready at the end: no notice at once";
  view = hud_view(screen, {clock.now + kStartingNoticeAfter, 0}, ops);
  EXPECT_EQ(view.starting_notice, "Starting\u2026");
  // Pause and chapter do nothing while it begins.
  EXPECT_TRUE(std::holds_alternative<hud_outcome::Continue>(
      act_on_hud_input(screen, {.pause = true, .marker = true}, clock, ops)));
  EXPECT_TRUE(fake.markers.empty());
  EXPECT_EQ(fake.state.kind, Kind::Recording);

  FakeRecorder::release(fake.begin_gate);
  frames_until_started(screen, clock, ops);
  EXPECT_TRUE(std::holds_alternative<hud_phase::Running>(screen.phase));
  EXPECT_EQ(fake.starts.load(), 1);

  // A take still opening at the countdown's end says so at once.
  FakeRecorder slow;
  FakeRecorder::hold(slow.open_gate);
  RecorderScreen late = screen_counting(0, clock.now);
  const RecorderOps slow_ops = slow.ops();
  (void)frames_until(late, clock, slow_ops,
                     [&](const auto&) { return std::holds_alternative<hud_phase::Starting>(late.phase); });
  ASSERT_TRUE(std::holds_alternative<hud_phase::Starting>(late.phase));
  EXPECT_EQ(hud_view(late, clock, slow_ops).starting_notice, "Starting\u2026");
  FakeRecorder::release(slow.open_gate);
  frames_until_started(late, clock, slow_ops);
  EXPECT_EQ(slow.starts.load(), 1);
}

// Cancel, Stop, Escape, Delete and Start over while the take is being
// started: nothing was recorded, so it is cancelled on its own thread (the
// frame never waits for it) and never begins, and the next take waits for
// it as for a take being stopped.
TEST(HudFrame, LeavingWhileTheTakeStartsCancelsItInTheBackground) {
  struct Case {
    const char* what;
    bool at_countdown;  // else once the countdown is over
    HudInput input;
    bool back;
  };
  const Case cases[] = {
      {"cancel during the countdown", true, {.cancel_countdown = true}, true},
      {"escape during the countdown", true, {.escape = true}, true},
      {"stop while it begins", false, {.finish = true}, true},
      {"escape while it begins", false, {.escape = true}, true},
      {"delete while it begins", false, {.discard = true}, true},
      {"start over while it begins", false, {.restart = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRecorder fake;
    HudClock clock;
    const RecorderOps ops = fake.ops();
    // The take is still opening, slowly, when the user acts.
    FakeRecorder::hold(fake.open_gate);
    RecorderScreen screen = screen_counting(c.at_countdown ? 5000 : 0, clock.now);
    (void)frames_until(screen, clock, ops, [&](const auto&) {
      return c.at_countdown ? screen.starting.has_value() : std::holds_alternative<hud_phase::Starting>(screen.phase);
    });
    ASSERT_TRUE(screen.starting);
    ASSERT_TRUE(FakeRecorder::wait_until_reached(fake.open_gate, 1));
    const HudOutcome outcome = act_on_hud_input(screen, c.input, clock, ops);
    EXPECT_EQ(std::holds_alternative<hud_outcome::BackToPicker>(outcome), c.back);
    if (c.back) {
      EXPECT_EQ(back_message(outcome), std::nullopt);
    }
    EXPECT_FALSE(screen.starting);
    ASSERT_TRUE(screen.stopping) << "the next take waits for this one";
    EXPECT_FALSE(screen.stopping->poll()) << "the start still holds what it opened";

    FakeRecorder::release(fake.open_gate);
    screen.stopping->wait();
    EXPECT_FALSE(screen.stopping->stopped()->failure);
    EXPECT_EQ(fake.starts.load(), 0) << "a cancelled take began";
    if (!c.back) {
      // Start over: a fresh three seconds, and then a take of its own.
      ASSERT_TRUE(std::holds_alternative<hud_phase::Countdown>(screen.phase));
      EXPECT_EQ(std::get<hud_phase::Countdown>(screen.phase).duration_ms, 3000u);
      EXPECT_FALSE(begin_hud_frame(screen, clock, ops));  // counts from here
      clock.now += 4s;
      frames_until_started(screen, clock, ops);
      EXPECT_EQ(fake.opens.load(), 2);
      EXPECT_EQ(fake.starts.load(), 1);
    }
  }
}

// The disk is looked at before the countdown: a take of which less than
// 30 s would fit is refused with the full disk's words, and nothing starts.
TEST(HudFrame, ATakeThatWouldNotFitIsRefusedBeforeItsCountdown) {
  constexpr double kRate = 1'000'000;  // bytes a second
  struct Case {
    std::optional<std::uint64_t> free;
    std::optional<double> rate;
    bool refused;
  };
  const Case cases[] = {
      {2'900'000, kRate, true},
      {31'000'000, kRate, true},  // 30 s, but not the room finishing needs
      {33'000'000, kRate, false},
      {2'900'000, std::nullopt, false},  // nothing known: the take starts
      {std::nullopt, kRate, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free.value_or(0));
    FakeRecorder fake;
    fake.free_bytes = c.free;
    fake.bytes_per_second = c.rate;
    const HudClock clock;
    RecorderScreen screen = screen_counting(3000, clock.now);
    const std::optional<HudOutcome> outcome = begin_hud_frame(screen, clock, fake.ops());
    EXPECT_EQ(outcome.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(back_message(*outcome), kDiskTooFullToStartText);
      EXPECT_TRUE(std::string(kDiskTooFullToStartText).starts_with(kDiskFullText));
    }
    // Looked at once, before the countdown: a later frame does not refuse.
    EXPECT_FALSE(begin_hud_frame(screen, clock, fake.ops()));
    EXPECT_FALSE(screen.starting && c.refused);
  }
}

TEST(HudFrame, FramesComeAtTheCountdownsEndAndAtOnceWhileItHandsOver) {
  const HudClock clock;
  RecorderScreen screen = screen_counting(3000, clock.now);
  using namespace std::chrono;
  EXPECT_EQ(hud_repaint_interval(screen, clock), 100ms);
  EXPECT_EQ(hud_repaint_interval(screen, {clock.now + 2930ms, 0}), 70ms);
  EXPECT_EQ(hud_repaint_interval(screen, {clock.now + 3000ms, 0}), 100ms) << "over, yet waiting: the usual pace";
  std::get<hud_phase::Countdown>(screen.phase).frames_over = 1;
  EXPECT_EQ(hud_repaint_interval(screen, {clock.now + 3010ms, 0}), 0ms);
  screen.request.microphone = "default";
  screen.phase = hud_phase::Starting{clock.now};
  EXPECT_EQ(hud_repaint_interval(screen, clock), 50ms);
}

TEST(HudFrame, WhatTheCaptureCannotDoShowsForTheFirstSecondsOfTheRecording) {
  FakeRecorder fake;
  const HudClock clock;
  const std::string notice = "This X server has no Composite extension, so the program's own windows show in the "
                             "recording.";
  fake.capture_notice = notice;
  RecorderScreen screen = running_screen(fake, clock);
  EXPECT_EQ(hud_view(screen, clock, fake.ops()).status_message, notice);
  // An error says itself first.
  screen.status_message = "pausing failed";
  EXPECT_EQ(hud_view(screen, clock, fake.ops()).status_message, "pausing failed");
  screen.status_message.reset();
  // Gone once the first seconds are recorded.
  fake.now_ms = kCaptureNoticeMs + 1;
  screen.sessions.reset();
  EXPECT_EQ(hud_view(screen, clock, fake.ops()).status_message, std::nullopt);
  // A capture that does all it was asked says nothing.
  fake.now_ms = 0;
  fake.capture_notice.reset();
  EXPECT_EQ(hud_view(running_screen(fake, clock), clock, fake.ops()).status_message, std::nullopt);
}

TEST(HudFrame, CountdownCancelAndEscapeGoBackWithoutAMessage) {
  FakeRecorder fake;
  const HudClock clock;
  for (const HudInput input : {HudInput{.escape = true}, HudInput{.cancel_countdown = true}}) {
    RecorderScreen screen = screen_counting(5000, clock.now);
    EXPECT_EQ(back_message(act_on_hud_input(screen, input, clock, fake.ops())), std::nullopt);
  }
  RecorderScreen screen = screen_counting(5000, clock.now);
  EXPECT_TRUE(std::holds_alternative<hud_outcome::Continue>(act_on_hud_input(screen, {}, clock, fake.ops())));
  EXPECT_EQ(fake.starts.load(), 0);
}

TEST(HudFrame, RunningInputsActInTheirOrder) {
  struct Case {
    const char* what;
    HudInput input;
    const char* phase;  // after the frame
    bool back;
    int cancels;
  };
  const Case cases[] = {
      {"nothing", {}, "running", false, 0},
      {"escape finishes", {.escape = true}, "finishing", false, 0},
      {"finish", {.finish = true}, "finishing", false, 0},
      {"escape with start over starts over", {.escape = true, .restart = true}, "countdown", false, 1},
      {"delete wins over both", {.escape = true, .finish = true, .restart = true, .discard = true}, "finishing", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kr::test::TempFolder temp;
    FakeRecorder fake;
    const HudClock clock;
    RecorderScreen screen = running_screen(fake, clock);
    screen.output_folder = temp.path() / "Display 2025-01-31 14.05.09";
    fs::create_directories(screen.output_folder);
    screen.level_history = {0.5f, 0.5f};
    const HudOutcome outcome = act_on_hud_input(screen, c.input, clock, fake.ops());
    wait_for_stop(screen);
    EXPECT_EQ(std::holds_alternative<hud_outcome::BackToPicker>(outcome), c.back);
    const char* phase = std::holds_alternative<hud_phase::Running>(screen.phase)     ? "running"
                        : std::holds_alternative<hud_phase::Countdown>(screen.phase) ? "countdown"
                                                                                       : "finishing";
    EXPECT_STREQ(phase, c.phase);
    EXPECT_EQ(fake.cancels.load(), c.cancels);
    EXPECT_EQ(fs::exists(screen.output_folder), c.cancels == 0);
    EXPECT_EQ(fake.finish_job.has_value(), std::string_view(c.phase) == "finishing" && !c.back);
  }
}

TEST(HudFrame, StartOverCountsDownThreeSecondsWithAnEmptyMeterAndKeepsTheCamera) {
  kr::test::TempFolder temp;
  FakeRecorder fake;
  const HudClock clock;
  RecorderScreen screen = running_screen(fake, clock, true);
  screen.request.countdown_ms = 10000;
  screen.output_folder = temp.path() / "Display";
  fs::create_directories(screen.output_folder / "sub");
  std::ofstream(screen.output_folder / "sub" / "file") << "x";
  screen.level_history = {0.1f, 0.2f, 0.3f, 0.4f};
  screen.camera.emplace();
  screen.camera->last_camera_frame = 7;
  screen.status_message = "pausing failed";
  act_on_hud_input(screen, {.restart = true}, clock, fake.ops());
  wait_for_stop(screen);
  const auto& countdown = std::get<hud_phase::Countdown>(screen.phase);
  EXPECT_EQ(countdown.duration_ms, 3000u);
  EXPECT_EQ(countdown.deadline, clock.now + 3s);
  EXPECT_FALSE(fs::exists(screen.output_folder));
  EXPECT_TRUE(screen.level_history.empty());
  ASSERT_TRUE(screen.camera);
  EXPECT_EQ(screen.camera->last_camera_frame, 7u);
  EXPECT_EQ(screen.status_message, "pausing failed");
}

// The frame after the click can come seconds late on a busy machine: the new
// countdown still shows its three seconds, counted from the first frame that
// draws it, then the recorder starts again.
TEST(HudFrame, StartOverCountsDownFromTheFirstFrameAfterASlowStop) {
  FakeRecorder fake;
  HudClock clock;
  RecorderScreen screen = running_screen(fake, clock);
  act_on_hud_input(screen, {.restart = true}, clock, fake.ops());
  ASSERT_TRUE(std::holds_alternative<hud_phase::Countdown>(screen.phase));

  clock.now += 5s;  // the stop and the next frame took longer than the countdown
  EXPECT_FALSE(begin_hud_frame(screen, clock, fake.ops()));
  HudView view = hud_view(screen, clock, fake.ops());
  EXPECT_EQ(view.kind, HudViewKind::Countdown);
  EXPECT_EQ(view.seconds_left, 3u);

  clock.now += 2500ms;
  EXPECT_FALSE(begin_hud_frame(screen, clock, fake.ops()));
  view = hud_view(screen, clock, fake.ops());
  EXPECT_EQ(view.kind, HudViewKind::Countdown);
  EXPECT_EQ(view.seconds_left, 1u);

  clock.now += 500ms;
  wait_for_stop(screen);
  const int starts = fake.starts;
  frames_until_started(screen, clock, fake.ops());
  EXPECT_TRUE(std::holds_alternative<hud_phase::Running>(screen.phase));
  EXPECT_EQ(fake.starts.load(), starts + 1);
}

// Start over hands the old take to a thread of its own: the click's frame
// and the countdown's go on while it stops, and the new take starts only once
// it has let go of its devices and its folder, saying meanwhile that it
// waits, however long after the countdown that is.
TEST(HudFrame, StartOverCountsDownWhileTheOldTakeStopsAndStartsOnlyOnceItHas) {
  kr::test::TempFolder temp;
  FakeRecorder fake;
  fake.hold_cancels();
  HudClock clock;
  const RecorderOps ops = fake.ops();
  RecorderScreen screen = running_screen(fake, clock);
  screen.output_folder = temp.path() / "Display";
  fs::create_directories(screen.output_folder);
  std::ofstream(screen.output_folder / "segment.ts") << "x";
  EXPECT_TRUE(std::holds_alternative<hud_outcome::Continue>(act_on_hud_input(screen, {.restart = true}, clock, ops)));
  ASSERT_TRUE(fake.wait_until_cancels_begun(1));
  EXPECT_EQ(fake.cancels.load(), 0) << "the click's frame waited for the old take to stop";
  const int starts = fake.starts;

  // The countdown's frames while the old take is still stopping.
  const auto from = clock.now;
  using Step = std::pair<std::chrono::milliseconds, std::uint64_t>;
  for (const auto& [after, left] : {Step{0ms, 3}, Step{1200ms, 2}, Step{2500ms, 1}}) {
    clock.now = from + after;
    EXPECT_FALSE(begin_hud_frame(screen, clock, ops));
    const HudView view = hud_view(screen, clock, ops);
    EXPECT_EQ(view.kind, HudViewKind::Countdown);
    EXPECT_EQ(view.seconds_left, left);
    EXPECT_EQ(view.countdown_text, "Recording starts\u2026");
  }
  // Over, with the old take still stopping: the bar says so and waits.
  clock.now = from + 10s;
  for (int frame = 0; frame < 3 * kFramesBeforeStart; ++frame) {
    EXPECT_FALSE(begin_hud_frame(screen, clock, ops));
    const HudView view = hud_view(screen, clock, ops);
    EXPECT_EQ(view.kind, HudViewKind::Countdown);
    EXPECT_EQ(view.seconds_left, 0u);
    EXPECT_EQ(view.countdown_text, kStoppingLastTakeText);
  }
  EXPECT_EQ(fake.starts.load(), starts);
  EXPECT_TRUE(fs::exists(screen.output_folder)) << "the folder went before its take had stopped";

  fake.release_cancels();
  frames_until_started(screen, clock, ops);
  ASSERT_TRUE(std::holds_alternative<hud_phase::Running>(screen.phase));
  EXPECT_EQ(fake.starts.load(), starts + 1);
  EXPECT_EQ(fake.starts_while_cancelling.load(), 0);
  EXPECT_EQ(fake.cancels.load(), 1);
  EXPECT_FALSE(fs::exists(screen.output_folder)) << "the new take would start in the old take's files";
  EXPECT_EQ(screen.output_folder, temp.path() / "Display");
}

// A recording started from the picker while the deleted take is still being
// stopped: its countdown ends in the wait, and its camera, which the old
// take may still hold, starts opening only once that take has stopped.
TEST(HudFrame, ARecordingAfterADeleteWaitsForTheDeletedTakeAndOnlyThenOpensItsCamera) {
  kr::test::TempFolder temp;
  FakeRecorder fake;
  fake.hold_cancels();
  const HudClock clock;
  const RecorderOps ops = fake.ops();
  RecorderScreen deleted = running_screen(fake, clock);
  deleted.output_folder = temp.path() / "Display 1";
  EXPECT_EQ(back_message(act_on_hud_input(deleted, {.discard = true}, clock, ops)), std::nullopt);
  ASSERT_TRUE(deleted.stopping);
  ASSERT_TRUE(fake.wait_until_cancels_begun(1));

  RecordRequest request;
  // A test camera whose name does not read: its opener fails at once.
  request.camera = std::string(recording::kTestCameraName) + ":1x1@30";
  const auto prepare = [&](const RecordRequest& asked) {
    EXPECT_FALSE(asked.camera) << "the camera was opened while the last take could still hold it";
    RecorderScreen made = screen_counting(0, clock.now);
    made.request = asked;
    made.output_folder = temp.path() / "Display 2";
    return made;
  };
  RecorderScreen screen = prepare_after_stopping_take(request, std::move(*deleted.stopping), prepare);
  deleted.stopping.reset();
  EXPECT_EQ(screen.request.camera, request.camera);
  ASSERT_TRUE(screen.camera);
  for (int frame = 0; frame < 3 * kFramesBeforeStart; ++frame) {
    EXPECT_FALSE(begin_hud_frame(screen, clock, ops));
    EXPECT_FALSE(screen.camera->camera_opener);
    EXPECT_EQ(hud_view(screen, clock, ops).countdown_text, kStoppingLastTakeText);
  }

  fake.release_cancels();
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  std::optional<HudOutcome> outcome;
  while (!(outcome = begin_hud_frame(screen, clock, ops)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(back_message(*outcome).value_or("").rfind("Camera: ", 0), 0u) << back_message(*outcome).value_or("");
  EXPECT_EQ(fake.cancels.load(), 1);
  EXPECT_EQ(fake.starts.load(), 1) << "only the deleted take started";
}

// A stop that fails does not keep the new take from starting: a cancel that
// throws becomes the answer's failure (and the log's), and a folder the old
// take left behind (which the recorder would refuse to record into) makes
// the new take record in the free folder beside it.
TEST(HudFrame, AStopThatFailsStillLetsTheNewTakeStart) {
  kr::test::TempFolder temp;
  const fs::path folder = temp.path() / "Display 2025-01-31 14.05.09";
  fs::create_directories(folder);
  const TakeStopped thrown = stop_take(
      nullptr, [](ControllerPtr) { throw std::runtime_error("the encoder would not stop"); }, folder);
  EXPECT_EQ(thrown.failure, "Stopping the last take failed: the encoder would not stop.");
  EXPECT_FALSE(thrown.folder_left);
  EXPECT_FALSE(fs::exists(folder)) << "the folder goes even when the cancel failed";

  FakeRecorder fake;
  HudClock clock;
  const RecorderOps ops = fake.ops();
  RecorderScreen screen = running_screen(fake, clock);
  screen.output_folder = folder;
  screen.phase = hud_phase::Countdown{0, clock.now};
  auto [sender, answer] = core::make_reply<TakeStopped>();
  screen.stopping.emplace(std::move(answer));
  ASSERT_TRUE(std::move(sender).send(TakeStopped{.failure = "The last take's folder could not be removed.",
                                                 .folder_left = folder,
                                                 .free_folder = temp.path() / "Display 2025-01-31 14.05.09 2"}));
  frames_until_started(screen, clock, ops);
  EXPECT_TRUE(std::holds_alternative<hud_phase::Running>(screen.phase));
  EXPECT_EQ(fake.starts.load(), 2);
  EXPECT_EQ(screen.output_folder, temp.path() / "Display 2025-01-31 14.05.09 2");
}

TEST(HudFrame, PauseResumeMarkersAndTheRunningView) {
  FakeRecorder fake;
  HudClock clock;
  RecorderScreen screen = running_screen(fake, clock, true);
  fake.now_ms = 65'400;
  EXPECT_FALSE(begin_hud_frame(screen, clock, fake.ops()));
  HudView view = hud_view(screen, clock, fake.ops());
  EXPECT_EQ(view.time_text, "1:05");
  EXPECT_EQ(view.half_width * 2, 269);
  EXPECT_EQ(view.marker_hover, "Start a chapter here");

  for (int i = 0; i < 3; ++i) act_on_hud_input(screen, {.marker = true}, clock, fake.ops());
  act_on_hud_input(screen, {.pause = true}, clock, fake.ops());
  EXPECT_EQ(fake.state.kind, Kind::Paused);
  // Paused time does not count: one finished session of 65.4 s, paused since.
  fake.sessions = {{recording::SessionRecord{}}, std::nullopt};
  fake.sessions.finished[0].process_start_ms = 0;
  fake.sessions.finished[0].process_end_ms = 65'400;
  fake.now_ms = 500'000;
  EXPECT_FALSE(begin_hud_frame(screen, clock, fake.ops()));
  view = hud_view(screen, clock, fake.ops());
  EXPECT_TRUE(view.paused);
  EXPECT_EQ(view.time_text, "1:05");
  EXPECT_EQ(view.marker_hover, "Start a chapter here (3 marked)");
  EXPECT_EQ(view.marker_badge, "3");
  act_on_hud_input(screen, {.pause = true}, clock, fake.ops());
  EXPECT_EQ(fake.state.kind, Kind::Recording);

  fake.markers.assign(140, 1.0);
  EXPECT_EQ(hud_view(screen, clock, fake.ops()).marker_badge, "99");

  // A pause that fails shows its error and stays.
  fake.pause_error = "the display stopped";
  EXPECT_TRUE(std::holds_alternative<hud_outcome::Continue>(
      act_on_hud_input(screen, {.pause = true}, clock, fake.ops())));
  EXPECT_EQ(screen.status_message, "capture: the display stopped");
}

TEST(HudFrame, TextsAndWidths) {
  const std::pair<double, const char*> times[] = {
      {0, "0:00"}, {-20, "0:00"}, {999, "0:00"}, {65'000, "1:05"}, {3'700'000, "61:40"}};
  for (const auto& [ms, text] : times) EXPECT_EQ(hud_time_text(ms), text) << ms;
  EXPECT_EQ(hud_half_width(HudViewKind::Running, false) * 2, 247);
  EXPECT_EQ(hud_half_width(HudViewKind::Running, true) * 2, 269);
  EXPECT_EQ(hud_half_width(HudViewKind::Finishing, true), 150);
}

TEST(HudFrame, TheLevelIsSampledEverySixtyMillisecondsAndFourAreKept) {
  FakeRecorder fake;
  HudClock clock;
  RecorderScreen screen = running_screen(fake, clock, true);
  fake.level = 1;
  for (int i = 1; i <= 12; ++i) {
    clock.input_seconds = i * 0.03;  // every other frame is due
    fake.level = i / 12.0f;
    begin_hud_frame(screen, clock, fake.ops());
  }
  ASSERT_EQ(screen.level_history.size(), 4u);
  EXPECT_FLOAT_EQ(screen.level_history.back(), audio::meter_fraction(12 / 12.0f));
  EXPECT_FLOAT_EQ(screen.level_history.front(), audio::meter_fraction(6 / 12.0f));
  const HudView view = hud_view(screen, clock, fake.ops());
  EXPECT_FLOAT_EQ(view.levels[3], screen.level_history.back());
  screen.level_history = {0.7f};
  const HudView short_view = hud_view(screen, clock, fake.ops());
  EXPECT_EQ(short_view.levels[0], 0);
  EXPECT_FLOAT_EQ(short_view.levels[3], 0.7f);
}

TEST(HudFrame, FinishingRefusesNothingButAnswersOnceTheJobDoes) {
  FakeRecorder fake;
  const HudClock clock;
  RecorderScreen screen = running_screen(fake, clock);
  screen.output_folder = "/recordings/Display 2025-01-31 14.05.09";
  screen.request.kind = SourceKind::Device;
  fake.markers = {1500, 4000};
  act_on_hud_input(screen, {.finish = true}, clock, fake.ops());
  ASSERT_TRUE(fake.finish_job);
  EXPECT_EQ(fake.finish_job->markers, (std::vector<double>{1500, 4000}));
  EXPECT_TRUE(fake.finish_job->device);
  EXPECT_TRUE(recording_finishing(screen));
  EXPECT_FALSE(begin_hud_frame(screen, clock, fake.ops()));
  EXPECT_EQ(hud_view(screen, clock, fake.ops()).half_width, 150);
  // The frames still to write join the text once finishing takes a while.
  fake.frames_left->store(12);
  EXPECT_EQ(hud_view(screen, clock, fake.ops()).finishing_text, "Finishing the recording\u2026");
  const HudClock later{clock.now + kFinishProgressAfter, 0};
  EXPECT_EQ(hud_view(screen, later, fake.ops()).finishing_text, "Finishing the recording\u2026 12 frames left");
  fake.frames_left->store(1);
  EXPECT_EQ(hud_view(screen, later, fake.ops()).finishing_text, "Finishing the recording\u2026 1 frame left");
  fake.frames_left->store(0);
  EXPECT_EQ(hud_view(screen, later, fake.ops()).finishing_text, "Finishing the recording\u2026");
  EXPECT_TRUE(std::holds_alternative<hud_outcome::Continue>(act_on_hud_input(screen, {.escape = true}, clock, fake.ops())));
  ASSERT_TRUE(std::move(*fake.finish_reply).send({fs::path("/p/x.kestrova"), std::string("warning")}));
  const auto open = std::get<hud_outcome::OpenPackage>(*begin_hud_frame(screen, clock, fake.ops()));
  EXPECT_EQ(open.package, "/p/x.kestrova");
  EXPECT_EQ(open.message, "warning");
  EXPECT_FALSE(recording_finishing(screen));

  // A finishing thread that ended without an answer says so.
  RecorderScreen dropped = running_screen(fake, clock);
  act_on_hud_input(dropped, {.finish = true}, clock, fake.ops());
  fake.finish_reply.reset();
  EXPECT_EQ(back_message(*begin_hud_frame(dropped, clock, fake.ops())),
            "Finishing the recording failed: the finishing thread ended without an answer");
}

// A frame skipped now and then says nothing (the count is in the log and the
// metadata); more than 5 % of the frames over the last two seconds does.
TEST(HudFrame, TooBusyIsSaidOnlyWhileANoticeableShareOfFramesIsSkipped) {
  struct Case {
    const char* what;
    std::uint64_t skipped_a_second;  // at 60 frames a second
    int frames;                      // a frame every 100 ms
    bool paused;
    bool said;
  };
  const Case cases[] = {
      {"none", 0, 50, false, false},
      {"one now and then", 1, 50, false, false},
      {"3 of 60: 5 %", 3, 50, false, false},
      {"4 of 60", 4, 50, false, true},
      {"half of them", 30, 50, false, true},
      {"half, for less than a second", 30, 8, false, false},
      {"half, paused", 30, 50, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRecorder fake;
    HudClock clock;
    RecorderScreen screen = running_screen(fake, clock);
    fake.state.kind = c.paused ? Kind::Paused : Kind::Recording;
    // What was skipped before the first frame does not count.
    fake.frames_skipped = 500;
    for (int frame = 0; frame < c.frames; ++frame) {
      fake.now_ms = 10'000 + frame * 100.0;
      clock.now += 100ms;
      if (frame > 0 && frame % 10 == 0) fake.frames_skipped += c.skipped_a_second;
      EXPECT_FALSE(begin_hud_frame(screen, clock, fake.ops()));
    }
    const HudView view = hud_view(screen, clock, fake.ops());
    EXPECT_EQ(view.skip_notice.has_value(), c.said);
    if (c.said) {
      EXPECT_EQ(*view.skip_notice, "Your computer is too busy: some frames are being skipped");
    }
  }
}

TEST(HudFrame, AClosedWindowFinishesTheRecordingIntoAProject) {
  FakeRecorder fake;
  const HudClock clock;
  RecorderScreen screen = running_screen(fake, clock);
  fake.markers = {700};
  screen.finish_asked = true;
  EXPECT_TRUE(std::holds_alternative<hud_outcome::Continue>(*begin_hud_frame(screen, clock, fake.ops())));
  ASSERT_TRUE(fake.finish_job);
  EXPECT_EQ(fake.finish_job->markers, (std::vector<double>{700}));
  EXPECT_TRUE(recording_finishing(screen));
  EXPECT_FALSE(screen.finish_asked);
}

TEST(HudFrame, ARecorderThatFailsIsFinishedIntoAProject) {
  FakeRecorder fake;
  const HudClock clock;
  RecorderScreen screen = running_screen(fake, clock);
  fake.state = recording::RecorderState::failed("the display grabber ended");
  EXPECT_TRUE(std::holds_alternative<hud_outcome::Continue>(*begin_hud_frame(screen, clock, fake.ops())));
  EXPECT_TRUE(fake.finish_job);
  EXPECT_TRUE(recording_finishing(screen));
}

// A disk that fills at 1 MB a second: the bar warns once less than two
// minutes of recording are left, the recording is finished into a project
// when only what finishing needs (5 s at that rate) is left, and the answer
// says so with the time kept.
TEST(HudFrame, AFillingDiskIsWarnedOfAndStopsTheRecordingKeepingWhatItHolds) {
  FakeRecorder fake;
  HudClock clock;
  RecorderScreen screen = running_screen(fake, clock);
  constexpr std::uint64_t kMegabyte = 1000 * 1000;
  fake.sessions = {{}, 0.0};
  fake.free_bytes = 135 * kMegabyte;
  std::vector<std::string> warnings;
  int steps = 0;
  while (!fake.finish_job && steps < 1000) {
    const std::optional<HudOutcome> outcome = begin_hud_frame(screen, clock, fake.ops());
    if (fake.finish_job) {
      EXPECT_TRUE(outcome && std::holds_alternative<hud_outcome::Continue>(*outcome));
      break;
    }
    EXPECT_FALSE(outcome) << steps;
    const HudView view = hud_view(screen, clock, fake.ops());
    if (view.status_message && (warnings.empty() || warnings.back() != *view.status_message))
      warnings.push_back(*view.status_message);
    clock.now += std::chrono::milliseconds(500);
    fake.now_ms += 500;
    *fake.free_bytes -= kMegabyte / 2;
    ++steps;
  }
  ASSERT_TRUE(fake.finish_job);
  EXPECT_LE(*fake.free_bytes, 5 * kMegabyte) << "stopped once finishing's room was reached";
  EXPECT_GE(*fake.free_bytes, 5 * kMegabyte - kMegabyte / 2) << "and no later";
  ASSERT_GE(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "Disk almost full: about 1 min left");
  EXPECT_EQ(warnings[1], "Disk almost full: about 59 s left");
  EXPECT_EQ(warnings.back(), "Disk almost full: about 0 s left");

  ASSERT_TRUE(std::move(*fake.finish_reply).send({fs::path("/p/x.kestrova"), std::nullopt}));
  const auto open = std::get<hud_outcome::OpenPackage>(*begin_hud_frame(screen, clock, fake.ops()));
  EXPECT_EQ(open.package, "/p/x.kestrova");
  EXPECT_EQ(open.message, "The disk is full, so the recording stopped. The 2:10 recorded before it filled are kept.");
}

// Finishing with the real package maker on a recording folder made by ffmpeg.
class FinishRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.path() / "Recordings" / "Display 2025-01-31 14.05.09";
    ASSERT_TRUE(kr::test::make_recording_folder(folder_, {.session_ms = {3000, 3000}}));
    steps_ = system_finish_steps();
    steps_.projects_dir = [this] { return temp_.path() / "Projects"; };
    steps_.spawn_preview = [this](const fs::path& package) { previews_.push_back(package); };
  }
  FinishJob job() { return FinishJob{nullptr, folder_, {4000}, false}; }

  kr::test::TempFolder temp_;
  kr::test::ScopedUserFolders user_folders_{temp_.path()};
  fs::path folder_;
  FinishSteps steps_;
  std::vector<fs::path> previews_;
};

TEST_F(FinishRecording, APackageWithTheFoldersNameAndItsChaptersOpens) {
  steps_.complete = [](ControllerPtr) -> Result<recording::RecordingMetadata, recording::CompletionFailure> {
    return recording::RecordingMetadata{};
  };
  const FinishedRecording done = finish_recording(job(), steps_);
  ASSERT_TRUE(done.package) << done.message.value_or("");
  EXPECT_FALSE(done.message);
  EXPECT_EQ(done.package->filename(), "Display 2025-01-31 140509.kestrova") << "the name cleaned of its dots";
  EXPECT_EQ(previews_, std::vector<fs::path>{*done.package});
  EXPECT_FALSE(fs::exists(folder_));
  auto read = project::read_package_files(*done.package);
  ASSERT_TRUE(read) << read.error().display();
  ASSERT_EQ(read->project.scenes.size(), 1u);
  EXPECT_EQ(project::read_scene_chapters(read->project.scenes.front()).size(), 2u) << "Chapter 1 and the marker's";
}

TEST_F(FinishRecording, ACompletionThatWroteItsMetadataStillBecomesAPackage) {
  steps_.complete = [](ControllerPtr) -> Result<recording::RecordingMetadata, recording::CompletionFailure> {
    return tl::unexpected(recording::CompletionFailure{recording::RecordingError::capture("ffmpeg ended"),
                                                       recording::RecordingMetadata{}});
  };
  const FinishedRecording done = finish_recording(job(), steps_);
  EXPECT_TRUE(done.package);
  EXPECT_EQ(done.message, "Finishing the recording failed: capture: ffmpeg ended");
}

TEST_F(FinishRecording, FailuresLeaveTheFolderAndSayWhy) {
  steps_.complete = [](ControllerPtr) -> Result<recording::RecordingMetadata, recording::CompletionFailure> {
    return tl::unexpected(recording::CompletionFailure{recording::RecordingError::capture("disk full"), std::nullopt});
  };
  FinishedRecording done = finish_recording(job(), steps_);
  EXPECT_FALSE(done.package);
  EXPECT_EQ(done.message, "Finishing the recording failed: capture: disk full");
  EXPECT_TRUE(fs::exists(folder_));

  // A file where the projects folder must go.
  steps_.complete = [](ControllerPtr) -> Result<recording::RecordingMetadata, recording::CompletionFailure> {
    return recording::RecordingMetadata{};
  };
  std::ofstream(temp_.path() / "Projects") << "x";
  done = finish_recording(job(), steps_);
  EXPECT_FALSE(done.package);
  ASSERT_TRUE(done.message);
  EXPECT_TRUE(done.message->starts_with("Could not create the project: creating ")) << *done.message;
  EXPECT_TRUE(fs::exists(folder_ / "metadata.json"));
  EXPECT_TRUE(previews_.empty());
}

}  // namespace
}  // namespace kr::app

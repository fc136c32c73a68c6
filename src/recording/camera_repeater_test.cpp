#include "recording/camera_repeater.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/testing/fake_program.hpp"
#include "recording/camera_test_support.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::frame_brightness;
using test::read_whole_file;
using test::run_lengths;
using test::ScopedEnv;
using test::shared_flat_frame;

RecorderLog open_log(const fs::path& folder) {
  auto log = open_recorder_log(folder);
  EXPECT_TRUE(log) << log.error().message();
  return log ? *log : RecorderLog();
}

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

RepeaterSettings small_settings(std::shared_ptr<CameraFrameSlot> slot, RecorderLog log) {
  RepeaterSettings settings;
  settings.slot = std::move(slot);
  settings.width = kWidth;
  settings.height = kHeight;
  settings.bitrate = 1500000;
  settings.channel_name = "channel-2-camera";
  settings.log = std::move(log);
  return settings;
}

// The flat grey of frame i: twenty levels far enough apart to tell after
// encoding, neighbours always different.
std::uint8_t level(std::size_t i) { return static_cast<std::uint8_t>(30 + 10 * (i % 20)); }

TEST(CameraBitrate, FollowsTheDisplayFormulaWithTheCameraSize) {
  struct Case {
    std::uint32_t width, height;
    double quality;
    std::uint64_t bitrate;
  };
  const Case cases[] = {
      {1280, 720, 0.85, 3614583},  {1280, 960, 0.85, 4819444},  {640, 480, 0.85, 1500000},
      {1280, 720, 2.0, 5421874},   // the factor held to 1.5
      {1920, 1080, 0.1, 2439843},  // raised to 0.3
      {1280, 720, 0.1, 1500000},   // 0.3 of 720p is below the floor
      {8192, 8192, 1.5, 80000000}, {1280, 720, std::nan(""), 1500000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(camera_bitrate(c.width, c.height, c.quality), c.bitrate) << c.width << "x" << c.height << " " << c.quality;
  }
}

TEST(RepeaterTicksDue, OneAtTheStartAndOneMoreEveryPeriod) {
  EXPECT_EQ(repeater_ticks_due(0ns, kCameraFramePeriod), 1u);
  EXPECT_EQ(repeater_ticks_due(33'333'332ns, kCameraFramePeriod), 1u);
  EXPECT_EQ(repeater_ticks_due(33'333'333ns, kCameraFramePeriod), 2u);
  EXPECT_EQ(repeater_ticks_due(3s, kCameraFramePeriod), 91u);
  EXPECT_EQ(repeater_ticks_due(10s, kCameraFramePeriod), 301u);
  EXPECT_EQ(repeater_ticks_due(-1ns, kCameraFramePeriod), 0u);
}

TEST(CameraRepeater, AStoppedRepeaterAnswersThatItStopped) {
  auto slot = std::make_shared<CameraFrameSlot>(kWidth, kHeight);
  auto repeater = spawn_frame_repeater(small_settings(slot, RecorderLog()));
  ASSERT_TRUE(repeater) << repeater.error().display();
  // An end without a session is 0 and starts nothing.
  auto ended = end_camera_session(*repeater);
  ASSERT_TRUE(ended) << ended.error().display();
  EXPECT_EQ(ended->ticks, 0u);
  EXPECT_EQ(ended->first_frame_ms, std::nullopt);
  stop_camera_repeater(*repeater);
  stop_camera_repeater(*repeater);  // again: nothing happens
  EXPECT_EQ(start_camera_session(*repeater, 0, fs::temp_directory_path()).error().display(),
            "capture: camera repeater stopped");
  EXPECT_EQ(end_camera_session(*repeater).error().display(), "capture: camera repeater stopped");
}

TEST(CameraRepeater, AnEncoderThatCannotStartFailsTheSession) {
  kr::test::TempFolder folder("repeater");
  auto slot = std::make_shared<CameraFrameSlot>(kWidth, kHeight);
  auto repeater = spawn_frame_repeater(small_settings(slot, open_log(folder.path())));
  ASSERT_TRUE(repeater);
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  auto started = start_camera_session(*repeater, 0, folder / "missing");
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().kind(), RecordingError::Kind::Io);
  EXPECT_EQ(started.error().path(), "ffmpeg");
  EXPECT_EQ(end_camera_session(*repeater)->ticks, 0u);  // no session was opened
}

// Starts session `n` of `repeater` into `folder` with its time 0 at its
// start, which it returns.
double start_aligned(const CameraRepeater& repeater, std::uint64_t n, const fs::path& folder) {
  auto started = start_camera_session(repeater, n, folder);
  EXPECT_TRUE(started) << (started ? "" : started.error().display());
  if (!started) return 0;
  align_camera_session(repeater, *started);
  return *started;
}

// A session ticks from its time 0 until its end is handled, which a busy
// machine may do a while after it was asked for: its `ticks` lie between
// those due `asked_ms` after time 0, when the end was asked for, and those
// due `answered_ms` after it, when the end had been answered.
void expect_ticks_between(std::uint64_t ticks, double asked_ms, double answered_ms) {
  const double period_ms = std::chrono::duration<double, std::milli>(kCameraFramePeriod).count();
  EXPECT_GE(static_cast<double>(ticks), asked_ms / period_ms - 2.0) << "asked after " << asked_ms << " ms";
  EXPECT_LE(static_cast<double>(ticks), answered_ms / period_ms + 2.0) << "answered after " << answered_ms << " ms";
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Publishes frames into `slot` on a clock of its own, half a tick out of
// phase with the repeater's, so that a little lateness on either side does
// not change which frame a tick takes.
class Feeder {
 public:
  // `period` between frames, each frame the next level; frames `freeze_from`
  // .. `freeze_from + freeze_count - 1` are never published (the camera
  // froze) and the one after them comes when it is due.
  Feeder(std::shared_ptr<CameraFrameSlot> slot, Clock::time_point start, std::chrono::nanoseconds period,
         std::size_t count, std::size_t freeze_from = SIZE_MAX, std::size_t freeze_count = 0)
      : thread_([=, this] {
          for (std::size_t i = 0; i < count && !stop_; ++i) {
            if (i >= freeze_from && i < freeze_from + freeze_count) continue;
            std::this_thread::sleep_until(start + period * i);
            slot->publish(shared_flat_frame(kWidth, kHeight, level(i)));
          }
        }) {}
  ~Feeder() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs one session of `duration` on a repeater fed by `feed(start)`; returns
// the decoded frames' brightness, after checking that the video holds one
// frame per tick.
template <class Feed>
std::vector<double> repeat_session(const fs::path& folder, std::chrono::milliseconds duration, Feed feed) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  auto slot = std::make_shared<CameraFrameSlot>(kWidth, kHeight);
  slot->publish(shared_flat_frame(kWidth, kHeight, level(0)));
  auto repeater = spawn_frame_repeater(small_settings(slot, open_log(folder)));
  EXPECT_TRUE(repeater);
  if (!repeater) return {};
  auto started = start_camera_session(*repeater, 0, folder);
  const auto start = Clock::now();
  EXPECT_TRUE(started) << started.error().display();
  if (started) align_camera_session(*repeater, process_time_ms_between(process_start_instant(), start));
  std::uint64_t ticks = 0;
  {
    auto feeder = feed(slot, start);
    std::this_thread::sleep_until(start + duration);
    const auto asked = Clock::now();
    auto ended = end_camera_session(*repeater);
    const auto answered = Clock::now();
    EXPECT_TRUE(ended) << ended.error().display();
    ticks = ended ? ended->ticks : 0;
    // One tick per period of the session (a late end makes it longer).
    expect_ticks_between(ticks, ms_between(start, asked), ms_between(start, answered));
  }
  const auto means = frame_brightness(folder / "channel-2-camera-0.m3u8");
  EXPECT_EQ(means.size(), ticks);
  return means;
}

TEST(CameraRepeater, ACameraAtFifteenFramesASecondShowsEachFrameTwice) {
  kr::test::TempFolder folder("repeater");
  const auto means = repeat_session(folder.path(), 2000ms, [](auto slot, Clock::time_point start) {
    // Frame i at start + 1/60 s + i/15 s: the ticks at 2i/30 and (2i+1)/30
    // of the next frame both take it.
    return std::make_unique<Feeder>(slot, start + kCameraFramePeriod * 3 / 2, kCameraFramePeriod * 2, 30);
  });
  const auto runs = run_lengths(means);
  ASSERT_GT(runs.size(), 20u);
  // The first and last run are cut by the session's ends.
  const auto inner = std::vector<std::size_t>(runs.begin() + 1, runs.end() - 1);
  // On a busy machine a late tick or frame moves a boundary by one (a run of
  // one beside a run of three); on average each frame still shows twice.
  // Beyond one busy process per processor such moves come often enough that
  // fewer runs keep their two.
  const auto twos = std::count(inner.begin(), inner.end(), 2u);
  double load = 0;
  const bool busy = ::getloadavg(&load, 1) == 1 && load > std::max(1u, std::thread::hardware_concurrency());
  EXPECT_GE(static_cast<double>(twos), (busy ? 0.4 : 0.6) * static_cast<double>(inner.size()));
  const double mean_run = std::accumulate(inner.begin(), inner.end(), 0.0) / static_cast<double>(inner.size());
  EXPECT_NEAR(mean_run, 2.0, 0.25);
}

TEST(CameraRepeater, ACameraThatFreezesForThreeSecondsIsRepeatedNinetyTimes) {
  kr::test::TempFolder folder("repeater");
  // Frames every tick for half a second, then none for three seconds (90
  // frames never come), then frames again.
  const auto means = repeat_session(folder.path(), 4000ms, [](auto slot, Clock::time_point start) {
    return std::make_unique<Feeder>(slot, start + kCameraFramePeriod / 2, kCameraFramePeriod, 120, 15, 90);
  });
  const auto runs = run_lengths(means);
  ASSERT_FALSE(runs.empty());
  // The last frame before the freeze shows for its own tick and the 90
  // ticks of the freeze.
  const std::size_t longest = *std::max_element(runs.begin(), runs.end());
  EXPECT_NEAR(static_cast<double>(longest), 91.0, 2.0);
}

// The whole road: the test camera, read at 15 frames a second, recorded for
// three seconds on channel 2, then a second session after a pause.
TEST(CameraRepeater, ASessionOfTheTestCameraHasThirtyFramesASecond) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("recording");
  const RecorderLog log = open_log(folder.path());
  auto camera = open_camera("kestrova-test-camera:640x360@15", log);
  ASSERT_TRUE(camera) << camera.error().display();
  auto repeater = spawn_camera_repeater(*camera, 2, 0.85, log);
  ASSERT_TRUE(repeater) << repeater.error().display();
  EXPECT_EQ(repeater->channel_name(), "channel-2-camera");

  for (std::uint64_t session = 0; session < 2; ++session) {
    const double start = start_aligned(*repeater, session, folder.path());
    std::this_thread::sleep_for(session == 0 ? 3000ms : 1000ms);
    const double asked = process_time_ms();
    auto frames = end_camera_session(*repeater);
    const double answered = process_time_ms();
    ASSERT_TRUE(frames) << frames.error().display();
    expect_ticks_between(frames->ticks, asked - start, answered - start);
    EXPECT_GE(frames->ticks, session == 0 ? 89u : 29u);
    const fs::path playlist = folder / ("channel-2-camera-" + std::to_string(session) + ".m3u8");
    EXPECT_NE(read_whole_file(playlist).find("#EXT-X-ENDLIST"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / ("channel-2-camera-" + std::to_string(session) + "-0000.mp4")));
    EXPECT_EQ(frame_brightness(playlist).size(), frames->ticks);
    auto probe = ffprobe_json(playlist, media::InputOrigin::OwnRecording);
    ASSERT_TRUE(probe) << probe.error().display();
    EXPECT_EQ(probe->width, 640u);
    EXPECT_EQ(probe->height, 360u);
    EXPECT_NEAR(probe->fps, 30.0, 0.01);
  }
  stop_camera_repeater(*repeater);

  // A frame of the video, for a look.
  const fs::path shots = fs::current_path() / "screenshots";
  fs::create_directories(shots);
  const std::string input = (folder / "channel-2-camera-0.m3u8").string();
  const std::string picture = (shots / "camera_channel_frame.png").string();
  media::testing_support::make_media({"-i", input, "-vf", "select=eq(n\\,45)", "-frames:v", "1", picture});

  const std::string text = read_whole_file(folder / kRecorderLogName);
  EXPECT_NE(text.find("Camera channel channel-2-camera. device=kestrova-test-camera:640x360@15 size=640x360 "
                      "bitrate=1500000"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Starting video session 1. file=channel-2-camera-1.m3u8"), std::string::npos);
  EXPECT_NE(text.find("Spawning ffmpeg -y -f rawvideo -pix_fmt yuv420p -video_size 640x360 -framerate 30 "
                      "-i pipe:0 -c:v libx264"),
            std::string::npos)
      << text;
}

TEST(CameraRepeater, AStartDuringASessionCompletesTheOneBefore) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("repeater");
  auto slot = std::make_shared<CameraFrameSlot>(kWidth, kHeight);
  slot->publish(shared_flat_frame(kWidth, kHeight, 100));
  auto repeater = spawn_frame_repeater(small_settings(slot, open_log(folder.path())));
  ASSERT_TRUE(repeater);
  const double first_start = start_aligned(*repeater, 0, folder.path());
  std::this_thread::sleep_for(500ms);
  const double second_asked = process_time_ms();
  const double second_start = start_aligned(*repeater, 1, folder.path());
  // Session 0's files are whole before session 1 starts, with a frame for
  // each tick up to the second start.
  EXPECT_NE(read_whole_file(folder / "channel-2-camera-0.m3u8").find("#EXT-X-ENDLIST"), std::string::npos);
  expect_ticks_between(frame_brightness(folder / "channel-2-camera-0.m3u8").size(), second_asked - first_start,
                       second_start - first_start);
  std::this_thread::sleep_for(300ms);
  const double asked = process_time_ms();
  auto frames = end_camera_session(*repeater);
  const double answered = process_time_ms();
  ASSERT_TRUE(frames) << frames.error().display();
  expect_ticks_between(frames->ticks, asked - second_start, answered - second_start);
}

// A camera whose first frame comes 200 ms into the session: the ticks
// before it write nothing, and the video's first frame is dated by the tick
// that wrote it.
TEST(CameraRepeater, TheVideoBeginsWithTheFirstFrameWritten) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("repeater");
  auto slot = std::make_shared<CameraFrameSlot>(kWidth, kHeight);
  auto repeater = spawn_frame_repeater(small_settings(slot, open_log(folder.path())));
  ASSERT_TRUE(repeater);
  const double before = process_time_ms();
  const double started = start_aligned(*repeater, 0, folder.path());
  EXPECT_GE(started, before);
  EXPECT_LE(started, process_time_ms());
  std::this_thread::sleep_for(200ms);
  const double published = process_time_ms();
  slot->publish(shared_flat_frame(kWidth, kHeight, 100));
  std::this_thread::sleep_for(500ms);
  auto ended = end_camera_session(*repeater);
  ASSERT_TRUE(ended) << ended.error().display();
  ASSERT_TRUE(ended->first_frame_ms);
  // Dated by its tick's place on the grid: the first tick after the frame,
  // or, on a busy machine where ticks run late, one or two slots before
  // the moment it was published.
  EXPECT_GE(*ended->first_frame_ms, published - 2 * 33.34);
  EXPECT_LE(*ended->first_frame_ms, published + 34 + 20);
  // The first frame's tick lies on the session's grid.
  const double ticks_in = (*ended->first_frame_ms - started) / 33.333333;
  EXPECT_NEAR(ticks_in, std::round(ticks_in), 0.01);
  EXPECT_EQ(frame_brightness(folder / "channel-2-camera-0.m3u8").size(),
            ended->ticks - static_cast<std::uint64_t>(std::llround(ticks_in)));
}

// Until the session is aligned no tick comes; an origin in the past is
// caught up at once, so the video runs from that origin.
TEST(CameraRepeater, TicksRunFromTheAlignedOrigin) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("repeater");
  auto slot = std::make_shared<CameraFrameSlot>(kWidth, kHeight);
  slot->publish(shared_flat_frame(kWidth, kHeight, 100));
  auto repeater = spawn_frame_repeater(small_settings(slot, open_log(folder.path())));
  ASSERT_TRUE(repeater);
  auto started = start_camera_session(*repeater, 0, folder.path());
  ASSERT_TRUE(started) << started.error().display();
  std::this_thread::sleep_for(300ms);
  // The origin lies 200 ms after the start, 100 ms ago.
  align_camera_session(*repeater, *started + 200);
  std::this_thread::sleep_for(600ms);
  const double asked = process_time_ms();
  auto ended = end_camera_session(*repeater);
  const double answered = process_time_ms();
  ASSERT_TRUE(ended) << ended.error().display();
  expect_ticks_between(ended->ticks, asked - (*started + 200), answered - (*started + 200));
  ASSERT_TRUE(ended->first_frame_ms);
  EXPECT_NEAR(*ended->first_frame_ms, *started + 200, 0.01);
  EXPECT_EQ(frame_brightness(folder / "channel-2-camera-0.m3u8").size(), ended->ticks);
}

// After the encoder went away no further frame is written, but every tick
// still counts, and the end reports how the encoder ended.
TEST(CameraRepeater, AFailedWriteStopsWritingButNotCounting) {
  kr::test::TempFolder folder("repeater");
  // An "encoder" that reads nothing and ends at once.
  ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", "exit 0").string());
  auto slot = std::make_shared<CameraFrameSlot>(kWidth, kHeight);
  slot->publish(shared_flat_frame(kWidth, kHeight, 100));
  auto repeater = spawn_frame_repeater(small_settings(slot, open_log(folder.path())));
  ASSERT_TRUE(repeater);
  const double started = start_aligned(*repeater, 0, folder.path());
  std::this_thread::sleep_for(1000ms);
  const double asked = process_time_ms();
  auto frames = end_camera_session(*repeater);
  const double answered = process_time_ms();
  ASSERT_TRUE(frames) << frames.error().display();
  expect_ticks_between(frames->ticks, asked - started, answered - started);
  const std::string text = read_whole_file(folder / kRecorderLogName);
  EXPECT_EQ(text.find("Frame write failed: I/O error at ffmpeg stdin: "), text.rfind("Frame write failed"))
      << text;
  EXPECT_NE(text.find("Frame write failed"), std::string::npos) << text;
}

}  // namespace
}  // namespace kr::recording

// Include the X test display first: it brings in Xlib before GoogleTest.
#include "platform/testing/x11_test_display.hpp"

#include "recording/display_recorder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/fake/displays.hpp"
#include "platform/fake/screen_grabber.hpp"
#include "platform/fake/windows.hpp"
#include "platform/testing/fake_program.hpp"
#include "platform/testing/services.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_whole_file;
using test::ScopedEnv;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DisplayRecorder, RegionIsEvenRoundedAndAtLeastTwo) {
  struct Case {
    Rect bounds;
    double scale;
    platform::Rect monitor;
    DisplayRegion region;
  };
  const Case cases[] = {
      // round(1000.5 × 1.5) = 1501, lowest bit cleared.
      {{0, 0, 1000.5, 600}, 1.5, {0, 0, 2560, 1440}, {0, 0, 1500, 900, 0, 0}},
      // Sides of 0, 1, 2 and 3 pixels are all recorded 2 wide; 5 gives 4.
      {{10, 20, 1, 0}, 1, {0, 0, 1280, 720}, {10, 20, 2, 2, 10, 20}},
      {{10, 20, 3, 5}, 1, {0, 0, 1280, 720}, {10, 20, 2, 4, 10, 20}},
      // Corners round half away from zero; the offset is from the monitor's corner.
      {{1280.25, -0.5, 640, 360}, 2, {1920, -100, 2560, 1440}, {2561, -1, 1280, 720, 641, 99}},
      // NaN gives 0 and the smallest region; huge sides saturate.
      {{kNaN, kNaN, kNaN, 1e30}, 1, {0, 0, 100, 100}, {0, 0, 2, 4294967294u, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_region(c.bounds, c.scale, c.monitor), c.region)
        << c.bounds.x << "," << c.bounds.y << " " << c.bounds.width << "x" << c.bounds.height << " @" << c.scale;
  }
}

TEST(DisplayRecorder, BitrateFollowsPixelsAndQuality) {
  struct Case {
    std::uint32_t width, height;
    double quality;
    std::uint64_t bitrate;
  };
  const Case cases[] = {
      {1920, 1080, 0.85, 8132811},  {2560, 1440, 0.85, 14458332},
      {640, 360, 0.85, 1500000},    // raised to the floor
      {7680, 4320, 0.85, 80000000}, // capped
      {2560, 1440, 0.17, 4337499},  // the factor 0.3
      {2560, 1440, 2.0, 21687498},  // the factor 1.5
      {1920, 1080, kNaN, 1500000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_bitrate(c.width, c.height, c.quality), c.bitrate) << c.width << "x" << c.height << " q" << c.quality;
  }
}

TEST(DisplayRecorder, ArgumentsOfTheReferenceCase) {
  DisplayCaptureSettings settings{":0", {0, 0, 1920, 1080, 0, 0}, 1920, 1080, 60, 0.85};
  const std::vector<std::string> expected = {
      "-y", "-f", "matroska", "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:0",
      "-fps_mode", "passthrough", "-enc_time_base", "-1", "-r", "1000",
      "-c:v", "libx264", "-preset", "superfast", "-bf", "0", "-profile:v", "high", "-b:v", "8132811",
      "-g", "120", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
      "bt709", "-color_range", "tv", "-bsf:v",
      "h264_metadata=video_full_range_flag=0:colour_primaries=1:transfer_characteristics=1:matrix_coefficients=1",
      "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod", "-hls_segment_type", "fmp4", "-hls_flags",
      "independent_segments", "-hls_list_size", "0", "-start_number", "1", "-hls_fmp4_init_filename",
      "channel-1-display-0-0000.mp4", "-hls_segment_filename", "channel-1-display-0-%04d.m4s",
      "channel-1-display-0.m3u8"};
  EXPECT_EQ(display_capture_args(settings, "libx264", 0), expected);

  // A region of another size than the video is scaled, and later sessions
  // write their own files.
  settings.region = {100, 50, 1500, 900, 100, 50};
  settings.width_px = 1000;
  settings.height_px = 600;
  const auto scaled = display_capture_args(settings, "libx264", 2);
  ASSERT_GT(scaled.size(), 15u);
  EXPECT_EQ(scaled[9], "-vf");
  EXPECT_EQ(scaled[10], "scale=1000:600:flags=bicubic");
  EXPECT_EQ(scaled.back(), "channel-1-display-2.m3u8");

  // Another encoder keeps its own settings.
  const auto nvenc = display_capture_args(settings, "h264_nvenc", 0);
  EXPECT_NE(std::find(nvenc.begin(), nvenc.end(), "-tune"), nvenc.end());
  EXPECT_EQ(std::find(nvenc.begin(), nvenc.end(), "-bf"), nvenc.end());
}

TEST(DisplayRecorder, QueueHoldsAtLeastTwoFramesAndAtMostTwoSeconds) {
  EXPECT_EQ(grab_queue_frames(1920 * 1080 * 4, 60), 32u);  // 256 MB of them
  EXPECT_EQ(grab_queue_frames(320 * 240 * 4, 60), 120u);
  EXPECT_EQ(grab_queue_frames(320 * 240 * 4, 30), 60u);
  EXPECT_EQ(grab_queue_frames(320 * 240 * 4, 1), 2u);
  EXPECT_EQ(grab_queue_frames(7680 * 4320 * 4, 60), 2u);
}

// A recorder on a fake monitor whose ffmpeg is a script and whose screen is
// a fake grabber; the X display is never opened.
struct FakeDesktop {
  platform::fake::FakeDisplayService displays;
  platform::fake::FakeWindowService windows;
  std::shared_ptr<platform::fake::FakeScreenGrabberService> grabbers =
      std::make_shared<platform::fake::FakeScreenGrabberService>();
  DisplayCaptureServices services{displays, windows, ":99", grabbers};
  DisplayPlan plan;
  platform::Display display{.id = 1, .device_name = "screen", .pixels = {0, 0, 1280, 720}, .primary = true};

  FakeDesktop() {
    displays.displays = {display};
    plan.display_id = 1;
    plan.bounds = {100, 50, 320, 240};
    plan.width_px = 320;
    plan.height_px = 240;
  }
};

RecorderLog open_log(const fs::path& folder) {
  auto log = open_recorder_log(folder);
  EXPECT_TRUE(log) << log.error().message();
  return log ? *log : RecorderLog();
}

TEST(DisplayRecorder, CreationFindsTheMonitorAndRegion) {
  kr::test::TempFolder folder("create");
  FakeDesktop desktop;
  RecordingConfig config;
  config.fps = 0;
  config.excluded_window_ids = {7, 8};

  auto recorder = create_display_recorder(config, desktop.plan, desktop.display,
                                          open_log(folder.path()), desktop.services);
  ASSERT_TRUE(recorder) << recorder.error().display();
  EXPECT_EQ((*recorder)->backend(), CaptureBackend(CaptureBackend::X11Grab{}));
  EXPECT_EQ((*recorder)->region(), (DisplayRegion{100, 50, 320, 240, 100, 50}));
  EXPECT_EQ((*recorder)->frame_rate(), 1u);
  // Windows that could not be kept out are said to show.
  EXPECT_TRUE((*recorder)->excluded_windows().empty());
  EXPECT_EQ((*recorder)->capture_notice(),
            "This X server has no Composite extension, so the program's own windows show in the recording.");
  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_NE(log.find("[DisplayRecorder] X11Grab region=(100, 50, 320, 240) monitorOffset=(100, 50) scale=1 "
                     "excludedWindows=0 plan=DisplayPlan { display_id: 1,"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("warning  [DisplayRecorder] This X server has no Composite extension"), std::string::npos) << log;

  DisplayPlan elsewhere = desktop.plan;
  elsewhere.display_id = 3;
  auto missing = create_display_recorder(config, elsewhere, desktop.display, RecorderLog(), desktop.services);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "invalid configuration: display 3 not found");
}

TEST(DisplayRecorder, TheOwnWindowsAndAWindowTakeGoToTheGrabberWhereTheServerCan) {
  struct Case {
    const char* what;
    bool apart;  // the server has Composite
    std::vector<std::uint32_t> own;
    std::optional<std::uint32_t> window;
    std::vector<platform::WindowHandle> hidden;
    std::optional<platform::WindowHandle> recorded;
    std::optional<std::string> notice;
  };
  const std::string no_composite = "This X server has no Composite extension, so ";
  const Case cases[] = {
      {"own windows kept out", true, {7, 8}, std::nullopt, {7, 8}, std::nullopt, std::nullopt},
      {"a window take", true, {7}, 42u, {7}, 42u, std::nullopt},
      {"nothing asked", true, {}, std::nullopt, {}, std::nullopt, std::nullopt},
      {"a window take without Composite", false, {}, 42u, {}, std::nullopt,
       no_composite + "the window's place on the screen is recorded with whatever covers it."},
      {"both without Composite", false, {7}, 42u, {}, std::nullopt,
       no_composite + "the program's own windows show in the recording, and the window's place on the screen is "
                      "recorded with whatever covers it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kr::test::TempFolder folder("scene");
    ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", "exec cat > /dev/null").string());
    FakeDesktop desktop;
    desktop.windows.exclusion_supported = c.apart;
    desktop.grabbers->apart = c.apart;
    RecordingConfig config;
    config.excluded_window_ids = c.own;
    config.window_id = c.window;
    auto recorder = create_display_recorder(config, desktop.plan, desktop.display,
                                            open_log(folder.path()), desktop.services);
    ASSERT_TRUE(recorder) << recorder.error().display();
    EXPECT_EQ((*recorder)->excluded_windows(), c.hidden);
    EXPECT_EQ((*recorder)->recorded_window(), c.recorded);
    EXPECT_EQ((*recorder)->capture_notice(), c.notice);
    // The grabber opens with the first session's encoder, ahead of its
    // begin, and serves every session.
    ASSERT_TRUE(prepare_display_session(**recorder, 0, folder.path()));
    EXPECT_EQ(desktop.grabbers->opened->load(), 1u);
    EXPECT_EQ(desktop.grabbers->last_scene().hidden_windows, c.hidden);
    EXPECT_EQ(desktop.grabbers->last_scene().window, c.recorded);
    for (std::uint64_t session = 0; session < 2; ++session) {
      ASSERT_TRUE(begin_display_session(**recorder, session, folder.path()));
      ASSERT_TRUE(end_display_session(**recorder));
    }
    EXPECT_EQ(desktop.grabbers->opened->load(), 1u);
    // The windows are let back in at the shutdown.
    EXPECT_EQ(desktop.windows.excluded_windows, c.hidden);
    shutdown_display_recorder(**recorder);
    EXPECT_TRUE(desktop.windows.excluded_windows.empty());
  }
}

// Polls as the recorder status does, every frame, until a failure shows.
std::optional<std::string> poll_until_failure(DisplayRecorder& recorder, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (auto failure = poll_display_recorder(recorder)) return failure;
    std::this_thread::sleep_for(16ms);
  }
  return std::nullopt;
}

TEST(DisplayRecorder, AnEncoderOrGrabberThatEndsMidSessionShowsAtOnce) {
  struct Case {
    const char* script;
    std::uint32_t grabs_fail_from;
    const char* failure;
  };
  const Case cases[] = {
      {"echo 'Unknown encoder' >&2; exit 1", ~0u, "capture: DisplayRecorder: ffmpeg exited with exit code: 1"},
      {"exit 0", ~0u, "capture: DisplayRecorder: ffmpeg stopped encoding before the session ended"},
      // The X server went away after three frames.
      {"exec cat > /dev/null", 3, "capture: DisplayRecorder: The screen could not be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    kr::test::TempFolder folder("dies");
    ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", c.script).string());
    FakeDesktop desktop;
    desktop.grabbers->fail_from->store(c.grabs_fail_from);
    RecordingConfig config;
    config.fps = 30;
    auto recorder = create_display_recorder(config, desktop.plan, desktop.display,
                                            open_log(folder.path()), desktop.services);
    ASSERT_TRUE(recorder) << recorder.error().display();
    DisplayRecorder& display = **recorder;
    ASSERT_TRUE(begin_display_session(display, 0, folder.path()));

    // The session is still open, yet the status already holds the failure.
    EXPECT_EQ(poll_until_failure(display, kr::test::kEventWaitLimit), c.failure);
    EXPECT_EQ(display.last_error(), c.failure);
    auto ended = end_display_session(display);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().display(), c.failure);
    EXPECT_EQ(display.last_error(), c.failure);
    // Ending again finds no session and keeps the failure.
    EXPECT_EQ(end_display_session(display), DisplaySessionEnd{});
    EXPECT_EQ(poll_display_recorder(display), c.failure);

    const std::string log = read_whole_file(folder / kRecorderLogName);
    EXPECT_NE(log.find(std::string("error    [DisplayRecorder] ") + c.failure), std::string::npos) << log;
  }
}

TEST(DisplayRecorder, AnEncoderThatTakesNothingIsKilledAfterTheStallDeadline) {
  kr::test::TempFolder folder("stubborn");
  ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", "exec /bin/sleep 60").string());
  FakeDesktop desktop;
  RecordingConfig config;
  config.fps = 30;
  auto recorder = create_display_recorder(config, desktop.plan, desktop.display,
                                          open_log(folder.path()), desktop.services);
  ASSERT_TRUE(recorder) << recorder.error().display();
  DisplayRecorder& display = **recorder;
  display.set_stall_deadline(300ms);
  ASSERT_TRUE(begin_display_session(display, 0, folder.path()));
  // The pipe fills and the encoder's input stops moving; frames are dropped
  // while grabbing goes on.
  const auto dropping_until = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (display.frames_dropped() == 0 && std::chrono::steady_clock::now() < dropping_until)
    std::this_thread::sleep_for(10ms);
  EXPECT_GT(display.frames_dropped(), 0u);
  EXPECT_TRUE(display.last_drop_ms());
  EXPECT_EQ(poll_display_recorder(display), std::nullopt);  // still running

  const auto start = std::chrono::steady_clock::now();
  auto ended = end_display_session(display);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  ASSERT_FALSE(ended);
  const std::string killed = "capture: DisplayRecorder: ffmpeg exited with signal: 9 (SIGKILL)";
  EXPECT_EQ(ended.error().display(), killed);
  EXPECT_EQ(display.last_error(), killed);
}

TEST(DisplayRecorder, AGrabberThatCannotStartStoresNoSession) {
  kr::test::TempFolder folder("no_start");
  ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", "exit 0").string());
  FakeDesktop desktop;
  auto recorder = create_display_recorder(RecordingConfig{}, desktop.plan, desktop.display,
                                          RecorderLog(), desktop.services);
  ASSERT_TRUE(recorder) << recorder.error().display();
  // A working folder that does not exist.
  auto begun = begin_display_session(**recorder, 0, folder / "listings-missing" / "x");
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error().kind(), RecordingError::Kind::Io);
  // A screen that cannot be opened.
  desktop.grabbers->fail_from->store(0);
  begun = begin_display_session(**recorder, 0, folder.path());
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error().display(), "capture: DisplayRecorder: The X display could not be opened for recording.");
  EXPECT_EQ(end_display_session(**recorder), DisplaySessionEnd{});
  EXPECT_EQ((*recorder)->last_error(), std::nullopt);
}

// The times of the frames in a stream of grabbed frames, as ffprobe reads them.
std::vector<std::string> frame_times(const fs::path& stream) {
  platform::Command probe("/usr/bin/ffprobe");
  probe.args = {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0",
                stream.string()};
  auto probed = platform::run_to_completion(std::move(probe), {.time_limit = std::chrono::seconds(60)});
  EXPECT_TRUE(probed && probed->status.success()) << (probed ? probed->stderr_bytes : probed.error().message());
  std::vector<std::string> times;
  std::string text = probed ? probed->stdout_bytes : std::string();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    times.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return times;
}

TEST(DisplayRecorder, EncoderBehindDropsFramesAndTheEndWaitsForWhatWasGrabbed) {
  // An encoder that takes nothing for four seconds (longer than the queue
  // holds), then everything.
  kr::test::TempFolder folder("behind");
  const fs::path stream = folder / "stream.mkv";
  const std::string script = "sleep 4; exec dd of='" + stream.string() + "' bs=64k iflag=fullblock status=none";
  ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", script).string());
  FakeDesktop desktop;
  // Frames larger than the pipe holds.
  desktop.plan.bounds = {0, 0, 640, 480};
  desktop.plan.width_px = 640;
  desktop.plan.height_px = 480;
  RecordingConfig config;
  config.fps = 60;
  auto recorder = create_display_recorder(config, desktop.plan, desktop.display,
                                          open_log(folder.path()), desktop.services);
  ASSERT_TRUE(recorder) << recorder.error().display();
  DisplayRecorder& display = **recorder;
  auto origin = begin_display_session(display, 0, folder.path());
  ASSERT_TRUE(origin) << origin.error().display();
  // The video's time 0 is the first grab, made before the begin returned.
  EXPECT_LE(*origin, process_time_ms());
  EXPECT_EQ(desktop.grabbers->grabs->load() >= 1, true);

  // Grabbing goes on while the encoder takes nothing: the queue fills and
  // its oldest frames are dropped.
  const auto limit = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (display.frames_dropped() < 10 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
  ASSERT_GE(display.frames_dropped(), 10u);
  const double stop_ms = process_time_ms();
  auto ended = end_display_session(display);
  ASSERT_TRUE(ended) << ended.error().display();
  EXPECT_GE(ended->dropped, 10u);
  // Every frame handed over reached the file, and the last of them was
  // grabbed when the session ended, not when the encoder stalled.
  const std::vector<std::string> times = frame_times(stream);
  EXPECT_EQ(times.size(), ended->frames);
  ASSERT_GE(times.size(), 3u);
  EXPECT_EQ(times.front(), "0.000000");
  EXPECT_NEAR(std::stod(times.back()) * 1000, stop_ms - *origin, 200);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_LT(std::stod(times[i - 1]), std::stod(times[i])) << i;
  // Grabs and drops account for every slot of the frame rate.
  EXPECT_NEAR(double(ended->frames + ended->dropped), (stop_ms - *origin) * 60 / 1000, 3);
  EXPECT_EQ(display.frames_dropped(), ended->dropped);
  EXPECT_EQ(display.frames_waiting(), 0u);
}

// The process ids in `file`, one a line, as the fake encoder writes them
// when it starts.
std::vector<int> started_encoders(const fs::path& file) {
  std::vector<int> ids;
  const std::string text = read_whole_file(file);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    ids.push_back(std::stoi(text.substr(at, end - at)));
    at = end + 1;
  }
  return ids;
}

bool process_alive(int id) { return fs::exists("/proc/" + std::to_string(id)); }

TEST(DisplayRecorder, AnEncoderPreparedAheadTakesItsSessionAndAnyOtherIsStopped) {
  kr::test::TempFolder folder("prepared");
  const fs::path starts = folder / "starts";
  const std::string script = "echo $$ >> '" + starts.string() + "'; exec dd of=/dev/null bs=64k status=none";
  ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(folder / "bin", "ffmpeg", script).string());
  FakeDesktop desktop;
  auto recorder = create_display_recorder(RecordingConfig{}, desktop.plan, desktop.display,
                                          open_log(folder.path()), desktop.services);
  ASSERT_TRUE(recorder) << recorder.error().display();
  DisplayRecorder& display = **recorder;
  auto wait_for_starts = [&](std::size_t count) {
    const auto limit = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (started_encoders(starts).size() < count && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(10ms);
    return started_encoders(starts);
  };

  // Prepared for session 0 (twice: the second keeps the first), begun as
  // session 0: one encoder, which the session uses to its end.
  ASSERT_TRUE(prepare_display_session(display, 0, folder.path()));
  ASSERT_TRUE(prepare_display_session(display, 0, folder.path()));
  ASSERT_EQ(wait_for_starts(1).size(), 1u);
  ASSERT_TRUE(begin_display_session(display, 0, folder.path()));
  ASSERT_TRUE(end_display_session(display));
  EXPECT_EQ(started_encoders(starts).size(), 1u);

  // Prepared for another session or folder: stopped, and the session starts
  // an encoder of its own.
  fs::create_directories(folder / "elsewhere");
  ASSERT_TRUE(prepare_display_session(display, 1, folder / "elsewhere"));
  const int other_folder = wait_for_starts(2).at(1);
  ASSERT_TRUE(prepare_display_session(display, 2, folder.path()));
  EXPECT_FALSE(process_alive(other_folder));
  const int other_session = wait_for_starts(3).at(2);
  ASSERT_TRUE(begin_display_session(display, 1, folder.path()));
  EXPECT_FALSE(process_alive(other_session));
  EXPECT_EQ(wait_for_starts(4).size(), 4u);
  ASSERT_TRUE(end_display_session(display));

  // One left prepared goes with the shutdown.
  ASSERT_TRUE(prepare_display_session(display, 2, folder.path()));
  const int left = wait_for_starts(5).at(4);
  shutdown_display_recorder(display);
  EXPECT_FALSE(process_alive(left));
}

// ---- Real captures of the test X server.

struct Rgb {
  int r, g, b;
};

// The RGB pixels of the first frame of `playlist` from `at_ms` on, and its
// PNG beside it for a look.
std::vector<std::uint8_t> first_frame_rgb(const fs::path& playlist, const fs::path& png, double at_ms = 0) {
  auto run = [&](std::vector<std::string> output) {
    platform::Command command("/usr/bin/ffmpeg");
    command.args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", playlist.string(),
                    "-ss", std::to_string(at_ms / 1000), "-frames:v", "1"};
    command.args.insert(command.args.end(), output.begin(), output.end());
    auto out = platform::run_to_completion(std::move(command), {.time_limit = std::chrono::seconds(60)});
    EXPECT_TRUE(out && out->status.success()) << (out ? out->stderr_bytes : out.error().message());
    return out ? out->stdout_bytes : std::string();
  };
  run({png.string()});
  const std::string raw = run({"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

void expect_colour(const std::vector<std::uint8_t>& rgb, int width, int x, int y, Rgb want) {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  ASSERT_LT(at + 2, rgb.size());
  const Rgb got{rgb[at], rgb[at + 1], rgb[at + 2]};
  // Limited-range 4:2:0 H.264: a little off at most. Pixels converted with
  // the wrong matrix for their BT.709 tags show pure green as 0, 215, 0.
  EXPECT_NEAR(got.r, want.r, 12) << "at " << x << "," << y;
  EXPECT_NEAR(got.g, want.g, 12) << "at " << x << "," << y;
  EXPECT_NEAR(got.b, want.b, 12) << "at " << x << "," << y;
}

TEST(DisplayRecorderLive, TwoSessionsOfARegionUnderXvfb) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder folder("live");

  // A painted window exactly under the region at (100, 50): red, with a green
  // top-left and a blue bottom-right quarter.
  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window window =
      x.create_window({.x = 100, .y = 50, .width = 320, .height = 240, .rgb = 0xff0000, .override_redirect = true});
  x.fill(window, 0, 0, 160, 120, 0x00ff00);
  x.fill(window, 160, 120, 160, 120, 0x0000ff);

  auto displays = platform::x11_display_service(services.display);
  auto windows = platform::x11_window_service(services.display);
  const DisplayCaptureServices capture{*displays, *windows, services.display};
  CaptureSources sources;
  sources.displays = displays->list_displays();
  ASSERT_FALSE(sources.displays.empty());
  auto plan = plan_display(CaptureSource::Area{sources.displays[0].id, {100, 50, 320, 240}}, sources);
  ASSERT_TRUE(plan) << plan.error().display();
  ASSERT_EQ(plan->width_px, 320u);

  RecordingConfig config;
  config.fps = 30;
  auto recorder = create_display_recorder(config, *plan, sources.displays[0], open_log(folder.path()), capture);
  ASSERT_TRUE(recorder) << recorder.error().display();
  for (std::uint64_t session = 0; session < 2; ++session) {
    const double before = process_time_ms();
    auto first_grab = begin_display_session(**recorder, session, folder.path());
    ASSERT_TRUE(first_grab) << first_grab.error().display();
    // The first grab is made before the begin returns.
    EXPECT_GT(*first_grab, before);
    EXPECT_LE(*first_grab, process_time_ms());
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(poll_display_recorder(**recorder), std::nullopt);
    // Grabs and drops fill every slot of the frame rate from the first grab
    // until the end stops the grabbing, between its call and its return (a
    // busy machine may wake the test well after the two seconds).
    const double asked = process_time_ms();
    auto frames = end_display_session(**recorder);
    const double answered = process_time_ms();
    ASSERT_TRUE(frames) << frames.error().display();
    EXPECT_GE(double(frames->frames + frames->dropped), (asked - *first_grab) * 30 / 1000 - 3);
    EXPECT_LE(double(frames->frames + frames->dropped), (answered - *first_grab) * 30 / 1000 + 3);
  }
  shutdown_display_recorder(**recorder);

  for (int session = 0; session < 2; ++session) {
    const fs::path playlist = folder / ("channel-1-display-" + std::to_string(session) + ".m3u8");
    const std::string text = read_whole_file(playlist);
    EXPECT_NE(text.find("#EXT-X-ENDLIST"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(folder / ("channel-1-display-" + std::to_string(session) + "-0000.mp4")));
    EXPECT_TRUE(fs::exists(folder / ("channel-1-display-" + std::to_string(session) + "-0001.m4s")));
  }

  // What a player sees of the stream.
  platform::Command probe("/usr/bin/ffprobe");
  probe.args = {"-v", "error", "-select_streams", "v:0", "-show_entries",
                "stream=codec_name,pix_fmt,color_space,color_primaries,color_transfer,color_range,width,height",
                "-of", "default=noprint_wrappers=1", (folder / "channel-1-display-0.m3u8").string()};
  auto probed = platform::run_to_completion(std::move(probe), {.time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(probed && probed->status.success());
  // (The frame rate a player guesses follows the frames' grab times, to the
  // microsecond: it is no fixed figure.)
  for (const char* line : {"codec_name=h264", "pix_fmt=yuv420p", "color_space=bt709", "color_primaries=bt709",
                           "color_transfer=bt709", "color_range=tv", "width=320", "height=240"}) {
    EXPECT_NE(probed->stdout_bytes.find(line), std::string::npos) << line << " in\n" << probed->stdout_bytes;
  }

  const fs::path png_folder = fs::current_path() / "screenshots";
  fs::create_directories(png_folder);
  const auto rgb = first_frame_rgb(folder / "channel-1-display-1.m3u8", png_folder / "display_recorder_region.png");
  ASSERT_EQ(rgb.size(), 320u * 240 * 3);
  expect_colour(rgb, 320, 40, 30, {0, 255, 0});
  expect_colour(rgb, 320, 280, 40, {255, 0, 0});
  expect_colour(rgb, 320, 40, 200, {255, 0, 0});
  expect_colour(rgb, 320, 280, 200, {0, 0, 255});
  // The region's edges are the window's: nothing of the black root shows.
  expect_colour(rgb, 320, 1, 1, {0, 255, 0});
  expect_colour(rgb, 320, 318, 238, {0, 0, 255});

  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_NE(log.find("Spawning ffmpeg -y -f matroska -probesize 32 -analyzeduration 0 -i pipe:0 "
                     "-fps_mode passthrough -enc_time_base -1 -r 1000 -c:v libx264"),
            std::string::npos)
      << log;
}

// A Window take of a window half covered by another: the whole window is
// recorded, through a move and a resize (scaled into the take's frame),
// where a grab of its rectangle would show the cover, then what the window
// left behind.
TEST(DisplayRecorderLive, AWindowTakeRecordsTheWholeWindowThroughAMoveAndAResize) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder folder("window_take");
  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  // Quadrants green, red (top right), red (bottom left) and blue.
  auto quadrants = [](unsigned w, unsigned h) {
    return std::vector<kr::test::X11TestDisplay::Patch>{{0, 0, w / 2, h / 2, 0x00ff00},
                                                       {int(w / 2), 0, w / 2, h / 2, 0xff0000},
                                                       {0, int(h / 2), w / 2, h / 2, 0xff0000},
                                                       {int(w / 2), int(h / 2), w / 2, h / 2, 0x0000ff}};
  };
  const ::Window window = x.create_window({.x = 100, .y = 50, .width = 320, .height = 240, .override_redirect = true});
  x.paint_background(window, quadrants(320, 240));
  const ::Window cover =
      x.create_window({.x = 40, .y = 20, .width = 220, .height = 320, .rgb = 0xffffff, .override_redirect = true});
  (void)cover;

  auto displays = platform::x11_display_service(services.display);
  auto windows = platform::x11_window_service(services.display);
  const DisplayCaptureServices capture{*displays, *windows, services.display};
  CaptureSources sources;
  sources.displays = displays->list_displays();
  ASSERT_FALSE(sources.displays.empty());
  auto plan = plan_display(CaptureSource::Area{sources.displays[0].id, {100, 50, 320, 240}}, sources);
  ASSERT_TRUE(plan) << plan.error().display();
  RecordingConfig config;
  config.fps = 30;
  config.window_id = static_cast<std::uint32_t>(window);
  auto recorder = create_display_recorder(config, *plan, sources.displays[0], open_log(folder.path()), capture);
  ASSERT_TRUE(recorder) << recorder.error().display();
  ASSERT_EQ((*recorder)->recorded_window(), platform::WindowHandle(window));
  ASSERT_TRUE(prepare_display_session(**recorder, 0, folder.path()));
  auto origin = begin_display_session(**recorder, 0, folder.path());
  ASSERT_TRUE(origin) << origin.error().display();
  std::this_thread::sleep_for(1s);
  XMoveWindow(x.get(), window, 700, 400);
  x.delivered();
  const double moved = process_time_ms() - *origin;
  std::this_thread::sleep_for(1s);
  XResizeWindow(x.get(), window, 480, 360);
  x.paint_background(window, quadrants(480, 360));
  const double resized = process_time_ms() - *origin;
  std::this_thread::sleep_for(1s);
  auto ended = end_display_session(**recorder);
  ASSERT_TRUE(ended) << ended.error().display();
  shutdown_display_recorder(**recorder);

  const fs::path playlist = folder / "channel-1-display-0.m3u8";
  const fs::path png_folder = fs::current_path() / "screenshots";
  fs::create_directories(png_folder);
  struct Moment {
    const char* what;
    double at_ms;
  };
  const Moment moments[] = {{"covered", 0}, {"moved", (moved + resized) / 2}, {"resized", resized + 500}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    const auto rgb = first_frame_rgb(playlist, png_folder / (std::string("window_take_") + m.what + ".png"), m.at_ms);
    ASSERT_EQ(rgb.size(), 320u * 240 * 3);
    expect_colour(rgb, 320, 40, 30, {0, 255, 0});
    expect_colour(rgb, 320, 280, 30, {255, 0, 0});
    expect_colour(rgb, 320, 40, 200, {255, 0, 0});
    expect_colour(rgb, 320, 280, 200, {0, 0, 255});
  }
  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_NE(log.find("Recording the window " + std::to_string(window) + " itself"), std::string::npos) << log;
}

// A window closed during its take ends the take as a screen that can no
// longer be read does, and the log says why.
TEST(DisplayRecorderLive, AWindowClosedDuringItsTakeEndsIt) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("window_closed");
  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window window =
      x.create_window({.x = 100, .y = 50, .width = 320, .height = 240, .rgb = 0x00ff00, .override_redirect = true});
  auto displays = platform::x11_display_service(services.display);
  auto windows = platform::x11_window_service(services.display);
  const DisplayCaptureServices capture{*displays, *windows, services.display};
  CaptureSources sources;
  sources.displays = displays->list_displays();
  auto plan = plan_display(CaptureSource::Area{sources.displays[0].id, {100, 50, 320, 240}}, sources);
  ASSERT_TRUE(plan) << plan.error().display();
  RecordingConfig config;
  config.fps = 30;
  config.window_id = static_cast<std::uint32_t>(window);
  auto recorder = create_display_recorder(config, *plan, sources.displays[0], open_log(folder.path()), capture);
  ASSERT_TRUE(recorder) << recorder.error().display();
  ASSERT_TRUE(begin_display_session(**recorder, 0, folder.path()));
  XDestroyWindow(x.get(), window);
  x.delivered();
  const std::string closed = "capture: DisplayRecorder: The window being recorded was closed.";
  EXPECT_EQ(poll_until_failure(**recorder, kr::test::kEventWaitLimit), closed);
  auto ended = end_display_session(**recorder);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().display(), closed);
  // What was recorded before stays a finished video.
  EXPECT_NE(read_whole_file(folder / "channel-1-display-0.m3u8").find("#EXT-X-ENDLIST"), std::string::npos);
  const std::string log = read_whole_file(folder / kRecorderLogName);
  EXPECT_NE(log.find("error    [DisplayRecorder] " + closed), std::string::npos) << log;
}

}  // namespace
}  // namespace kr::recording

// The controller's headers come before Xlib's macros (False, True, None),
// and the X test display brings in Xlib before GoogleTest.
#include "recording/recording_controller.hpp"
#include "platform/testing/x11_test_display.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "media/writer.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"
#include "recording/recording_test_support.hpp"
#include "recording/testing/busy_computer.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_whole_file;
using test::BusyComputer;
using test::ScopedEnv;

// A square of 240 pixels that moves across a window over the whole screen,
// in a new colour at every step, as often as it can; keeps the process time
// of every step the server has drawn.
class MovingPicture {
 public:
  MovingPicture(const std::string& display, int width, int height) : x_(display) {
    EXPECT_TRUE(x_.ok());
    window_ = x_.create_window({.x = 0, .y = 0, .width = unsigned(width), .height = unsigned(height),
                                .rgb = 0x202020, .override_redirect = true});
    thread_ = std::thread([this, width, height] {
      constexpr int kSide = 240;
      int x = 0, y = 0;
      for (std::uint32_t n = 1; !stop_; ++n) {
        x_.fill(window_, x, y, kSide, kSide, 0x202020);
        x = int(n * 23) % (width - kSide);
        y = int(n * 11) % (height - kSide);
        // Colours far apart, so that no two steps encode alike.
        const unsigned long rgb = ((n * 67) % 256) << 16 | ((n * 131) % 256) << 8 | ((n * 29) % 256);
        x_.fill(window_, x, y, kSide, kSide, rgb);
        {
          std::lock_guard lock(mutex_);
          paints_.push_back(process_time_ms());
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  ~MovingPicture() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<double> paints() {
    std::lock_guard lock(mutex_);
    return paints_;
  }

 private:
  kr::test::X11TestDisplay x_;
  ::Window window_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<double> paints_;
  std::thread thread_;
};

struct VideoFrame {
  double ms = 0;
  std::string hash;
};

// Every frame of a video with its time and a hash of its pixels.
std::vector<VideoFrame> video_frames(const fs::path& playlist) {
  platform::Command command("/usr/bin/ffmpeg");
  // Each frame at its own time, in the video's own time base (ffmpeg would
  // otherwise count in frames of the rate it guesses).
  command.args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", playlist.string(), "-fps_mode",
                  "passthrough", "-enc_time_base", "-1", "-f", "framemd5", "-"};
  auto out = platform::run_to_completion(std::move(command), {.time_limit = std::chrono::seconds(300)});
  EXPECT_TRUE(out && out->status.success()) << (out ? out->stderr_bytes : out.error().message());
  std::vector<VideoFrame> frames;
  if (!out) return frames;
  const std::string& text = out->stdout_bytes;
  double time_base = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("#tb 0: ")) {
      const auto slash = line.find('/');
      time_base = std::stod(line.substr(7, slash - 7)) / std::stod(line.substr(slash + 1));
    }
    if (line.empty() || line[0] == '#') continue;
    // stream, dts, pts, duration, size, hash
    std::vector<std::string> fields;
    for (std::size_t f = 0; f <= line.size();) {
      std::size_t comma = line.find(',', f);
      if (comma == std::string::npos) comma = line.size();
      std::string field = line.substr(f, comma - f);
      field.erase(0, field.find_first_not_of(' '));
      fields.push_back(field);
      f = comma + 1;
    }
    if (fields.size() >= 6) frames.push_back({std::stod(fields[2]) * time_base * 1000, fields[5]});
  }
  return frames;
}

// The longest stretch of the video that shows one picture while the screen
// changed under it: from a frame to the next frame that differs, counting
// only the stretches within which a repaint was drawn (a screen that did not
// change is no freeze). The first `settle_ms` of a repaint are its drawing.
double longest_freeze_ms(const std::vector<VideoFrame>& frames, double origin_ms, const std::vector<double>& paints,
                         double end_ms) {
  double longest = 0;
  auto changed_within = [&](double from, double to) {
    const double settle_ms = 34;
    return std::any_of(paints.begin(), paints.end(), [&](double p) {
      const double at = p - origin_ms;
      return at > from + settle_ms && at < to - settle_ms;
    });
  };
  std::size_t start = 0;
  for (std::size_t i = 1; i <= frames.size(); ++i) {
    if (i < frames.size() && frames[i].hash == frames[start].hash) continue;
    const double to = i < frames.size() ? frames[i].ms : end_ms;
    if (changed_within(frames[start].ms, to)) longest = std::max(longest, to - frames[start].ms);
    start = i;
  }
  return longest;
}

// The longest run of one picture, whatever the screen did.
double longest_run_ms(const std::vector<VideoFrame>& frames, double end_ms) {
  double longest = 0;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= frames.size(); ++i) {
    if (i < frames.size() && frames[i].hash == frames[start].hash) continue;
    longest = std::max(longest, (i < frames.size() ? frames[i].ms : end_ms) - frames[start].ms);
    start = i;
  }
  return longest;
}

std::size_t distinct_frames(const std::vector<VideoFrame>& frames) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (i == 0 || frames[i].hash != frames[i - 1].hash) ++count;
  return count;
}

double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(RecordingUnderLoadLive, AFullDisplayTakeKeepsItsLengthAndPictureOnABusyComputer) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder scratch("busy");
  // The first X server's screen 2 is 1920 by 1080.
  const std::string display = services.display + ".2";
  auto displays = platform::x11_display_service(display);
  auto windows = platform::x11_window_service(display);
  RecorderServices system = RecorderServices::system();
  const RecorderServices recorder_services{DisplayCaptureServices{*displays, *windows, display}, system.audio,
                                           system.input, system.cursor};
  const auto monitors = displays->list_displays();
  ASSERT_FALSE(monitors.empty());
  ASSERT_EQ(monitors[0].pixels.width, 1920);

  MovingPicture picture(display, 1920, 1080);
  RecordingConfig config;
  config.source = CaptureSource::Display{monitors[0].id};
  config.output_dir = scratch / "rec";
  config.version = "kestrova-test";
  config.fps = 60;
  config.record_input = false;

  const double cpu_self = cpu_seconds(RUSAGE_SELF);
  const double cpu_children = cpu_seconds(RUSAGE_CHILDREN);
  std::optional<BusyComputer> busy(std::in_place);
  auto started = start_recording(config, nullptr, recorder_services);
  ASSERT_TRUE(started) << started.error().display();
  auto controller = std::move(*started);
  const double origin = controller->running_session()->media_start_ms;
  const auto take_end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < take_end) std::this_thread::sleep_for(50ms);
  const std::uint64_t dropped_live = controller->display().frames_dropped();
  const std::optional<double> last_drop = controller->display().last_drop_ms();
  auto completed = complete_recording(std::move(controller));
  const double recorder_cpu = cpu_seconds(RUSAGE_SELF) - cpu_self + cpu_seconds(RUSAGE_CHILDREN) - cpu_children;
  busy.reset();
  picture.stop();
  ASSERT_TRUE(completed) << completed.error().display();
  ASSERT_EQ(completed->sessions.size(), 1u);

  const double session_ms = completed->sessions[0].durationMs;
  const std::vector<VideoFrame> frames = video_frames(config.output_dir / "channel-1-display-0.m3u8");
  ASSERT_GT(frames.size(), 10u);
  const double video_ms = frames.back().ms + 1000.0 / 60;
  const double freeze = longest_freeze_ms(frames, origin, picture.paints(), video_ms);
  const std::string log = read_whole_file(config.output_dir / kRecorderLogName);
  const std::string metadata = read_whole_file(config.output_dir / "metadata.json");
  std::cout << "busy take: session " << session_ms << " ms, video " << video_ms << " ms, " << frames.size()
            << " frames kept, " << dropped_live << " dropped, longest freeze " << freeze << " ms, recorder CPU "
            << recorder_cpu << " s\n";

  std::vector<std::pair<double, double>> gaps;
  for (std::size_t i = 1; i < frames.size(); ++i) gaps.push_back({frames[i].ms - frames[i - 1].ms, frames[i - 1].ms});
  std::sort(gaps.rbegin(), gaps.rend());
  std::cout << "  longest gaps between frames (ms, at):";
  for (std::size_t i = 0; i < std::min<std::size_t>(5, gaps.size()); ++i)
    std::cout << " " << gaps[i].first << "@" << gaps[i].second;
  std::cout << "\n";
  std::cout << "  " << distinct_frames(frames) << " distinct, longest run of one picture "
            << longest_run_ms(frames, video_ms) << " ms\n";
  if (const auto grabbed = log.find("Grabbed "); grabbed != std::string::npos)
    std::cout << "  " << log.substr(grabbed, log.find('\n', grabbed) - grabbed) << "\n";
  // The picture covers the session: frames are dropped, never the clock.
  EXPECT_GE(video_ms, 0.97 * session_ms);
  // With two busy processes per processor the encoder keeps about a frame in
  // five at 1080p, spread over the take: no stretch where the screen moved
  // shows one picture for longer than a quarter of a second, the encoder's
  // start-up included.
  EXPECT_LE(freeze, 250);
  // Frames skipped are said: counted while recording, in the log and in
  // the metadata.
  if (dropped_live > 0) {
    EXPECT_TRUE(last_drop);
    EXPECT_NE(log.find("video finished. frames=" + std::to_string(frames.size()) + " dropped="), std::string::npos)
        << log;
    EXPECT_NE(metadata.find("\"krDroppedFrames\""), std::string::npos) << metadata;
  }
}

// The lines ffmpeg writes when frames share a time or come out of order.
constexpr const char* kTimeWarnings[] = {"non-strictly-monotonic", "Non-monotonous DTS", "Packet duration"};

// What the playlist says its segments last, in milliseconds.
double stated_length_ms(const fs::path& playlist) {
  const std::string text = read_whole_file(playlist);
  double seconds = 0;
  for (std::size_t at = text.find("#EXTINF:"); at != std::string::npos; at = text.find("#EXTINF:", at + 1))
    seconds += std::stod(text.substr(at + 8));
  return seconds * 1000;
}

// A minute of the whole 1920×1080 screen while every processor is busy:
// grabs come late and early, and frames are dropped, yet every frame keeps
// a time of its own and the playlist states the length its video has.
TEST(RecordingUnderLoadLive, AMinuteOnABusyComputerKeepsDistinctFrameTimesAndPlaylistLengths) {
  KR_TEST_SERVICES_OR_FAIL(services);
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder scratch("minute");
  const std::string display = services.display + ".2";
  auto displays = platform::x11_display_service(display);
  auto windows = platform::x11_window_service(display);
  RecorderServices system = RecorderServices::system();
  const RecorderServices recorder_services{DisplayCaptureServices{*displays, *windows, display}, system.audio,
                                           system.input, system.cursor};
  const auto monitors = displays->list_displays();
  ASSERT_FALSE(monitors.empty());

  MovingPicture picture(display, 1920, 1080);
  RecordingConfig config;
  config.source = CaptureSource::Display{monitors[0].id};
  config.output_dir = scratch / "rec";
  config.version = "kestrova-test";
  config.fps = 60;
  std::optional<BusyComputer> busy(std::in_place);
  auto started = start_recording(config, nullptr, recorder_services);
  ASSERT_TRUE(started) << started.error().display();
  auto controller = std::move(*started);
  // Two sessions: half a minute, a pause, half a minute.
  for (int session = 0; session < 2; ++session) {
    if (session == 1) {
      ASSERT_TRUE(start_session(*controller));
    }
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    if (session == 0) {
      ASSERT_TRUE(pause_session(*controller));
    }
  }
  auto completed = complete_recording(std::move(controller));
  busy.reset();
  picture.stop();
  ASSERT_TRUE(completed) << completed.error().display();
  ASSERT_EQ(completed->sessions.size(), 2u);

  const std::string log = read_whole_file(config.output_dir / kRecorderLogName);
  for (const char* warning : kTimeWarnings) EXPECT_EQ(log.find(warning), std::string::npos) << warning << "\n" << log;
  for (std::size_t session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    const fs::path playlist = config.output_dir / ("channel-1-display-" + std::to_string(session) + ".m3u8");
    const std::vector<VideoFrame> frames = video_frames(playlist);
    ASSERT_GT(frames.size(), 100u);
    EXPECT_EQ(frames.front().ms, 0);
    for (std::size_t i = 1; i < frames.size(); ++i) ASSERT_LT(frames[i - 1].ms, frames[i].ms) << "frame " << i;
    // The video ends with the session: its last frame was grabbed before
    // the session ended, and the playlist says how long the video is: to
    // the end of its last frame, which lasts a frame of the frame rate at
    // most.
    const double session_ms = completed->sessions[session].durationMs;
    EXPECT_LE(frames.back().ms, session_ms);
    EXPECT_GE(frames.back().ms, session_ms - 250);
    EXPECT_GE(stated_length_ms(playlist), frames.back().ms) << read_whole_file(playlist);
    EXPECT_LE(stated_length_ms(playlist), frames.back().ms + 1000.0 / 60 + 1) << read_whole_file(playlist);
    std::cout << "session " << session << ": " << frames.size() << " frames over " << session_ms
              << " ms, the last at " << frames.back().ms << " ms, the playlist states " << stated_length_ms(playlist)
              << " ms\n";
  }
}

// For the record, not for CI (KR_COMPARE_PLAIN_FFMPEG=1; the script
// scripts/compare-busy-recording runs it after the take above): plain
// ffmpeg grabbing the same screen with x11grab and encoding it with the
// recorder's own output settings, stopped with "q" after 20 s, on the same
// busy computer.
TEST(RecordingUnderLoadLive, PlainFfmpegOnTheSameBusyComputerForComparison) {
  KR_TEST_SERVICES_OR_FAIL(services);
  if (std::getenv("KR_COMPARE_PLAIN_FFMPEG") == nullptr) GTEST_SKIP() << "set KR_COMPARE_PLAIN_FFMPEG=1 to run";
  kr::test::TempFolder scratch("plain");
  const std::string display = services.display + ".2";
  MovingPicture picture(display, 1920, 1080);
  DisplayCaptureSettings settings;
  settings.region = {0, 0, 1920, 1080, 0, 0};
  settings.width_px = 1920;
  settings.height_px = 1080;
  settings.fps = 60;
  platform::Command command("/usr/bin/ffmpeg");
  command.args = {"-hide_banner", "-loglevel", "warning", "-y", "-f", "x11grab", "-draw_mouse", "0", "-framerate",
                  "60", "-probesize", "32", "-video_size", "1920x1080", "-i", display + "+0,0"};
  // x11grab gives the screen's RGB, which the recorder's grabber converts
  // itself: here ffmpeg converts it.
  command.args.insert(command.args.end(), {"-vf", std::string(media::kBt709Conversion)});
  for (std::string& a : display_output_args(settings, "libx264", 0)) command.args.push_back(std::move(a));
  command.working_dir = scratch.path();
  command.stdin_mode = platform::Stdio::Pipe;
  command.stdout_mode = platform::Stdio::Null;
  command.stderr_mode = platform::Stdio::Null;
  const double cpu_children = cpu_seconds(RUSAGE_CHILDREN);
  std::optional<BusyComputer> busy(std::in_place);
  auto process = platform::Process::spawn(command);
  ASSERT_TRUE(process) << process.error().message();
  std::this_thread::sleep_for(20s);
  const auto asked = std::chrono::steady_clock::now();
  (void)process->write_stdin(std::string_view("q\n"));
  auto status = process->wait();
  const double finish_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  const double cpu = cpu_seconds(RUSAGE_CHILDREN) - cpu_children;
  busy.reset();
  picture.stop();
  ASSERT_TRUE(status && status->success());
  const std::vector<VideoFrame> frames = video_frames(scratch / "channel-1-display-0.m3u8");
  ASSERT_FALSE(frames.empty());
  const double video_ms = frames.back().ms - frames.front().ms + 1000.0 / 60;
  // The picture moves all the time: the longest run of one picture is the
  // longest freeze.
  std::cout << "plain ffmpeg: video " << video_ms << " ms, " << frames.size() << " frames kept, "
            << distinct_frames(frames) << " distinct, longest run of one picture "
            << longest_run_ms(frames, frames.back().ms + 1000.0 / 60) << " ms, CPU " << cpu << " s, " << finish_s
            << " s to finish after q\n";
}

}  // namespace
}  // namespace kr::recording

// Picture and sound of a real recording in step: a window on the test X
// server flashes at the instant a tone starts in the test microphone; in the
// package as the session opens it, and in an exported MP4, the frame where
// the picture changes and the first loud sample lie within one frame of each
// other.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "export/export_worker.hpp"
#include "core/testing/scoped_env.hpp"
#include "media/audio.hpp"
#include "platform/displays.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"
#include "platform/windows.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_controller.hpp"
#include "recording/testing/busy_computer.hpp"
#include "recording/testing/pipe_microphone.hpp"
#include "render/gpu.hpp"
#include "session/edit_session.hpp"
#include "session/media_source.hpp"
#include "session/package_create.hpp"
#include "session/package_test_support.hpp"
// Xlib's macros break the headers above: X comes last.
#include "platform/testing/x11_test_display.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The recorded area: the window and some of the black screen around it.
constexpr int kAreaX = 100, kAreaY = 60, kAreaW = 480, kAreaH = 270;
constexpr int kWindowX = 160, kWindowY = 100, kWindowW = 320, kWindowH = 180;

double mean_brightness(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t x0, std::uint32_t y0,
                       std::uint32_t w, std::uint32_t h) {
  double sum = 0;
  for (std::uint32_t y = y0; y < y0 + h; ++y)
    for (std::uint32_t x = x0; x < x0 + w; ++x) {
      const std::uint8_t* p = rgba + (std::size_t{y} * width + x) * 4;
      sum += (p[0] + p[1] + p[2]) / 3.0;
    }
  return sum / (double(w) * h);
}

// A GPU of the test's own: the test library's one takes DISPLAY away, which
// a second recording in the same process still needs.
const render::Gpu& own_gpu() {
  static const render::Gpu gpu = [] {
    auto opened = render::gpu_init();
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().text());
    if (!opened) std::abort();
    return *opened;
  }();
  return gpu;
}

// The times at which `brightness` (one value per frame, frame k at
// `start_ms` + k frames) crosses the halfway mark between its darkest and
// brightest frame, either way.
std::vector<double> crossings(const std::vector<double>& brightness, double start_ms, double fps) {
  std::vector<double> times;
  if (brightness.empty()) return times;
  const auto [low, high] = std::minmax_element(brightness.begin(), brightness.end());
  const double halfway = (*low + *high) / 2;
  for (std::size_t k = 1; k < brightness.size(); ++k)
    if ((brightness[k - 1] > halfway) != (brightness[k] > halfway)) times.push_back(start_ms + k * 1000.0 / fps);
  return times;
}

// The brightness of the middle third of the window in every frame of the
// opened package, frame by frame in source time.
std::vector<double> package_brightness(session::EditSession& session, double fps) {
  const render::Gpu& gpu = own_gpu();
  session.screen.fps = fps;
  std::vector<double> brightness;
  for (int k = 0; k * 1000.0 / fps < session.sources.duration_ms; ++k) {
    auto shown = session::source_frame_at(session.screen, gpu, k * 1000.0 / fps);
    if (!shown || !session.screen.held) break;
    const media::Frame& frame = *session.screen.held;
    const double sx = double(frame.width) / kAreaW;
    const double sy = double(frame.height) / kAreaH;
    const auto x0 = std::uint32_t((kWindowX - kAreaX + kWindowW / 3) * sx);
    const auto y0 = std::uint32_t((kWindowY - kAreaY + kWindowH / 3) * sy);
    brightness.push_back(mean_brightness(frame.data.get(), frame.width, x0, y0, std::uint32_t(kWindowW / 3 * sx),
                                         std::uint32_t(kWindowH / 3 * sy)));
  }
  return brightness;
}

// The stream start of `file`'s stream `selector` ("v:0", "a:0") in ms.
double stream_start_ms(const fs::path& file, const std::string& selector) {
  platform::Command command("/usr/bin/ffprobe");
  command.args_from({"-v", "error", "-select_streams"});
  command.arg(selector);
  command.args_from({"-show_entries", "stream=start_time", "-of", "csv=p=0"});
  command.arg(file.string());
  auto out = platform::run_to_completion(command, {.time_limit = 60s});
  EXPECT_TRUE(out && out->status.success());
  return out ? std::atof(out->stdout_bytes.c_str()) * 1000.0 : 0;
}

// The mean brightness of every frame of a video file, each scaled to 16 by 9
// grey pixels.
std::vector<double> video_brightness(const fs::path& file) {
  platform::Command command("/usr/bin/ffmpeg");
  command.args_from({"-hide_banner", "-loglevel", "error", "-nostdin", "-i"});
  command.arg(file.string());
  command.args_from({"-an", "-vf", "scale=16:9,format=gray", "-f", "rawvideo", "-"});
  auto out = platform::run_to_completion(command, {.time_limit = 120s});
  EXPECT_TRUE(out && out->status.success());
  std::vector<double> means;
  if (!out) return means;
  for (std::size_t at = 0; at + 144 <= out->stdout_bytes.size(); at += 144) {
    double sum = 0;
    for (std::size_t i = 0; i < 144; ++i) sum += static_cast<std::uint8_t>(out->stdout_bytes[at + i]);
    means.push_back(sum / 144);
  }
  return means;
}

// The onsets of the tones in the sound of `file`: the first loud sample
// after at least 100 ms of quiet, in ms from `start_ms`.
std::vector<double> tone_onsets(const fs::path& file, double start_ms) {
  auto audio = media::decode_audio(file, 48000, 1, std::nullopt, media::InputOrigin::OwnRecording);
  EXPECT_TRUE(audio) << (audio ? "" : audio.error().display());
  std::vector<double> onsets;
  if (!audio) return onsets;
  const std::vector<float>& samples = *audio->samples;
  std::size_t quiet = 48000;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < recording::test::PipeMicrophone::kToneLevel / 2) {
      ++quiet;
      continue;
    }
    if (quiet >= 4800) onsets.push_back(start_ms + double(i) / 48.0);
    quiet = 0;
  }
  return onsets;
}

// Picture minus sound of each flash and its tone, and the median of them.
struct Offsets {
  std::vector<double> each;
  double median = 0;
};

Offsets offsets_of(const std::vector<double>& flashes, const std::vector<double>& tones) {
  Offsets offsets;
  EXPECT_EQ(flashes.size(), tones.size());
  for (std::size_t i = 0; i < std::min(flashes.size(), tones.size()); ++i) offsets.each.push_back(flashes[i] - tones[i]);
  std::vector<double> sorted = offsets.each;
  std::sort(sorted.begin(), sorted.end());
  if (!sorted.empty()) offsets.median = sorted[sorted.size() / 2];
  return offsets;
}

std::string text_of(const Offsets& offsets) {
  std::string text;
  for (double offset : offsets.each) {
    char number[32];
    std::snprintf(number, sizeof number, "%s%.1f", text.empty() ? "" : ", ", offset);
    text += number;
  }
  return text;
}

// The frame rate, and whether every processor is kept busy meanwhile (two
// spinning processes per processor): then five flashes, each of which must
// hold within two frames.
struct SyncCase {
  std::uint32_t fps = 30;
  bool busy = false;
};

class RecordedSyncLive : public ::testing::TestWithParam<SyncCase> {};

TEST_P(RecordedSyncLive, AFlashAndAToneLandWithinOneFrame) {
  KR_TEST_SERVICES_OR_FAIL(services);
  const std::uint32_t fps = GetParam().fps;
  const bool busy = GetParam().busy;
  const double frame_ms = 1000.0 / fps;
  const int flashes = busy ? 5 : 3;
  const double tolerance_ms = busy ? 2 * frame_ms : frame_ms;
  kr::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  session::testing::SessionFolder folder;

  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window window = x.create_window({.x = kWindowX, .y = kWindowY, .width = kWindowW, .height = kWindowH,
                                           .rgb = 0x000000, .override_redirect = true});
  recording::test::PipeMicrophone microphone(services.pulse_pipe);
  ASSERT_TRUE(microphone.ok());

  // The display services of the test's X server, named.
  auto displays = platform::x11_display_service(services.display);
  auto windows = platform::x11_window_service(services.display);
  recording::RecorderServices system = recording::RecorderServices::system();
  const recording::RecorderServices recorder_services{
      recording::DisplayCaptureServices{*displays, *windows, services.display}, system.audio, system.input,
      system.cursor};
  const auto monitors = displays->list_displays();
  ASSERT_FALSE(monitors.empty());
  recording::RecordingConfig config;
  config.output_dir = folder / "recordings" / ("Area " + std::to_string(fps));
  config.version = "kestrova-test";
  config.fps = fps;
  config.microphone = "kr_pipe";
  config.source = recording::CaptureSource::Area{monitors.front().id, {kAreaX, kAreaY, kAreaW, kAreaH}};
  std::optional<recording::test::BusyComputer> load;
  if (busy) load.emplace();
  auto started = recording::start_recording(config, nullptr, recorder_services);
  ASSERT_TRUE(started) << started.error().display();
  auto controller = std::move(*started);

  // Three flashes (white, black, white), each with a tone, 400 ms apart from
  // 0.6 s into the recording, each midway between two grabs: a grab is a
  // sample of the screen, and a flash shows from the first grab after it, up
  // to a frame later; midway, the half frame on either side is left for the
  // machine's jitter, while any real offset still shows. A grabber starved
  // of the processor for a frame delays one flash by a frame: the median of
  // the three is what the recording's timing gives. Each tone starts once
  // the X server has drawn its flash.
  const double origin = controller->running_session()->media_start_ms;
  for (int i = 0; i < flashes; ++i) {
    const double flash_ms = origin + (std::floor((600 + 400 * i) / frame_ms) + 0.5) * frame_ms;
    std::this_thread::sleep_until(recording::process_start_instant() +
                                  std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double, std::milli>(flash_ms)));
    x.fill(window, 0, 0, kWindowW, kWindowH, i % 2 == 1 ? 0x000000 : 0xffffff);
    microphone.tone(Clock::now(), 150ms);
  }
  std::this_thread::sleep_for(600ms);
  auto metadata = recording::complete_recording(std::move(controller));
  load.reset();
  ASSERT_TRUE(metadata) << metadata.error().display();
  // How late the screen's first grab came after the session's start: where
  // a reader that ignored it would misplace the picture.
  const double grab_delay = metadata->recorders[0].sessions.at(0).processTimeStartMs -
                            metadata->sessions.at(0).processTimeStartMs;

  auto package = session::create_package(config.output_dir, {.title = "Sync", .projects_dir = folder / "projects"});
  ASSERT_TRUE(package) << package.error().chain();
  auto opened = session::open_package(package->path, own_gpu());
  ASSERT_TRUE(opened) << opened.error().chain();
  ASSERT_EQ(opened->sources.microphone_pieces.size(), 1u);
  const auto& piece = opened->sources.microphone_pieces.front();
  const Offsets in_package =
      offsets_of(crossings(package_brightness(*opened, fps), 0, fps), tone_onsets(piece.file, piece.start_ms));

  ProjectVideoJob job;
  job.output = folder / "Sync.mp4";
  job.fps = fps;
  job.height = 360;
  job.package = package->path;
  auto video = render_project_video(job, {.details_wait = 0ms}, {});
  ASSERT_TRUE(video) << video.error();
  const std::vector<double> exported_flashes =
      crossings(video_brightness(job.output), stream_start_ms(job.output, "v:0"), fps);
  const Offsets in_export = offsets_of(exported_flashes, tone_onsets(job.output, stream_start_ms(job.output, "a:0")));

  std::printf("%u fps%s: first grab %.1f ms after the session's start; picture minus sound %.1f ms in the package "
              "(%s), %.1f ms in the export (%s)\n",
              fps, busy ? " on a busy computer" : "", grab_delay, in_package.median, text_of(in_package).c_str(), in_export.median,
              text_of(in_export).c_str());
  ASSERT_EQ(in_package.each.size(), std::size_t(flashes)) << "the package is " << opened->sources.duration_ms
                                                           << " ms long";
  ASSERT_EQ(in_export.each.size(), std::size_t(flashes));
  EXPECT_LE(std::abs(in_package.median), tolerance_ms);
  EXPECT_LE(std::abs(in_export.median), tolerance_ms);
  // On a busy computer every flash holds within two frames of its tone, not
  // only the median: a grab starved or dropped puts a single flash late.
  if (busy) {
    for (double offset : in_package.each) EXPECT_LE(std::abs(offset), tolerance_ms) << text_of(in_package);
    for (double offset : in_export.each) EXPECT_LE(std::abs(offset), tolerance_ms) << text_of(in_export);
  }

  // A frame of the export after the first flash, for a look.
  const fs::path shots = fs::current_path() / "screenshots";
  fs::create_directories(shots);
  platform::Command frame("/usr/bin/ffmpeg");
  frame.args_from({"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-ss"});
  frame.arg(std::to_string((exported_flashes.front() + 100) / 1000.0));
  frame.args_from({"-i", job.output.string(), "-frames:v", "1"});
  frame.arg((shots / ("recorded_sync_" + std::to_string(fps) + (busy ? "_busy" : "") + ".png")).string());
  (void)platform::run_to_completion(frame, {.time_limit = 60s});
}

INSTANTIATE_TEST_SUITE_P(Rates, RecordedSyncLive,
                         ::testing::Values(SyncCase{30, false}, SyncCase{60, false}, SyncCase{60, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.fps) + "fps" + (info.param.busy ? "Busy" : "");
                         });

}  // namespace
}  // namespace kr::export_

// A real recording made by the recording controller on the test X server and
// sound server, with a pause, becomes a package that opens and draws.
#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/recording_folder.hpp"
#include "platform/testing/services.hpp"
#include "render/compositor.hpp"
#include "render/testing/test_gpu.hpp"
#include "recording/recording_controller.hpp"
#include "recording/recording_test_support.hpp"
#include "session/edit_session.hpp"
#include "session/frame_scene.hpp"
#include "session/package_create.hpp"
#include "session/package_test_support.hpp"
// Xlib's macros (None, True) break the headers above: X comes last.
#include "platform/testing/x11_test_display.hpp"

namespace kr::studio {
namespace {

using namespace std::chrono_literals;

TEST(RecordedPackageLive, ARecordingWithAPauseBecomesAPackageThatOpens) {
  KR_TEST_SERVICES_OR_FAIL(services);
  recording::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  recording::test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  session::testing::SessionFolder folder;

  // Something to see: a red window with a green quarter on the black screen.
  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window window =
      x.create_window({.x = 200, .y = 100, .width = 640, .height = 360, .rgb = 0xff0000, .override_redirect = true});
  x.fill(window, 0, 0, 320, 180, 0x00ff00);

  recording::RecordingConfig config;
  config.output_dir = folder / "recordings" / "Display 2026-12-27 04.40.00";
  config.version = "kestrova-test";
  config.fps = 30;
  config.microphone = "kr_sine";
  config.record_input = true;
  const auto displays = platform::system_displays().list_displays();
  ASSERT_FALSE(displays.empty());
  config.source = recording::CaptureSource::Display{displays.front().id};
  auto started = recording::start_recording(config);
  ASSERT_TRUE(started) << started.error().display();
  auto controller = std::move(*started);
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(recording::end_session(*controller));
  recording::add_recording_marker(*controller);
  ASSERT_TRUE(recording::start_session(*controller));
  std::this_thread::sleep_for(1000ms);
  const auto markers = recording::recording_markers(*controller);
  auto metadata = recording::complete_recording(std::move(controller));
  ASSERT_TRUE(metadata) << metadata.error().display();
  ASSERT_EQ(metadata->sessions.size(), 2u);

  auto package = session::create_package(config.output_dir, {.title = "Display 2026-12-27 04.40.00",
                                                    .projects_dir = folder / "projects",
                                                    .markers = markers,
                                                    .auto_zoom = true});
  ASSERT_TRUE(package) << package.error().chain();
  auto opened = session::open_package(package->path, render::testing::test_gpu());
  ASSERT_TRUE(opened) << opened.error().chain();

  constexpr std::uint32_t kW = 640;
  constexpr std::uint32_t kH = 360;
  auto compositor = render::compositor_new(render::testing::test_gpu());
  ASSERT_TRUE(compositor) << compositor.error().text();
  // The recorded red window shows somewhere in a frame of each session. A
  // capture started late on a busy machine leaves the first part of a
  // session without a picture, however long, so each session is looked at
  // every 100 ms along its length.
  const auto png_folder = std::filesystem::temp_directory_path() / "kr_recorded_package";
  std::filesystem::create_directories(png_folder);
  auto red_share = [&](double time_ms) -> double {
    if (!session::render_session_frame(*opened, *compositor, time_ms, kW, kH)) return 0;
    auto pixels = render::read_back_frame(*compositor);
    if (!pixels) return 0;
    const auto png = png_folder / ("frame-" + std::to_string(static_cast<int>(time_ms)) + ".png");
    EXPECT_TRUE(kr::test::write_rgba_png(png, *pixels, kW, kH));
    std::size_t red = 0;
    for (std::size_t i = 0; i + 3 < pixels->size(); i += 4)
      if ((*pixels)[i] > 180 && (*pixels)[i + 1] < 80 && (*pixels)[i + 2] < 80) ++red;
    return static_cast<double>(red) / (double{kW} * kH);
  };
  const auto most_red = [&](double from_ms, double to_ms) {
    double most = 0;
    for (double at = from_ms + 50; at < to_ms && most <= 0.02; at += 100) most = std::max(most, red_share(at));
    return most;
  };
  const double first_ms = metadata->sessions[0].durationMs;
  const double both_ms = first_ms + metadata->sessions[1].durationMs;
  EXPECT_GT(most_red(0, first_ms), 0.02) << "first session, see " << png_folder;
  EXPECT_GT(most_red(first_ms, both_ms), 0.02) << "second session, see " << png_folder;
}

}  // namespace
}  // namespace kr::studio

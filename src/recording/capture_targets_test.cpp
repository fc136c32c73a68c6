#include "recording/capture_targets.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/fake/audio_devices.hpp"
#include "platform/fake/cameras.hpp"
#include "platform/fake/displays.hpp"
#include "platform/fake/windows.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/sleeper.hpp"
#include "platform/testing/x11_test_display.hpp"

namespace kr::recording {
namespace {

// A display whose rectangle in points is `bounds`.
platform::Display display(std::uint32_t id, Rect bounds, double scale = 1.0, bool primary = false) {
  const Rect pixels{bounds.x * scale, bounds.y * scale, bounds.width * scale, bounds.height * scale};
  return platform::Display{id, "DP-" + std::to_string(id), pixels, scale, 60.0, primary};
}

WindowInfo window(std::uint32_t id, Rect bounds) {
  WindowInfo w;
  w.title = "Window " + std::to_string(id);
  w.bounds = bounds;
  w.id = id;
  return w;
}

platform::TopLevelWindow top_level(std::string title, platform::WindowHandle handle, platform::Rect bounds,
                                   std::uint32_t pid, bool minimized = false) {
  platform::TopLevelWindow w;
  w.title = std::move(title);
  w.handle = handle;
  w.bounds = bounds;
  w.pid = pid;
  w.minimized = minimized;
  return w;
}

platform::Display monitor(std::uint32_t number, platform::Rect pixels, double scale, bool primary,
                          double refresh = 60.0) {
  return platform::Display{number, "DP-" + std::to_string(number), pixels, scale, refresh, primary};
}

TEST(PlanDisplay, SizesAWholeDisplay) {
  struct Case {
    const char* what;
    platform::Display monitor;
    DisplayPlan plan;
  };
  const Case cases[] = {
      {"scale 1.5", monitor(1, {0, 0, 2560, 1440}, 1.5, true),
       DisplayPlan{1, std::nullopt, Rect{0, 0, 2560 / 1.5, 960}, 1.5, 2560, 1440, (2560 / 1.5) / 2560, 60}},
      {"wider than 4096", monitor(2, {0, 0, 5120, 2880}, 1.0, true),
       DisplayPlan{2, std::nullopt, Rect{0, 0, 5120, 2880}, 1.0, 4096, 2304, 1.25, 60}},
      {"scale below 1 records points as pixels", monitor(3, {0, 0, 1920, 1080}, 0.75, true, 144),
       DisplayPlan{3, std::nullopt, Rect{0, 0, 2560, 1440}, 1.0, 2560, 1440, 1.0, 144}},
      {"odd sizes become even", monitor(4, {0, 0, 1001, 601}, 1.0, true),
       DisplayPlan{4, std::nullopt, Rect{0, 0, 1001, 601}, 1.0, 1000, 600, 1.001, 60}},
  };
  for (const Case& c : cases) {
    const CaptureSources sources{{c.monitor}, {}, {}, {}};
    auto plan = plan_display(CaptureSource::Display{c.monitor.id}, sources);
    ASSERT_TRUE(plan.has_value()) << c.what << ": " << plan.error().display();
    EXPECT_EQ(*plan, c.plan) << c.what << ": " << debug_text(*plan);
  }
}

TEST(PlanDisplay, ClipsAreasAndWindowsToTheirDisplay) {
  const CaptureSources sources{
      {display(1, {0, 0, 2560 / 1.5, 960}, 1.5, true), display(2, {1706, 0, 1920, 1080})},
      {window(7, {1500, 100, 400, 300}), window(8, {1800, 500, 400, 200}), window(9, {-900, 2000, 100, 100})},
      {},
      {}};
  struct Case {
    const char* what;
    CaptureSource source;
    std::optional<Rect> crop;
    Rect bounds;
    std::uint32_t display_id, width_px, height_px;
  };
  const Case cases[] = {
      {"the area example", CaptureSource::Area{1, {100.4, 50.6, 640.2, 360.7}}, Rect{100, 50, 640, 361},
       Rect{100, 50, 640, 361}, 1, 960, 542},
      {"an area 0.3 points wide is 2 points wide", CaptureSource::Area{1, {10, 10, 0.3, 100}}, Rect{10, 10, 2, 100},
       Rect{10, 10, 2, 100}, 1, 2, 150},
      {"an area partly off its display", CaptureSource::Area{2, {1606, -50, 300, 200}}, Rect{0, 0, 200, 150},
       Rect{1706, 0, 200, 150}, 2, 200, 150},
      // Its centre (1700, 250) lies on display 1 although most of it lies on
      // display 2; it is clipped to display 1.
      {"a window belongs to the display of its centre", CaptureSource::Window{7}, Rect{1500, 100, 207, 300},
       Rect{1500, 100, 207, 300}, 1, 310, 450},
      {"a window on the second display", CaptureSource::Window{8}, Rect{94, 500, 400, 200},
       Rect{1800, 500, 400, 200}, 2, 400, 200},
  };
  for (const Case& c : cases) {
    auto plan = plan_display(c.source, sources);
    ASSERT_TRUE(plan.has_value()) << c.what << ": " << plan.error().display();
    EXPECT_EQ(plan->crop, c.crop) << c.what << ": " << debug_text(*plan);
    EXPECT_EQ(plan->bounds, c.bounds) << c.what;
    EXPECT_EQ(plan->display_id, c.display_id) << c.what;
    EXPECT_EQ(plan->width_px, c.width_px) << c.what;
    EXPECT_EQ(plan->height_px, c.height_px) << c.what;
    EXPECT_EQ(plan->recording_scale, c.bounds.width / c.width_px) << c.what;
  }
}

TEST(PlanDisplay, RefusesWhatCannotBePlanned) {
  const CaptureSources sources{{display(1, {0, 0, 1280, 720}, 1.0, false), display(2, {1280, 0, 800, 600}, 1.0, true)},
                               {window(5, {3000, 3000, 100, 100})},
                               {},
                               {}};
  struct Case {
    CaptureSource source;
    CaptureSources sources;
    std::string error;
  };
  const Case cases[] = {
      {CaptureSource::Display{3}, sources, "unknown display 3"},
      {CaptureSource::Area{9, {0, 0, 10, 10}}, sources, "unknown display 9"},
      {CaptureSource::Window{6}, sources, "unknown window 6"},
      // Touching the right edge from outside is not overlapping it.
      {CaptureSource::Area{1, {1280, 100, 50, 50}}, sources, "capture area is outside the display"},
      {CaptureSource::Area{1, {100, -50, 50, 50}}, sources, "capture area is outside the display"},
      // A window off every display goes to the primary one, and lies outside it.
      {CaptureSource::Window{5}, sources, "capture area is outside the display"},
      {CaptureSource::Window{5}, CaptureSources{{}, sources.windows, {}, {}}, "no display"},
      {CaptureSource::PortalWindow{}, sources,
       "the window is picked in the screen-sharing dialog (see window_stream_plan)"},
      {CaptureSource::Device{"usb-cam"}, sources, "a device recording is sized by the device, not planned"},
  };
  for (const Case& c : cases) {
    auto plan = plan_display(c.source, c.sources);
    ASSERT_FALSE(plan.has_value()) << c.error << ": planned " << debug_text(*plan);
    EXPECT_EQ(plan.error().kind(), RecordingError::Kind::InvalidConfig);
    EXPECT_EQ(plan.error().display(), "invalid configuration: " + c.error);
  }
}

TEST(PlanDisplay, AMinimisedWindowIsUnknownToTheRecorder) {
  platform::fake::FakeWindowService windows;
  windows.windows = {top_level("Notes", 0x1400007, {10, 10, 300, 200}, 77, true)};
  const CaptureSources sources{{display(1, {0, 0, 1280, 720}, 1.0, true)}, list_windows(true, windows), {}, {}};
  auto plan = plan_display(CaptureSource::Window{0x1400007}, sources);
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(plan.error().display(), "invalid configuration: unknown window 20971527");
  // The picker, which keeps minimised windows, still offers it.
  ASSERT_EQ(list_windows(false, windows).size(), 1u);
  EXPECT_FALSE(list_windows(false, windows)[0].on_screen);
}

TEST(PlanDisplay, DebugText) {
  const DisplayPlan whole{1, std::nullopt, Rect{0, 0, 1280, 720}, 1.5, 1920, 1080, 1280.0 / 1920, 60};
  EXPECT_EQ(debug_text(whole),
            "DisplayPlan { display_id: 1, crop: None, bounds: Rect { x: 0.0, y: 0.0, width: 1280.0, height: 720.0 }, "
            "scale: 1.5, width_px: 1920, height_px: 1080, recording_scale: 0.6666666666666666, refresh_rate: 60.0 }");
  DisplayPlan area = whole;
  area.crop = Rect{100, 50.5, 640, 361};
  EXPECT_NE(debug_text(area).find("crop: Some(Rect { x: 100.0, y: 50.5, width: 640.0, height: 361.0 }), bounds:"),
            std::string::npos)
      << debug_text(area);
}

TEST(CaptureTargets, WindowsWithoutTheProgramsOwn) {
  platform::fake::FakeWindowService service;
  service.own_pid = 10;
  auto top = [](std::string title, std::string app, std::uint32_t pid, platform::Rect bounds, double scale,
                bool minimized) {
    // The low 32 bits of the handle are the id.
    platform::TopLevelWindow w = top_level(std::move(title), 0x100000000ull + pid, bounds, pid, minimized);
    w.app_name = std::move(app);
    w.scale = scale;
    return w;
  };
  service.windows = {top("Recorder", "kestrova", 10, {0, 0, 100, 100}, 1, false),
                     top("notes.txt", "Notepad", 11, {150, 300, 600, 450}, 1.5, false),
                     top("ÉCOLE", "ÉDITEUR", 12, {0, 0, 50, 50}, 1, true)};
  const auto windows = list_windows(false, service);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0], (WindowInfo{"notes.txt", "Notepad", "notepad", Rect{100, 200, 400, 300}, 11, 11, true}));
  EXPECT_EQ(windows[1].app_id, "éditeur");
  EXPECT_FALSE(windows[1].on_screen);
  EXPECT_EQ(list_windows(true, service).size(), 1u);
}

TEST(CaptureTargets, MicrophonesAreTheSourcesThatAreNoMonitors) {
  platform::fake::FakeAudioDeviceService audio;
  audio.devices.sources = {{"speakers.monitor", "Monitor of Speakers", true, "speakers"},
                           {"usb_mic", "USB Microphone", false, ""},
                           {"kr_sine", "Sine source", false, ""}};
  audio.devices.default_source = "kr_sine";
  EXPECT_EQ(list_microphones(audio), (std::vector<MicrophoneInfo>{{"usb_mic", "USB Microphone", false},
                                                                  {"kr_sine", "Sine source", true}}));
  // A monitor as the default source makes no microphone the default.
  audio.devices.default_source = "speakers.monitor";
  for (const auto& m : list_microphones(audio)) EXPECT_FALSE(m.is_default) << m.id;
  audio.failure = Error{"Could not reach the sound server: Connection refused."};
  EXPECT_TRUE(list_microphones(audio).empty());
}

TEST(CaptureTargets, CamerasWithTheFirstAsDefault) {
  platform::fake::FakeCameraService cameras;
  EXPECT_TRUE(list_cameras(cameras).empty());
  cameras.devices = {{"/dev/v4l/by-id/usb-HD_Webcam-video-index0", "HD Webcam", "/dev/video0"},
                     {"/dev/video2", "Capture Card", "/dev/video2"}};
  EXPECT_EQ(list_cameras(cameras),
            (std::vector<CameraInfo>{{"/dev/v4l/by-id/usb-HD_Webcam-video-index0", "HD Webcam", true},
                                     {"/dev/video2", "Capture Card", false}}));
}

TEST(CaptureTargets, DiscoveryWithoutCamerasOrSoundStillListsTheRest) {
  platform::fake::FakeDisplayService displays;
  displays.displays = {monitor(1, {0, 0, 1280, 720}, 1.0, true)};
  platform::fake::FakeWindowService windows;
  windows.windows = {top_level("Editor", 0x400001, {10, 10, 200, 100}, 99)};
  platform::fake::FakeAudioDeviceService audio;
  audio.failure = Error{"Could not reach the sound server: Connection refused."};
  platform::fake::FakeCameraService cameras;
  const auto sources = discover_capture_sources({displays, windows, audio, cameras});
  EXPECT_EQ(sources.displays.size(), 1u);
  ASSERT_EQ(sources.windows.size(), 1u);
  EXPECT_EQ(sources.windows[0].id, 0x400001u);
  EXPECT_TRUE(sources.microphones.empty());
  EXPECT_TRUE(sources.cameras.empty());
}

bool machine_has_video_nodes() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev", error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("video")) return true;
  return false;
}

TEST(CaptureTargetsLive, DiscoversTheTestDisplayWindowsAndMicrophone) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  // Another process's window (the test's own are left out).
  platform::Process sleeper = test::start_sleeper();
  const auto pid = static_cast<std::uint32_t>(sleeper.pid());
  const ::Window editor =
      x.create_window({.title = "Test editor", .x = 64, .y = 48, .width = 320, .height = 200, .pid = pid});
  const ::Window own = x.create_window({.title = "Own window", .pid = static_cast<std::uint32_t>(::getpid())});

  const auto sources = discover_capture_sources();
  ASSERT_EQ(sources.displays.size(), 1u);
  EXPECT_EQ(sources.displays[0], (platform::Display{1, "screen", Rect{0, 0, 1280, 720}, 1.0, 60.0, false}));

  auto found = std::find_if(sources.windows.begin(), sources.windows.end(),
                            [&](const WindowInfo& w) { return w.id == editor; });
  ASSERT_NE(found, sources.windows.end());
  EXPECT_EQ(*found, (WindowInfo{"Test editor", "sleep", "sleep", Rect{64, 48, 320, 200}, static_cast<std::uint32_t>(editor),
                                pid, true}));
  EXPECT_TRUE(std::none_of(sources.windows.begin(), sources.windows.end(),
                           [&](const WindowInfo& w) { return w.id == own; }));

  auto sine = std::find_if(sources.microphones.begin(), sources.microphones.end(),
                           [](const MicrophoneInfo& m) { return m.id == "kr_sine"; });
  ASSERT_NE(sine, sources.microphones.end());
  EXPECT_TRUE(sine->is_default);
  EXPECT_TRUE(std::none_of(sources.microphones.begin(), sources.microphones.end(),
                           [](const MicrophoneInfo& m) { return m.id == "kr_null.monitor"; }));
  EXPECT_EQ(std::count_if(sources.microphones.begin(), sources.microphones.end(),
                          [](const MicrophoneInfo& m) { return m.is_default; }),
            1);
  if (!machine_has_video_nodes()) {
    EXPECT_TRUE(sources.cameras.empty());
  }

  // The window planned for recording: its frame on the test display.
  auto plan = plan_display(CaptureSource::Window{static_cast<std::uint32_t>(editor)}, sources);
  ASSERT_TRUE(plan.has_value()) << plan.error().display();
  EXPECT_EQ(plan->crop, (Rect{64, 48, 320, 200}));
  EXPECT_EQ(plan->width_px, 320u);
  EXPECT_EQ(plan->height_px, 200u);
}

}  // namespace
}  // namespace kr::recording

#include "app/recorder/recorder_start.hpp"

#include <gtest/gtest.h>


#include "core/json/json_reader.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/fake/displays.hpp"
#include "platform/fake/screen_grabber.hpp"
#include "platform/fake/windows.hpp"
#include "platform/testing/fake_program.hpp"
#include "recording/recording_test_support.hpp"
#include "update/release_manifest.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using recording::CaptureSource;

// A display at scale 1, so that its pixels are its points.
platform::Display display(platform::DisplayId id, project::Rect bounds, bool primary) {
  return {.id = id, .device_name = "DP-" + std::to_string(id), .pixels = bounds, .primary = primary};
}

RecorderStartServices start_services(std::vector<platform::Display> displays,
                                     std::vector<std::uint32_t> own = {}) {
  RecorderStartServices services = system_recorder_start_services();
  services.displays = [displays] { return displays; };
  services.own_windows = [own] { return own; };
  return services;
}

RecorderScreen screen_for(RecordRequest request) {
  RecorderScreen screen;
  screen.request = std::move(request);
  screen.output_folder = "/recordings/Display 2025-01-31 14.05.09";
  return screen;
}

// A request for the display `display_id` as the picker listed it (its
// rectangle then does not matter: the start lists the displays afresh).
RecordRequest request_of(SourceKind kind, std::optional<project::Rect> area = std::nullopt,
                         std::optional<platform::DisplayId> display_id = std::nullopt) {
  RecordRequest request;
  request.kind = kind;
  request.area = area;
  if (display_id) request.display = display(*display_id, {0, 0, 640, 480}, false);
  return request;
}

TEST(RecordingConfigBuilding, TheSourceOnItsDisplay) {
  const std::vector two{display(1, {0, 0, 1920, 1080}, true), display(2, {1920, 0, 1280, 720}, false)};
  const std::vector no_primary{display(7, {0, 0, 800, 600}, false), display(8, {800, 0, 800, 600}, false)};
  struct Case {
    const char* what;
    std::vector<platform::Display> displays;
    RecordRequest request;
    CaptureSource source;
  };
  const Case cases[] = {
      {"a display by its id", two, request_of(SourceKind::Display, std::nullopt, 2), CaptureSource::Display{2}},
      {"a stale id: the primary", two, request_of(SourceKind::Display, std::nullopt, 9), CaptureSource::Display{1}},
      {"no primary: the first", no_primary, request_of(SourceKind::Display), CaptureSource::Display{7}},
      {"an area: even sides, rounded corner", two, request_of(SourceKind::Area, project::Rect{10.4, 20.6, 101, 57.4}),
       CaptureSource::Area{1, {10, 21, 100, 56}}},
      {"narrower than 32 points", two, request_of(SourceKind::Area, project::Rect{100, 100, 20, 300}),
       CaptureSource::Area{1, {100, 100, 32, 300}}},
      {"a window partly off its display", two,
       request_of(SourceKind::Window, project::Rect{1700, 900, 400, 300}, 1),
       CaptureSource::Area{1, {1700, 900, 220, 180}}},
      {"an area on the second display", two, request_of(SourceKind::Area, project::Rect{2000, 100, 640, 360}, 2),
       CaptureSource::Area{2, {2000, 100, 640, 360}}},
      {"an area off its display is left to the recorder", two,
       request_of(SourceKind::Area, project::Rect{-500, -500, 100, 100}, 1),
       CaptureSource::Area{1, {0, 0, 32, 32}}},
      {"a window without its bounds: the display", two, request_of(SourceKind::Window), CaptureSource::Display{1}},
  };
  for (const Case& c : cases) {
    auto config = build_recording_config(screen_for(c.request), start_services(c.displays));
    ASSERT_TRUE(config) << c.what << ": " << config.error().text();
    EXPECT_EQ(config->source, c.source) << c.what << ": " << recording::debug_text(config->source);
  }
}

TEST(RecordingConfigBuilding, AWindowTakeCarriesItsWindowId) {
  const std::vector one{display(1, {0, 0, 1280, 720}, true)};
  struct Case {
    SourceKind kind;
    std::optional<std::string> id;
    std::optional<std::uint32_t> window;
  };
  const Case cases[] = {
      {SourceKind::Window, "42", 42u},          {SourceKind::Window, "+42", 42u},
      {SourceKind::Window, "4294967295", ~0u},  {SourceKind::Window, "4294967296", std::nullopt},
      {SourceKind::Window, "42a", std::nullopt}, {SourceKind::Window, "", std::nullopt},
      {SourceKind::Window, "+", std::nullopt},  {SourceKind::Window, "-1", std::nullopt},
      {SourceKind::Window, std::nullopt, std::nullopt},
      // Only a Window take records a window.
      {SourceKind::Area, "42", std::nullopt},
  };
  for (const Case& c : cases) {
    RecordRequest request = request_of(c.kind, project::Rect{100, 100, 400, 300});
    request.window_id = c.id;
    auto config = build_recording_config(screen_for(request), start_services(one));
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_EQ(config->window_id, c.window) << c.id.value_or("(none)");
    // The take's frame is the window's rectangle when it starts.
    EXPECT_EQ(config->source, CaptureSource(CaptureSource::Area{1, {100, 100, 400, 300}}));
  }
}

TEST(RecordingConfigBuilding, DevicesAndTheErrors) {
  const std::vector one{display(1, {0, 0, 1280, 720}, true)};
  RecordRequest device = request_of(SourceKind::Device);
  EXPECT_EQ(build_recording_config(screen_for(device), start_services(one)).error().text(), "no iPhone or iPad chosen");
  EXPECT_EQ(build_recording_config(screen_for(device), start_services({})).error().text(), "no display found");
  EXPECT_EQ(build_recording_config(screen_for(request_of(SourceKind::Display)), start_services({})).error().text(),
            "no display found");
  device.device_id = "usb-phone";
  auto config = build_recording_config(screen_for(device), start_services(one));
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->source, CaptureSource(CaptureSource::Device{"usb-phone"}));
}

TEST(RecordingConfigBuilding, TheFixedSettingsAndTheRequestsChoices) {
  RecordRequest request = request_of(SourceKind::Display);
  request.camera = "/dev/video0";
  request.microphone = "kr_sine";
  request.system_audio = true;
  request.capture_input = false;
  auto config = build_recording_config(screen_for(request), start_services({display(1, {0, 0, 640, 480}, true)}, {5, 9}));
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->output_dir, fs::path("/recordings/Display 2025-01-31 14.05.09"));
  EXPECT_EQ(config->excluded_window_ids, (std::vector<std::uint32_t>{5, 9}));
  EXPECT_EQ(config->version, "kestrova-" + update::app_version());
  EXPECT_EQ(config->camera, "/dev/video0");
  EXPECT_EQ(config->microphone, "kr_sine");
  EXPECT_EQ(config->quality, 0.85);
  EXPECT_EQ(config->fps, 60u);
  EXPECT_TRUE(config->system_audio);
  EXPECT_FALSE(config->capture_key_strokes);
  EXPECT_FALSE(config->record_input);
  EXPECT_FALSE(config->exclude_finder_desktop_icons);
  request.capture_input = true;
  config = build_recording_config(screen_for(request), start_services({display(1, {0, 0, 640, 480}, true)}));
  EXPECT_TRUE(config->capture_key_strokes);
  EXPECT_TRUE(config->record_input);
}

// Two recordings of one kind in the same second share a folder: the second
// is refused while the first's folder holds anything.
TEST(RecorderStart, ARecorderErrorSaysWhatWasStarting) {
  recording::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder temp;
  RecorderScreen screen = screen_for(request_of(SourceKind::Display));
  screen.output_folder = temp / "Display 2025-01-31 14.05.09";
  fs::create_directories(screen.output_folder);
  kr::test::write_text(screen.output_folder / "channel-1-display-0.m3u8", "#EXTM3U\n");
  auto started = start_recorder(screen, start_services({display(1, {0, 0, 640, 480}, true)}));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "starting the recorder: output directory already exists and is not empty: " +
                                        screen.output_folder.string());

  EXPECT_EQ(start_recorder(screen, start_services({})).error().text(), "no display found");
}

// The display picked is the one recorded, found again by its number when the
// recording starts; the metadata stores that number as it always has. A
// display gone by the start gives way to the primary one, and one gone by the
// moment the recorder lists the displays before its grab fails with the
// recorder's own error.
TEST(RecorderStart, ThePickedDisplayReachesTheMetadataOrFailsAsBefore) {
  const kr::test::TempFolder bin("bin");
  recording::test::ScopedEnv ffmpeg(
      "KR_FFMPEG", kr::test::write_fake_program(bin.path(), "ffmpeg", "exec cat > /dev/null").string());
  const platform::Display one = display(1, {0, 0, 640, 480}, true);
  const platform::Display two = display(2, {640, 0, 320, 240}, false);
  const platform::Display last = display(4294967295u, {960, 0, 320, 240}, false);
  struct Case {
    const char* what;
    platform::Display picked;
    std::vector<platform::Display> at_start;  // listed by the recorder's start
    std::vector<platform::Display> at_grab;   // listed by the recorder right before its grab
    std::optional<std::uint32_t> stored;      // the metadata's "displayId"
    std::string error;
  };
  const Case cases[] = {
      {"listed throughout", two, {one, two}, {one, two}, 2u, ""},
      {"the largest number", last, {one, last}, {one, last}, 4294967295u, ""},
      {"gone by the start: the primary", two, {one}, {one}, 1u, ""},
      {"gone with every other display", two, {}, {}, std::nullopt, "no display found"},
      {"gone by the grab", two, {one, two}, {one}, std::nullopt,
       "starting the recorder: invalid configuration: unknown display 2"},
  };
  for (const Case& c : cases) {
    kr::test::TempFolder temp;
    RecordRequest request = request_of(SourceKind::Display);
    request.display = c.picked;
    request.capture_input = false;
    RecorderScreen screen = screen_for(request);
    screen.output_folder = temp / "Display 2025-01-31 14.05.09";

    platform::fake::FakeDisplayService grab_displays;
    grab_displays.displays = c.at_grab;
    platform::fake::FakeWindowService windows;
    const recording::RecorderServices system = recording::RecorderServices::system();
    const recording::RecorderServices desktop{
        recording::DisplayCaptureServices{grab_displays, windows, ":99",
                                          std::make_shared<platform::fake::FakeScreenGrabberService>()},
        system.audio, system.input, system.cursor};
    RecorderStartServices services = start_services(c.at_start);
    services.start = [&](const recording::RecordingConfig& config, std::shared_ptr<recording::CameraRecorder> camera) {
      return recording::start_recording(config, std::move(camera), desktop);
    };

    auto started = start_recorder(screen, services);
    if (!c.stored) {
      ASSERT_FALSE(started) << c.what;
      EXPECT_EQ(started.error().text(), c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(started) << c.what << ": " << started.error().text();
    const std::string text = recording::test::read_whole_file(screen.output_folder / "metadata.json");
    recording::cancel_recording(std::move(*started));
    EXPECT_NE(text.find("\"displayId\": " + std::to_string(*c.stored) + ","), std::string::npos) << c.what << text;
    auto document = core::parse_json(text);
    ASSERT_TRUE(document) << c.what;
    core::Json& recorder = (*document)["recorders"][0];
    EXPECT_EQ(recorder["type"], "display") << c.what;
    core::Json& stored = recorder["configuration"]["displayId"];
    ASSERT_TRUE(stored.is_number_unsigned()) << c.what;
    EXPECT_EQ(stored.get<std::uint64_t>(), *c.stored) << c.what;
  }
}

}  // namespace
}  // namespace kr::app

#include "app/picker/sources.hpp"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

#include "core/testing/scoped_env.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/sleeper.hpp"
#include "app/picker/picker_state.hpp"
#include "app/testing/polling.hpp"
// Last: it brings in Xlib and its macros.
#include "platform/testing/x11_test_display.hpp"

namespace kr::app {
namespace {

using namespace std::chrono_literals;

// A display at scale 1, so that its pixels are its points.
platform::Display display(std::uint32_t id, project::Rect bounds, bool primary) {
  return {.id = id, .device_name = "DP-" + std::to_string(id), .pixels = bounds, .primary = primary};
}

// Polls the picker's probe until it answered, for at most `limit`.
bool probe_answered(PickerState& picker, std::chrono::milliseconds limit = kr::test::kEventWaitLimit) {
  return testing::poll_while([&] { return poll_capture_probe(picker); }, limit);
}

TEST(RecordRequestBuilding, TheDisplayFollowsTheAreaThenThePrimaryThenTheFirst) {
  const std::vector<platform::Display> side_by_side{display(1, {0, 0, 1920, 1080}, true),
                                                    display(2, {1920, 0, 1280, 1024}, false)};
  const std::vector<platform::Display> no_primary{display(5, {0, 0, 800, 600}, false),
                                                  display(6, {800, 0, 800, 600}, false)};
  struct Case {
    const char* what;
    std::vector<platform::Display> displays;
    std::optional<project::Rect> area;
    std::optional<platform::Display> display;
  };
  const Case cases[] = {
      // The centre (1920, 500) lies on the shared edge: the right display
      // holds its left edge.
      {"centre on the shared edge", side_by_side, project::Rect{1820, 400, 200, 200}, side_by_side[1]},
      {"centre just left of the edge", side_by_side, project::Rect{1819, 400, 200, 200}, side_by_side[0]},
      {"centre on no display", side_by_side, project::Rect{-500, -500, 100, 100}, side_by_side[0]},
      {"no area", side_by_side, std::nullopt, side_by_side[0]},
      {"no primary", no_primary, std::nullopt, no_primary[0]},
      {"display number 0", {display(0, {0, 0, 640, 480}, false)}, std::nullopt, display(0, {0, 0, 640, 480}, false)},
      {"no displays", {}, project::Rect{0, 0, 10, 10}, std::nullopt},
  };
  for (const Case& c : cases) {
    PickerState picker;
    picker.sources.displays = c.displays;
    EXPECT_EQ(build_record_request(picker, SourceKind::Area, c.area).display, c.display) << c.what;
  }
}

TEST(RecordRequestBuilding, CarriesThePickersChoicesAndTheArguments) {
  PickerState picker;
  picker.sources.displays = {display(3, {0, 0, 1280, 720}, true)};
  picker.choices = {"cam-1", "kr_sine", true, 3000};
  const RecordRequest request = build_record_request(picker, SourceKind::Window, project::Rect{10, 20, 300, 200}, "77");
  RecordRequest expected;
  expected.area = project::Rect{10, 20, 300, 200};
  expected.display = display(3, {0, 0, 1280, 720}, true);
  expected.window_id = "77";
  expected.camera = "cam-1";
  expected.microphone = "kr_sine";
  expected.countdown_ms = 3000;
  expected.system_audio = true;
  expected.capture_input = true;
  expected.kind = SourceKind::Window;
  EXPECT_EQ(request, expected);

  // A fresh picker: no devices chosen, the countdown of 5 s.
  const RecordRequest plain = build_record_request(PickerState{}, SourceKind::Device);
  EXPECT_EQ(plain.camera, std::nullopt);
  EXPECT_EQ(plain.microphone, std::nullopt);
  EXPECT_EQ(plain.device_id, std::nullopt);
  EXPECT_EQ(plain.countdown_ms, 5000u);
  EXPECT_TRUE(plain.capture_input);
  EXPECT_EQ(plain.kind, SourceKind::Device);
}

// Listings that count their calls and answer what the test set.
struct ScriptedListings {
  std::vector<platform::Display> displays{display(4, {0, 0, 960, 540}, true)};
  std::vector<recording::CameraInfo> cameras{{"/dev/video0", "Front Camera", true}};
  std::vector<recording::MicrophoneInfo> microphones{{"usb-mic", "USB Microphone", true}};
  std::vector<WindowChoice> windows{{"editor", "notes.txt", {10, 10, 800, 600}, 11, 77, true}};

  SourceListings listings() const {
    return {[this] { return displays; }, [this] { return cameras; }, [this] { return microphones; },
            [this] { return windows; }};
  }
};

TEST(CaptureSourceRefresh, ListsTheDisplaysAtOnceAndTheRestWhenTheProbeAnswers) {
  const ScriptedListings scripted;
  PickerState picker;
  picker.sources.cameras = {{"old", "Old Camera"}};
  picker.texts_warmed = true;
  refresh_capture_sources(picker, scripted.listings());

  // At once: the displays, nothing else yet.
  PickerSources at_once;
  at_once.displays = {display(4, {0, 0, 960, 540}, true)};
  at_once.system_audio_available = true;
  EXPECT_EQ(picker.sources, at_once);
  EXPECT_TRUE(picker.sources_probe);
  EXPECT_FALSE(picker.texts_warmed);

  picker.texts_warmed = true;
  ASSERT_TRUE(probe_answered(picker));
  EXPECT_FALSE(picker.sources_probe);
  EXPECT_FALSE(picker.texts_warmed);
  // The probe's lists, the "default" microphone first; the picker's own
  // displays and system-audio flag stay (the probe sends neither).
  PickerSources answered = at_once;
  answered.cameras = {{"/dev/video0", "Front Camera"}};
  answered.microphones = {{"default", "System default (USB Microphone)"}, {"usb-mic", "USB Microphone"}};
  answered.windows = scripted.windows;
  EXPECT_EQ(picker.sources, answered);
  // Nothing more to wait for.
  EXPECT_FALSE(poll_capture_probe(picker));
}

TEST(CaptureSourceRefresh, TheProbeAnswersWithoutDisplaysAndWithTheDefaultMicrophoneAlways) {
  ScriptedListings scripted;
  scripted.microphones.clear();
  auto [sender, receiver] = core::make_channel<PickerSources>();
  run_capture_probe(std::move(sender), scripted.listings());
  const auto answer = receiver.try_recv();
  ASSERT_EQ(answer.status, core::RecvStatus::Value);
  EXPECT_TRUE(answer.value->displays.empty());
  EXPECT_TRUE(answer.value->devices.empty());
  EXPECT_FALSE(answer.value->system_audio_available);
  ASSERT_EQ(answer.value->microphones.size(), 1u);
  EXPECT_EQ(answer.value->microphones[0].id, "default");
  EXPECT_EQ(receiver.try_recv().status, core::RecvStatus::Closed);
}

TEST(CaptureSourceRefresh, ALaterRefreshDropsTheAnswerOfAnEarlierProbe) {
  // The first probe waits in its camera listing until the test lets it go.
  auto release = std::make_shared<std::promise<void>>();
  auto first_finished = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  const ScriptedListings stale;
  SourceListings slow = stale.listings();
  slow.displays = [] { return std::vector{display(1, {0, 0, 640, 480}, true)}; };
  slow.cameras = [released] {
    released.wait();
    return std::vector<recording::CameraInfo>{{"/dev/stale", "Stale Camera", true}};
  };
  slow.windows = [first_finished] {
    first_finished->set_value();
    return std::vector<WindowChoice>{};
  };
  std::future<void> first_done = first_finished->get_future();

  const ScriptedListings scripted;
  PickerState picker;
  refresh_capture_sources(picker, slow);
  refresh_capture_sources(picker, scripted.listings());
  release->set_value();
  ASSERT_EQ(first_done.wait_for(kr::test::kEventWaitLimit), std::future_status::ready);
  ASSERT_TRUE(probe_answered(picker));
  EXPECT_EQ(picker.sources.cameras, (std::vector<DeviceChoice>{{"/dev/video0", "Front Camera"}}));
  EXPECT_EQ(picker.sources.displays, (std::vector{display(4, {0, 0, 960, 540}, true)}));
}

TEST(CaptureSourceRefresh, AProbeThatEndsWithoutAnAnswerLeavesTheLists) {
  PickerState picker;
  picker.sources.displays = {display(1, {0, 0, 640, 480}, true)};
  picker.sources.cameras = {{"cam", "Camera"}};
  picker.texts_warmed = true;
  {
    auto [sender, receiver] = core::make_channel<PickerSources>();
    picker.sources_probe = std::move(receiver);
    EXPECT_TRUE(poll_capture_probe(picker));
  }
  const PickerSources before = picker.sources;
  EXPECT_FALSE(poll_capture_probe(picker));
  EXPECT_FALSE(picker.sources_probe);
  EXPECT_EQ(picker.sources, before);
  EXPECT_TRUE(picker.texts_warmed);
}

// The camera listing offers the test camera that KR_TEST_CAMERA names, and
// nothing for any other text (it cannot slip in a device path).
TEST(CaptureSourceRefresh, TheCamerasListTheTestCameraTheEnvironmentNames) {
  const auto test_cameras = [] {
    std::vector<recording::CameraInfo> found;
    for (const recording::CameraInfo& camera : system_source_listings().cameras())
      if (camera.name == "Test camera") found.push_back(camera);
    return found;
  };
  {
    test::ScopedEnv named("KR_TEST_CAMERA", "kestrova-test-camera:320x240@30");
    const auto found = test_cameras();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().id, "kestrova-test-camera:320x240@30");
  }
  for (const char* other : {"/dev/video0", "", "camera kestrova-test-camera"}) {
    test::ScopedEnv named("KR_TEST_CAMERA", other);
    EXPECT_TRUE(test_cameras().empty()) << other;
  }
  test::ScopedEnv unset("KR_TEST_CAMERA", std::nullopt);
  EXPECT_TRUE(test_cameras().empty());
}

// The desktop's own listings: the display at once, then a window of another
// program and the sound server's microphones.
TEST(CaptureSourcesLive, TheProbeFindsTheTestWindowsAndMicrophones) {
  KR_TEST_SERVICES_OR_FAIL(services);
  test::ScopedEnv display_env("DISPLAY", services.wm_display);
  test::X11TestDisplay x(services.wm_display);
  ASSERT_TRUE(x.ok());
  platform::Process sleeper = test::start_sleeper();
  const ::Window notes = x.create_window(
      {.title = "Notes", .x = 200, .y = 150, .width = 400, .height = 300, .pid = static_cast<std::uint32_t>(sleeper.pid())});
  const ::Window tiny = x.create_window(
      {.title = "Tiny", .x = 700, .y = 150, .width = 40, .height = 40, .pid = static_cast<std::uint32_t>(sleeper.pid())});

  PickerState picker;
  refresh_capture_sources(picker);
  ASSERT_EQ(picker.sources.displays.size(), 1u);
  EXPECT_EQ(picker.sources.displays[0].points(), (project::Rect{0, 0, 1280, 720}));
  EXPECT_EQ(platform::default_display(picker.sources.displays), &picker.sources.displays[0]);
  EXPECT_TRUE(picker.sources.microphones.empty());
  EXPECT_TRUE(picker.sources.windows.empty());

  ASSERT_TRUE(probe_answered(picker));
  const auto& windows = picker.sources.windows;
  const auto listed = [&](::Window id) {
    return std::ranges::any_of(windows, [&](const WindowChoice& w) { return w.id == id; });
  };
  EXPECT_TRUE(listed(notes));
  EXPECT_FALSE(listed(tiny)) << "smaller than 64 points";
  const auto& microphones = picker.sources.microphones;
  ASSERT_GE(microphones.size(), 2u);
  EXPECT_EQ(microphones[0].id, "default");
  EXPECT_TRUE(std::ranges::any_of(microphones, [](const DeviceChoice& m) { return m.id == "kr_sine"; }));
  EXPECT_TRUE(std::ranges::none_of(microphones, [](const DeviceChoice& m) { return m.id == "kr_null.monitor"; }));
  EXPECT_EQ(picker.sources.displays.size(), 1u);
  EXPECT_TRUE(picker.sources.system_audio_available);
}

}  // namespace
}  // namespace kr::app

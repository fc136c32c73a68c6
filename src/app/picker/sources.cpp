#include "app/picker/sources.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "audio/microphone.hpp"
#include "core/log.hpp"
#include "recording/camera_capture.hpp"
#include "recording/capture_targets.hpp"
#include "app/picker/picker_state.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::picker"); }

// The test camera that `KR_TEST_CAMERA` names ("kestrova-test-camera" with
// an optional ":<width>x<height>@<rate>"), listed after the machine's own so
// that tests can choose it in the camera menu. Any other text lists nothing.
std::optional<recording::CameraInfo> test_camera() {
  const char* named = std::getenv("KR_TEST_CAMERA");
  if (named == nullptr) return std::nullopt;
  const std::string_view name = named;
  if (!name.starts_with(recording::kTestCameraName)) return std::nullopt;
  return recording::CameraInfo{std::string(name), "Test camera", false};
}

std::vector<DeviceChoice> camera_choices(std::vector<recording::CameraInfo> cameras) {
  std::vector<DeviceChoice> choices;
  choices.reserve(cameras.size());
  for (recording::CameraInfo& camera : cameras) choices.push_back({std::move(camera.id), std::move(camera.name)});
  return choices;
}

std::vector<DeviceChoice> microphone_choices(const std::vector<recording::MicrophoneInfo>& microphones) {
  std::vector<DeviceChoice> choices;
  for (recording::MicrophoneInfo& choice : audio::capture_device_choices(microphones)) {
    choices.push_back({std::move(choice.id), std::move(choice.name)});
  }
  return choices;
}

bool contains(const project::Rect& r, double x, double y) {
  return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

const platform::Display* request_display(const std::vector<platform::Display>& displays,
                                         const std::optional<project::Rect>& area) {
  return platform::chosen_display(displays, [&](const platform::Display& display) {
    return area && contains(display.points(), area->x + 0.5 * area->width, area->y + 0.5 * area->height);
  });
}

}  // namespace

SourceListings system_source_listings() {
  SourceListings listings;
  listings.displays = [] { return platform::system_displays().list_displays(); };
  listings.cameras = [] {
    std::vector<recording::CameraInfo> cameras = recording::list_cameras();
    if (std::optional<recording::CameraInfo> test = test_camera()) cameras.push_back(std::move(*test));
    return cameras;
  };
  listings.microphones = [] { return recording::list_microphones(); };
  listings.windows = [] { return list_pickable_windows(); };
  return listings;
}

void refresh_capture_sources(PickerState& picker, const SourceListings& listings) {
  PickerSources fresh;
  if (listings.displays) fresh.displays = listings.displays();
  fresh.system_audio_available = true;
  picker.sources = std::move(fresh);
  spawn_capture_probe(picker, listings);
}

void spawn_capture_probe(PickerState& picker, const SourceListings& listings) {
  auto [sender, receiver] = core::make_channel<PickerSources>();
  const bool started = core::spawn_detached(
      "capture-probe", [sender = std::move(sender), listings]() mutable { run_capture_probe(std::move(sender), listings); });
  if (!started) {
    log()->warn("the capture-device probe could not start; the picker keeps its lists");
    return;
  }
  picker.sources_probe = std::move(receiver);
  picker.texts_warmed = false;
}

void run_capture_probe(core::Sender<PickerSources> sender, const SourceListings& listings) {
  PickerSources found;
  if (listings.cameras) found.cameras = camera_choices(listings.cameras());
  found.microphones =
      microphone_choices(listings.microphones ? listings.microphones() : std::vector<recording::MicrophoneInfo>{});
  if (listings.windows) found.windows = listings.windows();
  found.system_audio_available = false;
  (void)sender.send(std::move(found));
}

bool poll_capture_probe(PickerState& picker) {
  if (!picker.sources_probe) return false;
  core::Received<PickerSources> received = picker.sources_probe->try_recv();
  if (received.status == core::RecvStatus::Empty) return true;
  picker.sources_probe.reset();
  if (received.status == core::RecvStatus::Value) {
    PickerSources& found = *received.value;
    picker.sources.cameras = std::move(found.cameras);
    picker.sources.devices = std::move(found.devices);
    picker.sources.microphones = std::move(found.microphones);
    picker.sources.windows = std::move(found.windows);
    picker.texts_warmed = false;
  }
  return false;
}

RecordRequest build_record_request(const PickerState& picker, SourceKind kind, std::optional<project::Rect> area,
                                   std::optional<std::string> window_id) {
  RecordRequest request;
  if (const platform::Display* display = request_display(picker.sources.displays, area)) request.display = *display;
  request.area = area;
  request.window_id = std::move(window_id);
  request.camera = picker.choices.camera;
  request.microphone = picker.choices.microphone;
  request.countdown_ms = picker.choices.countdown_ms;
  request.system_audio = picker.choices.system_audio;
  request.device_id = std::nullopt;
  request.capture_input = true;
  request.kind = kind;
  return request;
}

}  // namespace kr::app

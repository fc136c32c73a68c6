#include "app/recorder/recorder_start.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "platform/windows.hpp"
#include "recording/encoder_args.hpp"
#include "update/release_manifest.hpp"

namespace kr::app {

namespace {

// A sound file's bitrate (recording/audio_writer.hpp).
constexpr double kSoundFileBitrate = 64000;

// The request's display found again by its id in a fresh listing, else the
// primary one, else the first.
const platform::Display* recorded_display(const std::vector<platform::Display>& displays,
                                          const std::optional<platform::Display>& requested) {
  return platform::chosen_display(
      displays, [&](const platform::Display& display) { return requested && display.id == requested->id; });
}

// `area` cut to the display, at least 32 points each way and even.
project::Rect recorded_rect(const project::Rect& area, const project::Rect& display) {
  const double x0 = std::max(area.x, display.x);
  const double y0 = std::max(area.y, display.y);
  const double x1 = std::min(area.x + area.width, display.x + display.width);
  const double y1 = std::min(area.y + area.height, display.y + display.height);
  const auto even_side = [](double side) { return 2 * std::floor(std::max(side, kSmallestRecordedSide) / 2); };
  return {std::round(x0), std::round(y0), even_side(x1 - x0), even_side(y1 - y0)};
}

Result<recording::CaptureSource> recorded_source(const RecordRequest& request, const platform::Display& display) {
  switch (request.kind) {
    case SourceKind::Window:
    case SourceKind::Area:
      if (!request.area) break;
      return recording::CaptureSource::Area{display.id, recorded_rect(*request.area, display.points())};
    case SourceKind::Device:
      if (!request.device_id) return fail_with(std::string(kNoDeviceChosen));
      return recording::CaptureSource::Device{*request.device_id};
    case SourceKind::Display:
      break;
  }
  return recording::CaptureSource::Display{display.id};
}

}  // namespace

std::optional<std::uint32_t> recorded_window_id(const RecordRequest& request) {
  if (request.kind != SourceKind::Window || !request.window_id) return std::nullopt;
  std::string_view text = *request.window_id;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t id = 0;
  for (char digit : text) {
    id = id * 10 + static_cast<std::uint64_t>(digit - '0');
    if (id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(id);
}

RecorderStartServices system_recorder_start_services() {
  RecorderStartServices services;
  services.displays = [] { return platform::system_displays().list_displays(); };
  services.own_windows = [] { return platform::system_windows().list_own_windows(); };
  services.start = [](const recording::RecordingConfig& config, std::shared_ptr<recording::CameraRecorder> camera) {
    return recording::start_recording(config, std::move(camera));
  };
  services.open = [](const recording::RecordingConfig& config) { return recording::open_recording(config); };
  return services;
}

Result<recording::RecordingConfig> build_recording_config(const RecorderScreen& screen,
                                                          const RecorderStartServices& services) {
  const RecordRequest& request = screen.request;
  // Listed afresh: the displays may have changed since the picker listed
  // them (when it was shown, before any overlay or menu).
  const auto displays = services.displays ? services.displays() : std::vector<platform::Display>{};
  const platform::Display* display = recorded_display(displays, request.display);
  if (display == nullptr) return fail_with(std::string(kNoDisplayFound));
  KR_TRY_ASSIGN(recording::CaptureSource source, recorded_source(request, *display));

  recording::RecordingConfig config;
  config.output_dir = screen.output_folder;
  if (services.own_windows) config.excluded_window_ids = services.own_windows();
  config.version = "kestrova-" + update::app_version();
  config.microphone = request.microphone;
  config.camera = request.camera;
  config.window_id = recorded_window_id(request);
  config.source = std::move(source);
  config.quality = kRecordingQuality;
  config.fps = kRecordingFps;
  config.system_audio = request.system_audio;
  config.capture_key_strokes = request.capture_input;
  config.record_input = request.capture_input;
  config.exclude_finder_desktop_icons = false;
  return config;
}

Result<std::unique_ptr<recording::RecordingController>> start_recorder(const RecorderScreen& screen,
                                                                       const RecorderStartServices& services) {
  KR_TRY_ASSIGN(const recording::RecordingConfig config, build_recording_config(screen, services));
  std::shared_ptr<recording::CameraRecorder> camera;
  if (screen.request.camera && screen.camera) camera = screen.camera->camera;
  auto started = services.start(config, std::move(camera));
  if (!started) return fail_with(std::string(kStartingTheRecorder) + ": " + started.error().display());
  return std::move(*started);
}

std::optional<double> recording_bytes_per_second(const RecordRequest& request) {
  if (!request.display) return std::nullopt;
  const platform::Display* display = &*request.display;
  project::Rect points = display->points();
  if ((request.kind == SourceKind::Window || request.kind == SourceKind::Area) && request.area)
    points = recorded_rect(*request.area, points);
  const auto pixels = [&](double side) {
    return static_cast<std::uint32_t>(std::clamp(side * display->scale, 2.0, 65536.0));
  };
  double bits =
      static_cast<double>(recording::capture_bitrate(pixels(points.width), pixels(points.height), kRecordingQuality));
  if (request.camera) bits += static_cast<double>(recording::capture_bitrate(1280, 720, kRecordingQuality));
  const int sounds = (request.microphone ? 1 : 0) + (request.system_audio ? 1 : 0);
  bits += sounds * kSoundFileBitrate;
  return bits / 8;
}

TakeStartSteps take_start_steps(const RecorderScreen& screen, RecorderStartServices services) {
  const auto starting_failed = [](const recording::RecordingError& error) {
    return Error{std::string(kStartingTheRecorder) + ": " + error.display()};
  };
  TakeStartSteps steps;
  steps.folder = screen.output_folder;
  steps.open = [request = screen.request, folder = screen.output_folder, services = std::move(services),
                starting_failed]() -> Result<OwnedTake> {
    RecorderScreen screen;
    screen.request = request;
    screen.output_folder = folder;
    KR_TRY_ASSIGN(const recording::RecordingConfig config, build_recording_config(screen, services));
    auto opened = services.open(config);
    if (!opened) return tl::unexpected(starting_failed(opened.error()));
    return std::move(*opened);
  };
  steps.ready = [starting_failed](OwnedTake& take,
                                  std::shared_ptr<recording::CameraRecorder> camera) -> Result<void> {
    auto ready = recording::attach_camera(*take, std::move(camera));
    if (ready) ready = recording::prepare_session(*take);
    if (ready) return {};
    recording::abandon_start(std::move(take), ready.error());
    return tl::unexpected(starting_failed(ready.error()));
  };
  steps.begin = [starting_failed](OwnedTake& take) -> Result<void> {
    auto begun = recording::start_session(*take);
    if (begun) return {};
    recording::abandon_start(std::move(take), begun.error());
    return tl::unexpected(starting_failed(begun.error()));
  };
  steps.cancel = [](OwnedTake take) { recording::cancel_recording(std::move(take)); };
  return steps;
}

}  // namespace kr::app

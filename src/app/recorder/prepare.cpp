#include "app/recorder/prepare.hpp"

#include <array>
#include <utility>

#include "app/services/recordings_folder.hpp"

namespace kr::app {

namespace {

std::tm local_time(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::string_view source_kind_word(SourceKind kind) {
  switch (kind) {
    case SourceKind::Display: return "Display";
    case SourceKind::Window: return "Window";
    case SourceKind::Area: return "Area";
    case SourceKind::Device: return "iPhone";
  }
  return "Display";
}

std::string recording_folder_name(SourceKind kind, const std::tm& local) {
  std::array<char, 32> stamp{};
  const std::size_t length = std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H.%M.%S", &local);
  return std::string(source_kind_word(kind)) + " " + std::string(stamp.data(), length);
}

core::Receiver<CameraOpenResult> spawn_camera_opener(std::string camera_id) {
  auto [sender, receiver] = core::make_channel<CameraOpenResult>();
  (void)core::spawn_detached("camera-opener", [sender = std::move(sender), id = std::move(camera_id)]() mutable {
    run_camera_opener(std::move(sender), std::move(id));
  });
  return std::move(receiver);
}

RecorderScreen prepare_recording(RecordRequest request, std::chrono::system_clock::time_point now) {
  RecorderScreen screen;
  screen.output_folder = recordings_dir() / recording_folder_name(request.kind, local_time(now));
  if (request.camera) {
    screen.camera.emplace();
    screen.camera->camera_opener = spawn_camera_opener(*request.camera);
  }
  const std::uint64_t countdown = request.countdown_ms;
  screen.phase = hud_phase::Countdown{
      countdown, std::chrono::steady_clock::now() + std::chrono::milliseconds(countdown)};
  screen.request = std::move(request);
  return screen;
}

RecorderScreen prepare_after_stopping_take(const RecordRequest& request, StoppingTake last,
                                           const std::function<RecorderScreen(const RecordRequest&)>& prepare) {
  RecordRequest without_camera = request;
  without_camera.camera.reset();
  RecorderScreen screen = prepare(without_camera);
  screen.request.camera = request.camera;
  if (request.camera) {
    screen.camera.emplace();
    screen.camera->opens_after_last_take = *request.camera;
  }
  screen.stopping.emplace(std::move(last));
  return screen;
}

Result<std::shared_ptr<recording::CameraRecorder>, recording::RecordingError> open_camera_for_preview(
    std::string_view camera_id) {
  return recording::open_camera(camera_id, recording::RecorderLog{});
}

void run_camera_opener(core::Sender<CameraOpenResult> sender, std::string camera_id, const CameraOpen& open) {
  auto opened = open(camera_id);
  CameraOpenResult answer = opened ? CameraOpenResult(std::move(*opened)) : fail(opened.error().display());
  (void)sender.send(std::move(answer));
}

bool poll_camera_opener(RecorderCamera& camera) {
  if (!camera.camera_opener) return false;
  core::Received<CameraOpenResult> received = camera.camera_opener->try_recv();
  if (received.status == core::RecvStatus::Empty) return true;
  camera.camera_opener.reset();
  if (received.status == core::RecvStatus::Closed) {
    camera.camera_error = std::string(kCameraNotOpened);
  } else if (*received.value) {
    camera.camera = std::move(**received.value);
  } else {
    camera.camera_error = std::move(received.value->error());
  }
  return false;
}

}  // namespace kr::app

// The road from the picker's sources to a running recorder on the test X
// server and sound server, with the test camera: the request, the recording
// screen with its camera opened in advance, the configuration and the
// recorder, which writes into the recordings folder with the one camera.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <span>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/process.hpp"
#include "platform/testing/services.hpp"
#include "platform/testing/user_folders.hpp"
#include "project/recording/recording_metadata.hpp"
#include "render/image.hpp"
#include "recording/recording_test_support.hpp"
#include "update/release_manifest.hpp"
#include "app/picker/picker_state.hpp"
#include "app/picker/sources.hpp"
#include "app/recorder/camera_bubble.hpp"
#include "app/recorder/prepare.hpp"
#include "app/recorder/recorder_start.hpp"
#include "app/services/recordings_folder.hpp"
#include "app/testing/polling.hpp"
// Xlib's macros break the headers above: X comes last.
#include "platform/testing/x11_test_display.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The ffmpeg children of this process reading the test camera's pattern.
int test_camera_children() {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  while (dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    int parent = 0;
    char state = 0;
    if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 ||
        parent != ::getpid() || state == 'Z')
      continue;
    std::ifstream cmdline("/proc/" + pid + "/cmdline");
    const std::string args((std::istreambuf_iterator<char>(cmdline)), {});
    if (args.find("testsrc2") != std::string::npos) ++count;
  }
  ::closedir(proc);
  return count;
}

// The first frame of `video` as a PNG in the test's build folder, decoded.
render::RgbaImage first_frame(const fs::path& video, const std::string& name) {
  const fs::path folder = fs::current_path() / "recording_start";
  fs::create_directories(folder);
  const fs::path png = folder / (name + ".png");
  recording::test::run_test_ffmpeg({"-i", video.string(), "-frames:v", "1", png.string()});
  auto bytes = recording::test::read_whole_file(png);
  auto image = render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(image) << png;
  return image ? std::move(*image) : render::RgbaImage{};
}

double share_of(const render::RgbaImage& image, bool (*test)(const std::uint8_t*)) {
  std::size_t hits = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) hits += test(&image.pixels[i]) ? 1 : 0;
  return image.pixels.empty() ? 0 : static_cast<double>(hits) / (image.pixels.size() / 4);
}

TEST(RecordingStartLive, ADisplayRequestWithTheTestCameraRecordsIntoTheRecordingsFolder) {
  KR_TEST_SERVICES_OR_FAIL(services);
  recording::test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  recording::test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder temp;
  kr::test::ScopedUserFolders folders(temp.path());

  // Something to see: a red window with a green quarter.
  kr::test::X11TestDisplay x(services.display);
  ASSERT_TRUE(x.ok());
  const ::Window window =
      x.create_window({.x = 200, .y = 100, .width = 640, .height = 360, .rgb = 0xff0000, .override_redirect = true});
  x.fill(window, 0, 0, 320, 180, 0x00ff00);

  PickerState picker;
  refresh_capture_sources(picker);
  ASSERT_FALSE(picker.sources.displays.empty());
  picker.choices.camera = std::string(recording::kTestCameraName) + ":320x240@30";
  picker.choices.countdown_ms = 0;
  const RecordRequest request = build_record_request(picker, SourceKind::Display);

  RecorderScreen screen = prepare_recording(request);
  ASSERT_TRUE(screen.camera);
  EXPECT_LE(std::get<hud_phase::Countdown>(screen.phase).deadline, std::chrono::steady_clock::now());
  EXPECT_TRUE(testing::poll_while([&] { return poll_camera_opener(*screen.camera); }, kr::test::kEventWaitLimit));
  ASSERT_TRUE(screen.camera->camera) << screen.camera->camera_error.value_or("still opening");
  EXPECT_EQ(test_camera_children(), 1);

  auto started = start_recorder(screen);
  ASSERT_TRUE(started) << started.error().text();
  screen.phase = hud_phase::Running{std::move(*started)};
  auto& controller = std::get<hud_phase::Running>(screen.phase).controller;
  EXPECT_EQ(test_camera_children(), 1) << "the recorder records the camera opened in advance";
  EXPECT_EQ(controller->output_folder(), screen.output_folder);
  EXPECT_EQ(screen.output_folder.parent_path(), recordings_dir());
  EXPECT_TRUE(std::regex_match(screen.output_folder.filename().string(),
                               std::regex(R"(Display \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)")));

  // A second and a half of camera frames.
  const auto slot = screen.camera->camera->slot();
  const std::uint64_t first = slot->frames_received();
  ASSERT_TRUE(testing::poll_while([&] { return slot->frames_received() < first + 45; }, kr::test::kEventWaitLimit));
  // The bubble's preview of the newest frame, mirrored; a 320 x 240 camera
  // is not enlarged.
  const auto preview = take_camera_preview(*screen.camera);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->width, 320u);
  EXPECT_EQ(preview->height, 240u);
  EXPECT_GE(screen.camera->last_camera_frame, first + 45);
  if (auto png = render::encode_png_rgba(preview->pixels, preview->width, preview->height)) {
    std::ofstream(fs::temp_directory_path() / "kr-camera-preview.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
  auto completed = recording::complete_recording(std::move(controller));
  ASSERT_TRUE(completed) << completed.error().display();
  EXPECT_EQ(completed->state, "complete");
  EXPECT_EQ(completed->ravazavizireVersion, "kestrova-" + update::app_version());

  const fs::path folder = screen.output_folder;
  const auto display = first_frame(folder / "channel-1-display-0.m3u8", "display");
  EXPECT_EQ(display.width, 1280u);
  EXPECT_GT(share_of(display, [](const std::uint8_t* p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; }), 0.1);
  EXPECT_GT(share_of(display, [](const std::uint8_t* p) { return p[0] < 80 && p[1] > 180 && p[2] < 80; }), 0.03);
  const auto camera = first_frame(folder / "channel-2-camera-0.m3u8", "camera");
  EXPECT_EQ(camera.width, 320u);
  EXPECT_LT(share_of(camera, [](const std::uint8_t* p) { return p[0] < 16 && p[1] < 16 && p[2] < 16; }), 0.5)
      << "the test pattern, not a black picture";
}

}  // namespace
}  // namespace kr::app

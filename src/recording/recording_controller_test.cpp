// The recording controller: its start checks without any worker, and whole
// recordings on the test X server, sound server and test camera.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/json/json_reader.hpp"
#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/fake/displays.hpp"
#include "platform/fake/screen_grabber.hpp"
#include "platform/fake/windows.hpp"
#include "platform/testing/fake_program.hpp"
#include "platform/testing/services.hpp"
#include "project/recording/recording_metadata.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/recording_controller.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_whole_file;
using test::ScopedEnv;

std::string log_of(const fs::path& folder) { return read_whole_file(folder / "ravazavizire.log"); }

bool log_has(const fs::path& folder, const std::string& text) {
  return log_of(folder).find(text) != std::string::npos;
}

project::RecordingMetadata metadata_of(const fs::path& folder) {
  auto metadata = project::load_recording_metadata(folder);
  EXPECT_TRUE(metadata) << (metadata ? "" : metadata.error().display());
  return metadata ? *metadata : project::RecordingMetadata{};
}

TEST(RecordingController, PlainNumbers) {
  const std::pair<double, const char*> cases[] = {
      {2500.0, "2500"}, {1234.5, "1234.5"}, {15500.5, "15500.5"}, {0, "0"}, {1e16, "10000000000000000"}, {0.1, "0.1"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(plain_number(value), text) << value;
}

TEST(RecordingController, RecordedTimeLeavesOutThePauses) {
  const std::vector<SessionRecord> two = {{0, 1000, 11000, 0, 0}, {1, 20000, 25500.5, 0, 0}};
  EXPECT_EQ(recorded_time_ms(two, std::nullopt, 99999), 15500.5);
  EXPECT_EQ(plain_number(recorded_time_ms(two, std::nullopt, 0)), "15500.5");
  EXPECT_EQ(recorded_time_ms({}, ActiveSession{0, 4000, 0}, 7000), 3000);
  EXPECT_EQ(recorded_time_ms(two, ActiveSession{2, 30000, 0}, 30250), 15750.5);
}

// The checks before the log exists touch nothing and start no worker.
TEST(RecordingController, StartChecksLeaveEverythingAsItWas) {
  kr::test::TempFolder folder("start-checks");
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");

  RecordingConfig config;
  config.output_dir = folder / "no-fps";
  config.fps = 0;
  auto no_fps = start_recording(config);
  ASSERT_FALSE(no_fps);
  EXPECT_EQ(no_fps.error().display(), "invalid configuration: fps must be > 0");
  EXPECT_FALSE(fs::exists(config.output_dir));

  config.fps = 30;
  config.output_dir = folder / "full";
  fs::create_directories(config.output_dir);
  kr::test::write_text(config.output_dir / "keep.txt", "mine");
  auto full = start_recording(config);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), RecordingError::output_exists(config.output_dir));
  EXPECT_EQ(read_whole_file(config.output_dir / "keep.txt"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(config.output_dir), fs::directory_iterator()), 1);

  kr::test::TempFolder empty("no-ffmpeg");
  ScopedEnv path("PATH", empty.path().string());
  ScopedEnv missing("KR_FFMPEG", (empty / "ffmpeg").string());
  config.output_dir = folder / "no-ffmpeg";
  auto no_ffmpeg = start_recording(config);
  ASSERT_FALSE(no_ffmpeg);
  EXPECT_EQ(no_ffmpeg.error(), RecordingError::ffmpeg_not_found());
  EXPECT_FALSE(fs::exists(config.output_dir));
}

// The configuration of a live recording of the whole test screen.
// Whether a child of this process runs with `argument` on its command line.
bool child_runs_with(const std::string& argument) {
  const std::string parent = std::to_string(::getpid());
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const std::string stat = read_whole_file(entry.path() / "stat");
    // "pid (name) state ppid …"
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 2));
    std::string state, ppid;
    if (!(fields >> state >> ppid) || ppid != parent) continue;
    std::string command_line = read_whole_file(entry.path() / "cmdline");
    std::replace(command_line.begin(), command_line.end(), '\0', '\n');
    if (("\n" + command_line).find("\n" + argument + "\n") != std::string::npos) return true;
  }
  return false;
}

RecordingConfig live_config(const fs::path& folder) {
  RecordingConfig config;
  const auto displays = platform::system_displays().list_displays();
  if (!displays.empty()) config.source = CaptureSource::Display{displays.front().id};
  config.output_dir = folder;
  config.version = "kestrova-test";
  config.fps = 30;
  return config;
}

TEST(RecordingControllerLive, ADeviceSourceIsLoggedThenTheFolderRemoved) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("device");
  RecordingConfig config = live_config(folder / "rec");
  config.source = CaptureSource::Device{"usb-cam"};
  testing::internal::CaptureStdout();
  auto started = start_recording(config);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), RecordingError::unsupported());
  EXPECT_NE(out.find("Start failed: recording is not supported on this platform"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(config.output_dir));
}

// Every channel at once: display, microphone, system sound, camera, input.
TEST(RecordingControllerLive, StartPauseResumeComplete) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder scratch("full");
  const fs::path folder = scratch / "rec";
  RecordingConfig config = live_config(folder);
  config.microphone = "kr_sine";
  config.system_audio = true;
  config.camera = std::string(kTestCameraName);
  config.record_input = true;
  config.capture_key_strokes = true;

  // The first session runs from before the screen's first grab (which a
  // loaded machine makes slow to come) to the pause: at least the 1.5 s
  // waited, at most what the test saw pass around the start and the pause.
  const double before_start = process_time_ms();
  auto started = start_recording(config);
  ASSERT_TRUE(started) << started.error().display();
  auto controller = std::move(*started);
  EXPECT_EQ(recorder_status(*controller), RecorderState{RecorderState::Kind::Recording});
  EXPECT_EQ(controller->description().camera->channel, 4u);
  // Room for finishing is set aside while recording, and given back by it.
  EXPECT_GE(fs::file_size(folder / kFinishReserveName), kFinishReserveBytes);
  std::this_thread::sleep_for(1500ms);
  add_recording_marker(*controller);

  ASSERT_TRUE(pause_session(*controller));
  const double after_pause = process_time_ms();
  EXPECT_EQ(recorder_status(*controller), RecorderState{});
  // The pause has started the next session's screen encoder.
  EXPECT_TRUE(child_runs_with("channel-1-display-1.m3u8"));
  // Pausing again does nothing.
  ASSERT_TRUE(end_session(*controller));
  ASSERT_EQ(controller->description().sessions.size(), 1u);
  {
    const auto partial = metadata_of(folder);
    EXPECT_EQ(partial.state, "partial");
    ASSERT_EQ(partial.sessions.size(), 1u);
  }
  // A marker while paused lies at the end of the recorded time: pauses do
  // not count.
  add_recording_marker(*controller);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(start_session(*controller));
  EXPECT_EQ(controller->running_session()->index, 1u);
  std::this_thread::sleep_for(1500ms);
  const auto markers = recording_markers(*controller);

  auto completed = complete_recording(std::move(controller));
  ASSERT_TRUE(completed) << completed.error().display();
  const auto on_disk = metadata_of(folder);
  EXPECT_EQ(on_disk, *completed);
  EXPECT_FALSE(fs::exists(folder / kFinishReserveName));
  EXPECT_EQ(on_disk.state, "complete");
  EXPECT_EQ(on_disk.ravazavizireVersion, "kestrova-test");
  ASSERT_EQ(on_disk.sessions.size(), 2u);
  const auto& first = on_disk.sessions[0];
  const auto& second = on_disk.sessions[1];
  EXPECT_GE(first.durationMs, 1500);
  EXPECT_LE(first.durationMs, after_pause - before_start);
  EXPECT_DOUBLE_EQ(first.durationMs, first.processTimeEndMs - first.processTimeStartMs);
  EXPECT_GE(second.processTimeStartMs - first.processTimeEndMs, 300);
  EXPECT_GE(second.unixStartMs, first.unixEndMs);
  std::vector<std::string> ids;
  for (const auto& recorder : on_disk.recorders) ids.push_back(recorder.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"channel-0-cursor", "channel-0-input", "channel-1-display",
                                           "channel-2-microphone", "channel-3-systemAudio", "channel-4-camera"}));
  // Every recorder's sessions begin at the screen's first grab, which comes
  // with or after the session's start (the test camera has frames from its
  // start on), and end with the session.
  ASSERT_EQ(on_disk.recorders.size(), 6u);
  for (std::size_t n = 0; n < 2; ++n) {
    const auto& session = on_disk.sessions[n];
    const auto& screen = on_disk.recorders[2].sessions.at(n);
    EXPECT_GE(screen.processTimeStartMs, session.processTimeStartMs);
    EXPECT_LT(screen.processTimeStartMs, session.processTimeStartMs + 3000);
    EXPECT_NEAR(screen.unixStartMs - session.unixStartMs, screen.processTimeStartMs - session.processTimeStartMs, 1e-3);
    for (std::size_t r = 1; r < 6; ++r) {
      EXPECT_EQ(on_disk.recorders[r].sessions.at(n).processTimeStartMs, screen.processTimeStartMs) << r;
      EXPECT_EQ(on_disk.recorders[r].sessions.at(n).processTimeEndMs, session.processTimeEndMs) << r;
    }
  }
  // Markers lie on the screen's time line.
  const double first_screen = on_disk.recorders[2].sessions[0].durationMs;
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_GT(markers[0], 1000);
  EXPECT_LE(markers[0], first_screen);
  EXPECT_DOUBLE_EQ(markers[1], first_screen);
  for (int n = 0; n < 2; ++n) {
    const std::string s = std::to_string(n);
    for (const std::string& name :
         {"channel-1-display-" + s + ".m3u8", audio_channel_file_name(2, "microphone", n),
          audio_channel_file_name(3, "systemAudio", n), "channel-4-camera-" + s + ".m3u8", "keystrokes-" + s + ".json",
          "mouseclicks-" + s + ".json", "mousemoves-" + s + ".json"}) {
      EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
    EXPECT_NE(read_whole_file(folder / ("channel-1-display-" + s + ".m3u8")).find("#EXT-X-ENDLIST"),
              std::string::npos);
  }
  EXPECT_TRUE(fs::exists(folder / "cursors.json"));
  EXPECT_TRUE(fs::exists(folder / "metadata-raw.json"));
  // What was typed is the user's alone: every folder of the recording is
  // 0700 and no file is open to group or others, whatever the umask.
  const auto mode_of = [](const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode_of(folder), 0700u);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) EXPECT_EQ(mode_of(entry.path()), 0700u) << entry.path();
    else EXPECT_EQ(mode_of(entry.path()) & 077, 0u) << entry.path();
  }
  EXPECT_EQ(mode_of(folder / "keystrokes-0.json"), 0600u);
  for (const char* line : {"[Recorder] Recorder started. version=kestrova-test target=Display { display_id: ",
                           "[Recorder] Display plan: DisplayPlan {", "[Recorder] Session 0 started. processTimeStartMs=",
                           "[Recorder] Session 0 camera finished. frames=", "[Recorder] Session 1 video finished. frames=",
                           "[Recorder] Session 1 ended. durationMs=", "[Recorder] Recording complete. sessions=2 durationMs="}) {
    EXPECT_TRUE(log_has(folder, line)) << line << "\n" << log_of(folder);
  }
}

// Without audio the camera is channel 2. A resume whose camera cannot begin
// ends the input session it had begun, and a later resume still gives
// session 1.
TEST(RecordingControllerLive, AResumeFailingAtTheCameraLeavesNoWorkerWriting) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder scratch("camera-fails");
  const fs::path folder = scratch / "rec";
  RecordingConfig config = live_config(folder);
  config.camera = std::string(kTestCameraName);
  config.record_input = true;

  auto started = start_recording(config);
  ASSERT_TRUE(started) << started.error().display();
  auto controller = std::move(*started);
  EXPECT_EQ(controller->description().camera->channel, 2u);
  std::this_thread::sleep_for(800ms);
  ASSERT_TRUE(end_session(*controller));
  EXPECT_TRUE(fs::exists(folder / "channel-2-camera-0.m3u8"));
  {
    kr::test::TempFolder empty("no-ffmpeg");
    ScopedEnv path("PATH", empty.path().string());
    ScopedEnv missing("KR_FFMPEG", (empty / "ffmpeg").string());
    auto resumed = start_session(*controller);
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error(), RecordingError::ffmpeg_not_found());
  }
  EXPECT_EQ(recorder_status(*controller), RecorderState{});
  EXPECT_FALSE(controller->running_session());
  EXPECT_FALSE(fs::exists(folder / "channel-1-display-1.m3u8"));
  // The encoders start before the input's session: it never began, and no
  // half-written file of it is left.
  for (const char* name : {"keystrokes-1.json", "mouseclicks-1.json", "mousemoves-1.json"})
    EXPECT_FALSE(fs::exists(folder / name)) << name;

  ASSERT_TRUE(start_session(*controller));
  std::this_thread::sleep_for(800ms);
  auto completed = complete_recording(std::move(controller));
  ASSERT_TRUE(completed) << completed.error().display();
  EXPECT_EQ(completed->sessions.size(), 2u);
  EXPECT_TRUE(fs::exists(folder / "channel-2-camera-1.m3u8"));
  EXPECT_TRUE(fs::exists(folder / "channel-1-display-1.m3u8"));
}

// A display whose grabber dies and a system-sound encoder that fails: both
// are logged at the pause, the first is returned and the state is Failed;
// completing still writes the metadata and hands it back with the error.
TEST(RecordingControllerLive, TwoWorkerFailuresAtASessionEnd) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  kr::test::TempFolder scratch("two-fail");
  const std::string script =
      "case \" $* \" in *\" -devices \"*) printf ' D  x11grab         X11 screen capture\\n'; exit 0;; esac\n"
      "exit 3";
  ScopedEnv ffmpeg("KR_FFMPEG", kr::test::write_fake_program(scratch / "bin", "ffmpeg", script).string());
  platform::fake::FakeDisplayService displays;
  platform::fake::FakeWindowService windows;
  displays.displays = {{.id = 1, .device_name = "screen", .pixels = {0, 0, 640, 480}, .primary = true}};
  RecorderServices recorder_services = RecorderServices::system();
  RecorderServices fake_display{
      DisplayCaptureServices{displays, windows, ":99", std::make_shared<platform::fake::FakeScreenGrabberService>()},
      recorder_services.audio,
                                recorder_services.input, recorder_services.cursor};

  const fs::path folder = scratch / "rec";
  RecordingConfig config = live_config(folder);
  config.source = CaptureSource::Display{1};
  config.system_audio = true;
  auto started = start_recording(config, nullptr, fake_display);
  ASSERT_TRUE(started) << started.error().display();
  auto controller = std::move(*started);
  std::this_thread::sleep_for(500ms);
  auto ended = end_session(*controller);
  ASSERT_FALSE(ended);
  const std::string first = ended.error().display();
  EXPECT_EQ(controller->state().failure, first);
  EXPECT_EQ(controller->state().kind, RecorderState::Kind::Failed);
  // The status shows the display's own failure, which it keeps.
  EXPECT_EQ(recorder_status(*controller).failure, "capture: DisplayRecorder: ffmpeg exited with exit code: 3");
  const std::string log = log_of(folder);
  EXPECT_NE(log.find("error    [Recorder] systemAudio: " + first), std::string::npos) << log;
  EXPECT_NE(log.find("error    [Recorder] video: capture: DisplayRecorder: ffmpeg exited with"), std::string::npos)
      << log;
  EXPECT_EQ(metadata_of(folder).sessions.size(), 1u);

  auto completed = complete_recording(std::move(controller));
  ASSERT_FALSE(completed);
  EXPECT_EQ(completed.error().error.kind(), RecordingError::Kind::Capture);
  ASSERT_TRUE(completed.error().metadata);
  EXPECT_EQ(completed.error().metadata->state, "complete");
  EXPECT_EQ(metadata_of(folder).state, "complete");
  // The encoder wrote no picture: the session ends where its picture does,
  // at its start, and the failure says so.
  ASSERT_TRUE(completed.error().notice);
  EXPECT_TRUE(completed.error().notice->starts_with("The recording holds 0.0 s of picture of the "))
      << *completed.error().notice;
  EXPECT_NE(completed.error().display().find(". The recording holds 0.0 s of picture"), std::string::npos);
  EXPECT_LT(completed.error().metadata->sessions[0].durationMs, 100);
}

TEST(RecordingController, APlaylistsLengthIsTheSumOfItsSegments) {
  kr::test::TempFolder folder("playlist");
  const fs::path playlist = folder / "p.m3u8";
  const std::pair<const char*, double> cases[] = {
      {"#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.000000,\na.m4s\n#EXTINF:1.516667,\nb.m4s\n#EXT-X-ENDLIST\n",
       3516.667},
      {"#EXTM3U\n", 0},
      {"#EXTM3U\n#EXTINF:x,\n#EXTINF:-1,\n#EXTINF:0.5\n", 500},
  };
  for (const auto& [text, ms] : cases) {
    std::ofstream(playlist) << text;
    ASSERT_TRUE(playlist_length_ms(playlist)) << text;
    EXPECT_NEAR(*playlist_length_ms(playlist), ms, 0.01) << text;
  }
  EXPECT_EQ(playlist_length_ms(folder / "missing.m3u8"), std::nullopt);
}

TEST(RecordingControllerLive, CancelRemovesTheFolder) {
  KR_TEST_SERVICES_OR_FAIL(services);
  (void)services;
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder scratch("cancel");
  const fs::path folder = scratch / "rec";
  auto started = start_recording(live_config(folder));
  ASSERT_TRUE(started) << started.error().display();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(fs::exists(folder / "channel-1-display-0.m3u8") || fs::exists(folder / "metadata.json"));
  cancel_recording(std::move(*started));
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace kr::recording

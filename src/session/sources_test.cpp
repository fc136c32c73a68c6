#include "session/sources.hpp"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "platform/process.hpp"
#include "session/session_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

std::string session_json(const std::string& file, double start_ms = 1000, double duration_ms = 4000,
                         const std::string& more = "") {
  std::string json = "{\"durationMs\": " + std::to_string(duration_ms) +
                     ", \"processTimeStartMs\": " + std::to_string(start_ms) +
                     ", \"processTimeEndMs\": " + std::to_string(start_ms + duration_ms) +
                     ", \"unixStartMs\": 1700000000000, \"unixEndMs\": 1700000004000";
  if (!file.empty()) json += ", \"outputFilename\": \"" + file + "\"";
  if (!more.empty()) json += ", " + more;
  return json + "}";
}

std::string recorder_json(const std::string& type, const std::vector<std::string>& sessions,
                          const std::string& configuration = "{}") {
  std::string json = "{\"id\": \"" + type + "-1\", \"type\": \"" + type + "\", \"configuration\": " + configuration +
                     ", \"sessions\": [";
  for (std::size_t i = 0; i < sessions.size(); ++i) json += (i ? ", " : "") + sessions[i];
  return json + "]}";
}

// Packages made on the spot around a small video ("screen.mp4", 64 x 36 at
// 25 fps, 0.48 s) and a sound ("sound.m4a").
class Locate : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = dir_ / "media";
    fs::create_directories(media_);
    run({"-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:duration=0.48", "-c:v", "libx264", "-pix_fmt", "yuv420p",
         (media_ / "screen.mp4").string()});
    run({"-f", "lavfi", "-i", "sine=duration=0.3", "-c:a", "aac", (media_ / "sound.m4a").string()});
  }

  static void run(std::vector<std::string> args) {
    platform::Command command = media::ffmpeg_command_for("/usr/bin/ffmpeg");
    command.args_from({"-y", "-loglevel", "error"});
    for (auto& a : args) command.arg(std::move(a));
    auto out = platform::run_to_completion(command);
    ASSERT_TRUE(out && out->status.success()) << command.display();
  }

  // A package whose recording holds the media files and `recorders`.
  project::PackageFiles package(const std::vector<std::string>& recorders) {
    const fs::path folder = dir_ / ("package-" + std::to_string(++packages_));
    fs::create_directories(folder / "recording");
    for (const char* name : {"screen.mp4", "sound.m4a"}) fs::copy_file(media_ / name, folder / "recording" / name);
    std::string json = "{\"recorders\": [";
    for (std::size_t i = 0; i < recorders.size(); ++i) json += (i ? ", " : "") + recorders[i];
    std::ofstream(folder / "recording" / "metadata.json") << json << "], \"sessions\": []}";
    return testing::package_at(folder);
  }

  ScopedEnv no_ffmpeg_override_{"KR_FFMPEG", std::nullopt};
  ScopedEnv no_ffprobe_override_{"KR_FFPROBE", std::nullopt};
  ScopedEnv no_debug_camera_{"KR_DEBUG_CAMERA", std::nullopt};
  kr::test::TempFolder dir_{"kr_session"};
  fs::path media_;
  int packages_ = 0;
};

TEST_F(Locate, FailuresInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> recorders;
    std::string chain;
  };
  const Case cases[] = {
      {"no screen recorder", {recorder_json("microphone", {session_json("sound.m4a")})},
       "no display/window recorder in metadata"},
      {"a display without sessions", {recorder_json("display", {})}, "display recorder has no sessions"},
      {"only a later session has a file",
       {recorder_json("display", {session_json("missing.mp4"), session_json("screen.mp4")})},
       "display media file missing"},
      {"a display without a name", {recorder_json("display", {session_json("")})}, "display media file missing"},
      {"a file without pictures", {recorder_json("display", {session_json("sound.m4a")})},
       "display media has no video stream"},
  };
  for (const Case& c : cases) {
    auto located = locate_recording_sources(package(c.recorders));
    ASSERT_FALSE(located) << c.name;
    EXPECT_EQ(located.error().chain(), c.chain) << c.name;
  }

  project::PackageFiles without_metadata = testing::package_at(dir_ / "media");
  auto none = locate_recording_sources(without_metadata);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().chain(), "package has no recording/metadata.json");
  EXPECT_EQ(none.error().with_context("locating the screen recording").chain(),
            "locating the screen recording: package has no recording/metadata.json");

  // Not a video at all: the probe's error.
  project::PackageFiles broken = package({recorder_json("display", {session_json("noise.mp4")})});
  std::ofstream(broken.path / "recording" / "noise.mp4") << "not a video";
  auto probed = locate_recording_sources(broken);
  ASSERT_FALSE(probed);
  ASSERT_TRUE(probed.error().media_error());
  EXPECT_EQ(probed.error().media_error()->kind, media::MediaError::Kind::FfmpegFailed);
}

TEST_F(Locate, ChoosesRecordersAndRectangles) {
  const std::string bounds = "\"bounds\": {\"x\": 10, \"y\": 20, \"width\": 800, \"height\": 600}";
  const std::string flat_bounds = "\"bounds\": {\"x\": 10, \"y\": 20, \"width\": 0, \"height\": 600}";
  const std::string crop = R"({"cropRect": {"x": 5, "y": 6, "width": 640, "height": 360}})";
  const std::string bad_crop = R"({"cropRect": {"x": 5, "y": 6, "width": 640, "height": -1}})";
  using Check = std::function<void(const RecordingSources&)>;
  struct Case {
    const char* name;
    std::vector<std::string> recorders;
    Check check;
  };
  auto rect_is = [](double x, double y, double w, double h) {
    return [=](const RecordingSources& s) {
      EXPECT_EQ(s.capture_rect, (project::Rect{x, y, w, h}));
    };
  };
  const Case cases[] = {
      {"the display wins over a window listed first",
       {recorder_json("window", {session_json("screen.mp4", 1000, 4000, flat_bounds)}),
        recorder_json("display", {session_json("screen.mp4", 2000, 4000, bounds)})},
       [](const RecordingSources& s) {
         EXPECT_EQ(s.display_start_ms, 2000);
         EXPECT_EQ(s.capture_rect, (project::Rect{10, 20, 800, 600}));
       }},
      {"a window alone", {recorder_json("window", {session_json("screen.mp4", 3000)})},
       [](const RecordingSources& s) { EXPECT_EQ(s.display_start_ms, 3000); }},
      {"bounds", {recorder_json("display", {session_json("screen.mp4", 1000, 4000, bounds)}, crop)},
       rect_is(10, 20, 800, 600)},
      {"flat bounds give way to the crop",
       {recorder_json("display", {session_json("screen.mp4", 1000, 4000, flat_bounds)}, crop)},
       rect_is(5, 6, 640, 360)},
      {"no bounds: the crop", {recorder_json("display", {session_json("screen.mp4")}, crop)},
       rect_is(5, 6, 640, 360)},
      {"a flat crop gives way to the video's size",
       {recorder_json("display", {session_json("screen.mp4", 1000, 4000, flat_bounds)}, bad_crop)},
       rect_is(0, 0, 64, 36)},
      {"neither: the video's size", {recorder_json("display", {session_json("screen.mp4")})}, rect_is(0, 0, 64, 36)},
      {"a webcam without files gives way to a camera",
       {recorder_json("display", {session_json("screen.mp4", 1000)}),
        recorder_json("webcam", {session_json("gone.mp4", 900)}),
        recorder_json("camera", {session_json("missing.mp4", 950), session_json("screen.mp4", 960)})},
       [](const RecordingSources& s) {
         ASSERT_EQ(s.camera_files.size(), 1u);
         EXPECT_EQ(s.camera_files[0].filename(), "screen.mp4");
         EXPECT_EQ(s.camera_offset_ms, 50);  // from the camera's first session, which has no file
       }},
      {"a webcam with a file wins",
       {recorder_json("display", {session_json("screen.mp4", 1000)}),
        recorder_json("camera", {session_json("screen.mp4", 990)}),
        recorder_json("webcam", {session_json("sound.m4a", 900), session_json("missing.mp4", 901)})},
       [](const RecordingSources& s) {
         ASSERT_EQ(s.camera_files.size(), 1u);
         EXPECT_EQ(s.camera_files[0].filename(), "sound.m4a");
         EXPECT_EQ(s.camera_offset_ms, 100);
       }},
      {"audio files in recorder and session order",
       {recorder_json("microphone", {session_json("sound.m4a"), session_json("gone.m4a")}),
        recorder_json("display", {session_json("screen.mp4")}),
        recorder_json("systemAudio", {session_json("sound.m4a")}),
        recorder_json("microphone", {session_json("screen.mp4")})},
       [](const RecordingSources& s) {
         ASSERT_EQ(s.microphone_files.size(), 2u);
         EXPECT_EQ(s.microphone_files[0].filename(), "sound.m4a");
         EXPECT_EQ(s.microphone_files[1].filename(), "screen.mp4");
         ASSERT_EQ(s.system_audio_files.size(), 1u);
         EXPECT_TRUE(s.camera_files.empty());
         EXPECT_EQ(s.camera_offset_ms, 0);
       }},
      {"the stream and the probe",
       {recorder_json("display", {session_json("screen.mp4", 1000, 4000)},
                      R"({"krBoundsMoves": [[500, 1, 2]], "krParts": [{"startMs": 0, "rect01": [0, 0, 1, 1]}]})")},
       [](const RecordingSources& s) {
         EXPECT_EQ(s.video_width, 64u);
         EXPECT_EQ(s.video_height, 36u);
         EXPECT_EQ(s.fps, 25);
         EXPECT_NEAR(s.duration_ms, 480, 1);  // the probe's, not the session's 4000
         EXPECT_EQ(s.display_file.filename(), "screen.mp4");
         EXPECT_EQ(s.bounds_moves, (std::vector<project::BoundsMove>{{500, 1, 2}}));
         ASSERT_EQ(s.parts.size(), 1u);
         ASSERT_EQ(s.display_pieces.size(), 1u);
         EXPECT_TRUE(s.display_pieces[0].probe);
         EXPECT_EQ(s.session_starts_ms, std::vector<double>{0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto located = locate_recording_sources(package(c.recorders));
    ASSERT_TRUE(located) << located.error().chain();
    c.check(*located);
  }
}

TEST_F(Locate, DebugCamera) {
  const auto recorders = std::vector<std::string>{recorder_json("display", {session_json("screen.mp4", 1000)}),
                                                  recorder_json("camera", {session_json("sound.m4a", 900)})};
  {
    ScopedEnv missing("KR_DEBUG_CAMERA", (dir_ / "nothing.mp4").string());
    auto located = locate_recording_sources(package(recorders));
    ASSERT_TRUE(located);
    EXPECT_EQ(located->camera_files.at(0).filename(), "sound.m4a");
    EXPECT_EQ(located->camera_offset_ms, 100);
  }
  {
    ScopedEnv folder("KR_DEBUG_CAMERA", media_.string());
    EXPECT_EQ(locate_recording_sources(package(recorders))->camera_files.at(0).filename(), "sound.m4a");
  }
  ScopedEnv file("KR_DEBUG_CAMERA", (media_ / "screen.mp4").string());
  auto located = locate_recording_sources(package(recorders));
  ASSERT_TRUE(located);
  EXPECT_EQ(located->camera_files, std::vector<fs::path>{media_ / "screen.mp4"});
  ASSERT_EQ(located->camera_pieces.size(), 1u);
  EXPECT_EQ(located->camera_pieces[0].file, media_ / "screen.mp4");
  EXPECT_EQ(located->camera_offset_ms, 0);
}

TEST_F(Locate, DurationFallsBackToTheStreamThenToTheSession) {
  struct Case {
    const char* probe;
    double duration_ms;
  };
  const Case cases[] = {
      {R"({"streams": [{"index": 0, "codec_type": "video", "width": 64, "height": 36, "duration": "1.25"}],
           "format": {"format_name": "mov"}})",
       1250},
      {R"({"streams": [{"index": 0, "codec_type": "audio", "duration": "7"},
                       {"index": 1, "codec_type": "video", "width": 64, "height": 36}]})",
       7000},
      {R"({"streams": [{"index": 0, "codec_type": "video", "width": 64, "height": 36}], "format": {}})", 4321},
      {R"({"streams": [{"index": 0, "codec_type": "video", "duration": "N/A"}], "format": {}})", 4321},
  };
  for (const Case& c : cases) {
    const fs::path script = dir_ / "ffprobe";
    std::ofstream(script) << "#!/bin/sh\ncat <<'EOF'\n" << c.probe << "\nEOF\n";
    fs::permissions(script, fs::perms::owner_all);
    ScopedEnv fake("KR_FFPROBE", script.string());
    auto located = locate_recording_sources(package({recorder_json("display", {session_json("screen.mp4", 0, 4321)})}));
    ASSERT_TRUE(located) << located.error().chain();
    EXPECT_EQ(located->duration_ms, c.duration_ms) << c.probe;
  }
}

// Recordings as the recorder makes them.
class GeneratedRecording : public ::testing::Test {
 protected:
  ScopedEnv no_ffmpeg_override_{"KR_FFMPEG", std::nullopt};
  ScopedEnv no_ffprobe_override_{"KR_FFPROBE", std::nullopt};
  ScopedEnv no_debug_camera_{"KR_DEBUG_CAMERA", std::nullopt};
};

TEST_F(GeneratedRecording, LocatesEveryChannel) {
  const kr::test::RecordingSpec spec{.session_ms = {2000, 1000}, .camera = true};
  auto package = testing::generated_package(spec);
  ASSERT_TRUE(package);
  auto located = locate_recording_sources(*package);
  ASSERT_TRUE(located) << located.error().chain();
  const fs::path folder = package->path / "recording";
  EXPECT_EQ(located->display_file, folder / "channel-1-display-0.m3u8");
  EXPECT_EQ(located->fps, 60);
  EXPECT_EQ(located->video_width, 320u);
  EXPECT_EQ(located->capture_rect, (project::Rect{0, 0, 320, 180}));
  EXPECT_EQ(located->display_start_ms, spec.process_start_ms);
  EXPECT_EQ(located->duration_ms, 3000);  // both sessions
  EXPECT_EQ(located->session_starts_ms, (std::vector<double>{0, 2000}));
  ASSERT_EQ(located->display_pieces.size(), 2u);
  EXPECT_EQ(located->display_pieces[1].file, folder / "channel-1-display-1.m3u8");
  EXPECT_EQ(located->display_pieces[1].start_ms, 2000);
  EXPECT_EQ(located->microphone_files,
            (std::vector<fs::path>{folder / "channel-2-microphone-0.m4a", folder / "channel-2-microphone-1.m4a"}));
  // Each microphone file holds its own session's stretch of source time.
  EXPECT_EQ(located->microphone_pieces,
            (std::vector<AudioPiece>{{folder / "channel-2-microphone-0.m4a", 0, 2000},
                                     {folder / "channel-2-microphone-1.m4a", 2000}}));
  EXPECT_EQ(located->camera_files,
            (std::vector<fs::path>{folder / "channel-3-camera-0.m3u8", folder / "channel-3-camera-1.m3u8"}));
  EXPECT_EQ(located->camera_offset_ms, 0);
  EXPECT_EQ(located->camera_pieces.at(1).start_ms, 2000);

  // One session: the probed duration.
  auto single = testing::generated_package({.session_ms = {2000}, .microphone = false});
  ASSERT_TRUE(single);
  auto one = locate_recording_sources(*single);
  ASSERT_TRUE(one) << one.error().chain();
  EXPECT_NEAR(one->duration_ms, 2000, 20);
  EXPECT_TRUE(one->microphone_files.empty());
}

// A segment gone from the middle of a playlist: the open names it instead
// of letting the frames of its span repeat the frame before them.
TEST_F(GeneratedRecording, AMissingMiddleSegmentFailsTheOpenWithItsName) {
  const kr::test::RecordingSpec spec{.session_ms = {6000}, .preset = "ultrafast", .microphone = false,
                                     .input_events = false};
  auto shared = kr::test::shared_recording_folder(spec);
  ASSERT_TRUE(shared) << shared.error().text();
  kr::test::TempFolder scratch;
  fs::copy(*shared, scratch / "recording", fs::copy_options::recursive);
  ASSERT_TRUE(locate_recording_sources(testing::package_at(scratch.path())));

  fs::remove(scratch / "recording" / "channel-1-display-0-0002.m4s");
  auto located = locate_recording_sources(testing::package_at(scratch.path()));
  ASSERT_FALSE(located);
  EXPECT_EQ(located.error().chain(),
            "The screen recording is missing its segment \"channel-1-display-0-0002.m4s\", so it cannot be opened.");
}

TEST_F(GeneratedRecording, InputEventsRunInSourceTime) {
  const kr::test::RecordingSpec spec{.session_ms = {2000, 2000}, .microphone = false};
  auto package = testing::generated_package(spec);
  ASSERT_TRUE(package);
  auto sources = locate_recording_sources(*package);
  ASSERT_TRUE(sources);
  auto timeline = load_session_input_timeline(*sources, *package);
  ASSERT_TRUE(timeline) << timeline.error().chain();
  // Eight moves a session, then the clicks' positions among them.
  ASSERT_EQ(timeline->mouse_points.size(), 2u * (8 + 2));
  EXPECT_EQ(timeline->mouse_points[0].time_ms, kr::test::kFirstMoveMs);
  EXPECT_EQ(timeline->mouse_points[0].y, 20);
  const auto second = std::find_if(timeline->mouse_points.begin(), timeline->mouse_points.end(),
                                   [](const engine::MousePoint& p) { return p.y == 21; });
  ASSERT_NE(second, timeline->mouse_points.end());
  EXPECT_EQ(second->time_ms, 2000 + kr::test::kFirstMoveMs);
  ASSERT_EQ(timeline->clicks.size(), 4u);
  EXPECT_EQ(timeline->clicks[2].time_ms, 2000 + kr::test::kPressMs);
  EXPECT_EQ(timeline->key_down_times, (std::vector<double>{kr::test::kKeyMs, 2000 + kr::test::kKeyMs}));
  EXPECT_EQ(timeline->cursor_types, std::vector<std::string>{"arrow"});

  // One session: as the recorder's clock gives it, from the input session's start.
  auto single = testing::generated_package({.session_ms = {2000}, .microphone = false});
  ASSERT_TRUE(single);
  auto single_sources = locate_recording_sources(*single);
  ASSERT_TRUE(single_sources);
  auto one = load_session_input_timeline(*single_sources, *single);
  ASSERT_TRUE(one) << one.error().chain();
  ASSERT_EQ(one->mouse_points.size(), 10u);
  EXPECT_EQ(one->keystrokes.size(), 1u);
  EXPECT_EQ(one->keystrokes[0].time_ms, kr::test::kKeyMs);
}

TEST_F(Locate, InputTimelineFailures) {
  const std::string display = recorder_json("display", {session_json("screen.mp4")});
  const std::string events =
      "\"mouseMovesFilename\": \"moves.json\", \"mouseClicksFilename\": \"clicks.json\", "
      "\"keyStrokesFilename\": \"keys.json\"";
  struct Case {
    const char* name;
    std::vector<std::string> recorders;
    std::string chain;
  };
  const Case cases[] = {
      {"no input recorder", {display}, "no input recorder"},
      {"no sessions", {display, recorder_json("input", {})}, "input recorder has no sessions"},
  };
  for (const Case& c : cases) {
    project::PackageFiles p = package(c.recorders);
    auto sources = locate_recording_sources(p);
    ASSERT_TRUE(sources) << c.name;
    auto timeline = load_session_input_timeline(*sources, p);
    ASSERT_FALSE(timeline) << c.name;
    EXPECT_EQ(timeline.error().chain(), c.chain) << c.name;
  }
  project::PackageFiles p = package({display, recorder_json("input", {session_json("", 1000, 4000, events)})});
  std::ofstream(p.path / "recording" / "moves.json") << "[{\"type\": ";
  std::ofstream(p.path / "recording" / "clicks.json") << "[]";
  std::ofstream(p.path / "recording" / "keys.json") << "[1]";
  auto sources = locate_recording_sources(p);
  ASSERT_TRUE(sources);
  auto unreadable = load_session_input_timeline(*sources, p);
  ASSERT_FALSE(unreadable);
  ASSERT_TRUE(unreadable.error().project_error());
  EXPECT_EQ(unreadable.error().project_error()->kind(), core::ProjectError::Kind::Json);

  project::PackageFiles none = testing::package_at(dir_ / "media");
  EXPECT_EQ(load_session_input_timeline(*sources, none).error().chain(), "no recording");
}

}  // namespace
}  // namespace kr::session

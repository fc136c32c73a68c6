#include "recording/video_to_recording.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_job.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::run_test_ffmpeg;
using Args = std::vector<std::string>;

Args concat(std::initializer_list<Args> lists) {
  Args out;
  for (const Args& list : lists) out.insert(out.end(), list.begin(), list.end());
  return out;
}

const Args kHead = {"-y", "-nostdin", "-hide_banner", "-loglevel", "error", "-progress", "pipe:1", "-nostats",
                    "-protocol_whitelist", "file", "-i", "/videos/clip.mov", "-map", "0:v:0"};
const Args kSound = {"-map", "0:a:0", "-vn", "-c:a", "aac", "-b:a", "160k", "-ar", "48000", "-ac", "1",
                     "channel-2-microphone-0.m4a"};

VideoProbe probe(std::string codec, std::uint32_t width, std::uint32_t height, std::uint32_t rotation, bool sound) {
  return VideoProbe{.codec_name = std::move(codec), .duration_ms = 1000, .fps = 30, .base_fps = 30, .width = width,
                    .height = height, .rotation = rotation, .has_audio = sound};
}

// A probe of a video whose frames come at `fps` on average over `seconds`
// on a grid of `base_fps`.
VideoProbe timed(double fps, double base_fps, double seconds) {
  VideoProbe p = probe("h264", 1920, 1080, 0, true);
  p.fps = fps;
  p.base_fps = base_fps;
  p.duration_ms = seconds * 1000;
  return p;
}

TEST(VideoToRecording, Arguments) {
  ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  const Args hls = hls_output_args("channel-1-display-0");
  ASSERT_EQ(hls.size(), 19u);
  auto encoded = [](std::uint64_t rate) { return h264_encoder_args("channel-1-display", rate, "libx264", 0); };
  struct Case {
    std::string name;
    VideoProbe probe;
    double quality;
    Args expected;
  };
  const Case cases[] = {
      {"h264 copied, with sound", probe("h264", 1920, 1080, 0, true), 0.85,
       concat({kHead, {"-c:v", "copy"}, hls, kSound})},
      {"hevc tagged", probe("hevc", 1920, 1080, 0, false), 0.85, concat({kHead, {"-c:v", "copy", "-tag:v", "hvc1"}, hls})},
      // A rotated video is re-encoded at the rate of its displayed size.
      {"h264 turned", probe("h264", 1080, 1920, 90, true), 0.85, concat({kHead, encoded(8132811), kSound})},
      {"hevc turned", probe("hevc", 1920, 1080, 180, false), 0.85, concat({kHead, encoded(8132811)})},
      {"vp9", probe("vp9", 1920, 1080, 0, false), 0.85, concat({kHead, encoded(8132811)})},
      {"prores", probe("prores", 1280, 720, 0, true), 1.7, concat({kHead, encoded(5421874), kSound})},
      {"the rate's floor", probe("vp9", 640, 360, 0, false), 0.85, concat({kHead, encoded(1500000)})},
      {"the rate's cap", probe("vp9", 7680, 4320, 0, false), 0.85, concat({kHead, encoded(80000000)})},
      {"no codec", probe("", 320, 240, 0, false), 0.85, concat({kHead, encoded(1500000)})},
      // Frames at changing rates are copied first, too.
      {"h264 at changing rates", timed(20.4, 30, 9.92), 0.85, concat({kHead, {"-c:v", "copy"}, hls, kSound})},
  };
  for (const Case& c : cases) EXPECT_EQ(video_to_recording_args("/videos/clip.mov", c.probe, c.quality), c.expected) << c.name;

  // Encoded again when the copy came out short: frames at changing rates on
  // a constant grid of the base rate, steady ones as they come.
  const std::pair<VideoProbe, Args> again[] = {
      {timed(20.4, 30, 9.92), concat({kHead, {"-fps_mode", "cfr", "-r", "30.000"}, encoded(8132811), kSound})},
      {timed(20, 30000.0 / 1001, 10), concat({kHead, {"-fps_mode", "cfr", "-r", "30000/1001"}, encoded(8132811), kSound})},
      {timed(30, 30, 10), concat({kHead, encoded(8132811), kSound})},
  };
  for (const auto& [p, expected] : again)
    EXPECT_EQ(video_to_recording_args("/videos/clip.mov", p, 0.85, VideoCopy::Never), expected) << p.fps;

  struct Rate {
    std::uint32_t width, height;
    double quality;
    std::uint64_t rate;
  };
  const Rate rates[] = {
      {1920, 1080, 0.85, 8132811},   {1920, 1080, 2.0, 12199217},  // the factor is capped at 1.5
      {3840, 2160, 0.1, 9759374},                                 // and raised to 0.3
      {640, 360, 0.85, 1500000},     {7680, 4320, 0.85, 80000000}, {1920, 1080, NAN, 2439843},
  };
  for (const Rate& r : rates)
    EXPECT_EQ(video_import_bitrate(r.width, r.height, r.quality), r.rate) << r.width << " " << r.quality;
}

TEST(VideoToRecording, OnlySteadyFramesAreCopied) {
  struct Case {
    VideoProbe probe;
    bool steady;
    double rate;
  };
  const Case cases[] = {
      {timed(30, 30, 600), true, 30},
      {timed(29.97, 30000.0 / 1001, 3600), true, 30000.0 / 1001},
      {timed(29.999, 30, 600), true, 30},         // 0.6 frames short over ten minutes
      {timed(29.99, 30, 600), false, 30},         // 6 frames short
      {timed(20.16, 30, 9.92), false, 30},        // 30 and 10 frames a second in turn
      {timed(22.5, 30, 9.98), false, 30},         // a phone going from 30 to 15 in low light
      {timed(58, 90000, 10), false, 58},          // a timestamp grid, not a frame rate
      {timed(30, 0, 10), false, 30},              // no base rate given
      {timed(500, 0, 10), false, 120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(video_frames_steady(c.probe), c.steady) << c.probe.fps << " on " << c.probe.base_fps;
    EXPECT_DOUBLE_EQ(video_import_frame_rate(c.probe), c.rate) << c.probe.fps << " on " << c.probe.base_fps;
  }
}

TEST(VideoToRecording, SourcePathsAreAbsolute) {
  const fs::path cwd = fs::current_path();
  const Args args = video_to_recording_args("-clip.mp4", probe("h264", 64, 36, 0, false), 0.85);
  const auto input = std::find(args.begin(), args.end(), "-i");
  ASSERT_NE(input, args.end());
  EXPECT_EQ(*(input + 1), (cwd / "-clip.mp4").string());
  EXPECT_EQ(*(input - 2), "-protocol_whitelist");
}

TEST(VideoToRecording, ConvertsVideosWithFfmpeg) {
  ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  ScopedEnv ffprobe("KR_FFPROBE", "/usr/bin/ffprobe");
  ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
  kr::test::TempFolder root("video-import");
  const fs::path plain = root / "plain.mp4";
  const fs::path turned = root / "turned.mov";
  run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30", "-f", "lavfi", "-i", "sine=frequency=440", "-t",
              "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", plain.string()});
  // A phone's turned video, in a codec that cannot be copied; the turn is
  // tagged on a copy of the stream (an encoder drops the tag).
  run_test_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=30", "-t", "1", "-c:v", "mpeg4",
              (root / "upright.mov").string()});
  run_test_ffmpeg({"-i", (root / "upright.mov").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", turned.string()});

  struct Case {
    fs::path source;
    bool sound;
    std::uint32_t width, height;
  };
  for (const Case& c : {Case{plain, true, 160, 90}, Case{turned, false, 90, 160}}) {
    auto source = ffprobe_json(c.source);
    ASSERT_TRUE(source) << source.error().display();
    EXPECT_EQ((std::pair{source->width, source->height}), (std::pair{c.width, c.height})) << c.source;
    const fs::path folder = root / ("recording-" + c.source.stem().string());
    fs::create_directories(folder);
    core::Progress progress;
    auto converted = run_ffmpeg_job(video_to_recording_args(c.source, *source, kVideoImportQuality), folder,
                                    "import the video", source->duration_ms, progress, core::CancelFlag());
    ASSERT_TRUE(converted) << converted.error().display();
    EXPECT_GT(progress.done(), 0u);
    EXPECT_TRUE(fs::is_regular_file(folder / "channel-1-display-0-0000.mp4")) << c.source;
    EXPECT_TRUE(fs::is_regular_file(folder / "channel-1-display-0-0001.m4s")) << c.source;
    EXPECT_EQ(fs::exists(folder / "channel-2-microphone-0.m4a"), c.sound) << c.source;

    auto picture = ffprobe_json(folder / "channel-1-display-0.m3u8", media::InputOrigin::OwnRecording);
    ASSERT_TRUE(picture) << picture.error().display();
    EXPECT_EQ(picture->codec_name, "h264");
    EXPECT_EQ(picture->width, c.width) << c.source;  // upright
    EXPECT_EQ(picture->height, c.height) << c.source;
    EXPECT_EQ(picture->rotation, 0u);
    EXPECT_NEAR(picture->duration_ms, source->duration_ms, 100) << c.source;
    if (c.sound) {
      auto sound = ffprobe_json(folder / "channel-2-microphone-0.m4a");
      EXPECT_FALSE(sound);  // a sound file has no picture
      EXPECT_EQ(sound.error().text(), "the file has no video");
    }
  }
}

}  // namespace
}  // namespace kr::recording

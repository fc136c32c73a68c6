#include "recording/video_probe.hpp"

#include <unistd.h>

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// A reply with one video stream of 1920 x 1080 whose members after the size
// are `video_tail`, the streams `before` and `after` around it, and a format
// duration member `format`.
std::string reply(std::string_view video_tail, std::string_view format = R"("duration":"12.500000")",
                  std::string_view before = "", std::string_view after = "") {
  return R"({"streams":[)" + std::string(before) +
         R"({"index":0,"codec_type":"video","codec_name":"h264","width":1920,"height":1080)" + std::string(video_tail) + "}" +
         std::string(after) + R"(],"format":{)" + std::string(format) + "}}";
}

Result<VideoProbe, RecordingError> parse(const std::string& text) {
  auto info = media::read_media_info(text);
  EXPECT_TRUE(info) << text << "\n" << info.error().display();
  return parse_video_probe(*info);
}

TEST(VideoProbe, Reduction) {
  struct Case {
    std::string text;
    std::uint32_t rotation, width, height;
    double fps, duration_ms;
    bool has_audio;
  };
  const std::string audio = R"({"index":1,"codec_type":"audio","codec_name":"aac"},)";
  const Case cases[] = {
      {reply(R"(,"avg_frame_rate":"30/1")"), 0, 1920, 1080, 30, 12500, false},
      {reply(R"(,"side_data_list":[{"rotation":-90}])"), 270, 1080, 1920, 60, 12500, false},
      {reply(R"(,"side_data_list":[{"side_data_type":"x"},{"rotation":"90"},{"rotation":450.4}])"), 90, 1080, 1920,
       60, 12500, false},
      {reply(R"(,"side_data_list":[{"rotation":180}],"tags":{"rotate":"90"})"), 180, 1920, 1080, 60, 12500, false},
      {reply(R"(,"side_data_list":[{"rotation":-1e300}])"), 232, 1920, 1080, 60, 12500, false},
      {reply(R"(,"tags":{"rotate":"90"})"), 90, 1080, 1920, 60, 12500, false},
      {reply(R"(,"tags":{"rotate":"abc"})"), 0, 1920, 1080, 60, 12500, false},
      {reply(R"(,"tags":{"rotate":-270})"), 0, 1920, 1080, 60, 12500, false},
      {reply(R"(,"avg_frame_rate":"0/0")"), 0, 1920, 1080, 60, 12500, false},
      {reply(R"(,"avg_frame_rate":"30")"), 0, 1920, 1080, 60, 12500, false},
      {reply(R"(,"avg_frame_rate":"-30/1")"), 0, 1920, 1080, 60, 12500, false},
      {reply(R"(,"avg_frame_rate":"25/x")"), 0, 1920, 1080, 60, 12500, false},
      // A format duration that is no number lets the stream's count.
      {reply(R"(,"duration":"3.5")", R"("duration":"N/A")"), 0, 1920, 1080, 60, 3500, false},
      {reply(R"(,"duration":"3.5")", ""), 0, 1920, 1080, 60, 3500, false},
      // Audio anywhere among the streams counts, also before the video.
      {reply("", R"("duration":"1")", audio), 0, 1920, 1080, 60, 1000, true},
      {reply("", R"("duration":"1")", "", "," + audio.substr(0, audio.size() - 1)), 0, 1920, 1080, 60, 1000, true},
  };
  for (const Case& c : cases) {
    auto probe = parse(c.text);
    ASSERT_TRUE(probe) << c.text << "\n" << probe.error().display();
    EXPECT_EQ(probe->rotation, c.rotation) << c.text;
    EXPECT_EQ(probe->width, c.width) << c.text;
    EXPECT_EQ(probe->height, c.height) << c.text;
    EXPECT_DOUBLE_EQ(probe->fps, c.fps) << c.text;
    EXPECT_DOUBLE_EQ(probe->duration_ms, c.duration_ms) << c.text;
    EXPECT_EQ(probe->has_audio, c.has_audio) << c.text;
    EXPECT_EQ(probe->codec_name, "h264");
  }
  auto ntsc = parse(reply(R"(,"avg_frame_rate":"30000/1001")"));
  ASSERT_TRUE(ntsc);
  EXPECT_NEAR(ntsc->fps, 29.97, 0.001);
  auto unnamed =
      parse(R"({"streams":[{"index":0,"codec_type":"video","width":2,"height":2}],"format":{"duration":"1"}})");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->codec_name, "");
}

TEST(VideoProbe, Refusals) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string no_video = "invalid configuration: the file has no video";
  const std::string no_size = "invalid configuration: the video has no picture size";
  const std::string no_duration = "invalid configuration: the video has no duration";
  const Case cases[] = {
      {"{}", no_video},
      {R"({"streams":[{"index":0,"codec_type":"audio"}],"format":{"duration":"1"}})", no_video},
      {R"({"streams":[{"index":0,"codec_type":"Video","width":1,"height":1}],"format":{"duration":"1"}})", no_video},
      {R"({"streams":[{"index":0,"codec_type":"video","height":1080}],"format":{"duration":"1"}})", no_size},
      {R"({"streams":[{"index":0,"codec_type":"video","width":0,"height":1080}],"format":{"duration":"1"}})", no_size},
      {R"({"streams":[{"index":0,"codec_type":"video","width":1920,"height":null}],"format":{"duration":"1"}})",
       no_size},
      // A format duration of zero fails, even when the stream has one.
      {reply(R"(,"duration":"5")", R"("duration":"0.000")"), no_duration},
      {reply(R"(,"duration":"5")", R"("duration":"-1")"), no_duration},
      {reply("", ""), no_duration},
      {reply(R"(,"duration":"N/A")", R"("duration":"N/A")"), no_duration},
      {reply("", R"("duration":"inf")"), no_duration},
  };
  for (const Case& c : cases) {
    auto probe = parse(c.text);
    ASSERT_FALSE(probe) << c.text;
    EXPECT_EQ(probe.error().display(), c.message) << c.text;
  }
  // Values of another kind than ffprobe writes do not read at all
  // (`ffprobe_json` then fails with "ffprobe: <reading error>").
  for (const char* text : {
           R"({"streams":{}})",
           R"({"streams":[{"index":0,"codec_type":"video","width":1920.0,"height":1080}]})",
           R"({"streams":[{"index":0,"codec_type":"video","width":-1,"height":1080}]})",
           R"({"streams":[{"index":0,"codec_type":"video","width":"1920","height":1080}]})",
           R"({"streams":[{"index":0,"codec_type":"video","width":4294967296,"height":1080}]})",
           R"({"streams":[{"codec_type":"video","width":1920,"height":1080}]})",
           R"({"streams":[],"format":{"duration":12.5}})",
       })
    EXPECT_FALSE(media::read_media_info(text)) << text;
}

TEST(VideoProbe, VideoFileNames) {
  kr::test::TempFolder folder("video-names");
  for (const char* name : {"a.MP4", "b.mov", "c.tar.M4v", ".mp4", "d.webm", "e", "f.mp4.txt"})
    std::ofstream(folder / name) << "x";
  fs::create_directory(folder / "folder.mp4");
  fs::create_symlink(folder / "b.mov", folder / "link.mp4");
  fs::create_symlink(folder / "gone.mov", folder / "dangling.mov");
  struct Case {
    const char* name;
    bool video;
  };
  for (const Case& c : {Case{"a.MP4", true}, Case{"b.mov", true}, Case{"c.tar.M4v", true}, Case{"link.mp4", true},
                        Case{".mp4", false}, Case{"d.webm", false}, Case{"e", false}, Case{"f.mp4.txt", false},
                        Case{"folder.mp4", false}, Case{"dangling.mov", false}, Case{"missing.mov", false},
                        Case{"..", false}})
    EXPECT_EQ(is_video_file(folder / c.name), c.video) << c.name;
}

TEST(VideoProbe, ProbesAGeneratedVideo) {
  ScopedEnv ffprobe("KR_FFPROBE", "/usr/bin/ffprobe");
  kr::test::TempFolder folder("video-probe");
  const fs::path plain = folder / "plain.mp4";
  const fs::path turned = folder / "-turned.mp4";  // a name ffprobe must not take as an option
  const auto run = test::run_test_ffmpeg;
  run({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=440", "-t", "2",
       "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", plain.string()});
  run({"-i", plain.string(), "-an", "-c", "copy", "-metadata:s:v:0", "rotate=90", turned.string()});

  auto probe = ffprobe_json(plain);
  ASSERT_TRUE(probe) << probe.error().display();
  EXPECT_EQ(probe->codec_name, "h264");
  EXPECT_EQ(probe->width, 320u);
  EXPECT_EQ(probe->height, 240u);
  EXPECT_EQ(probe->rotation, 0u);
  EXPECT_DOUBLE_EQ(probe->fps, 25);
  EXPECT_NEAR(probe->duration_ms, 2000, 50);
  EXPECT_TRUE(probe->has_audio);

  // Given relative to the working folder, the name starts with "-".
  const fs::path cwd = fs::current_path();
  fs::current_path(folder.path());
  auto rotated = ffprobe_json("-turned.mp4");
  fs::current_path(cwd);
  ASSERT_TRUE(rotated) << rotated.error().display();
  EXPECT_EQ(rotated->rotation, 90u);
  EXPECT_EQ(rotated->width, 240u);
  EXPECT_EQ(rotated->height, 320u);
  EXPECT_FALSE(rotated->has_audio);
}

TEST(VideoProbe, ProbeFailures) {
  kr::test::TempFolder folder("video-probe");
  std::ofstream(folder / "text.mp4") << "not a video\n";
  fs::create_directory(folder / "folder.mp4");
  {
    ScopedEnv ffprobe("KR_FFPROBE", "/usr/bin/ffprobe");
    auto missing = ffprobe_json(folder / "missing.mp4");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(),
              "invalid configuration: " + (folder / "missing.mp4").string() + " does not exist");
    // What ffprobe wrote about the file is for the log alone.
    auto text = ffprobe_json(folder / "text.mp4");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), RecordingError::invalid_config(std::string(kNotAReadableVideo)));
    auto folder_probe = ffprobe_json(folder / "folder.mp4");
    ASSERT_FALSE(folder_probe);
    EXPECT_EQ(folder_probe.error().kind(), RecordingError::Kind::InvalidConfig);
    EXPECT_NE(folder_probe.error().text().find("is not a regular file"), std::string::npos);
  }
  {
    // An ffprobe that prints something other than JSON.
    const fs::path fake = folder / "fake-ffprobe";
    std::ofstream(fake) << "#!/bin/sh\necho 'streams: none'\n";
    fs::permissions(fake, fs::perms::owner_all);
    ScopedEnv ffprobe("KR_FFPROBE", fake.string());
    auto probe = ffprobe_json(folder / "text.mp4");
    ASSERT_FALSE(probe);
    EXPECT_TRUE(probe.error().display().starts_with("invalid configuration: ffprobe: ")) << probe.error().display();
  }
  {
    // An ffprobe that cannot be started.
    const fs::path stuck = folder / "not-executable";
    std::ofstream(stuck) << "data";
    ScopedEnv ffprobe("KR_FFPROBE", stuck.string());
    auto probe = ffprobe_json(folder / "text.mp4");
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error().kind(), RecordingError::Kind::Io);
    EXPECT_EQ(probe.error().path(), folder / "text.mp4");
  }
  {
    kr::test::TempFolder empty("no-ffprobe");
    ScopedEnv path("PATH", empty.path().string());
    ScopedEnv ffprobe("KR_FFPROBE", std::nullopt);
    auto probe = ffprobe_json(folder / "text.mp4");
    ASSERT_FALSE(probe);
    EXPECT_EQ(probe.error(), RecordingError::ffmpeg_not_found());
  }
}

}  // namespace
}  // namespace kr::recording

#include "media/probe.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "media/media_test_support.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;
using testing_support::make_media;
using testing_support::ScopedEnv;
using kr::test::TempFolder;

TEST(ReadMediaInfo, AcceptsAReplyWithUnknownKeysAndNulls) {
  const char* reply = R"( {
    "programs": [],
    "streams": [
      {"index": 0, "codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080,
       "r_frame_rate": "30/1", "avg_frame_rate": "30000/1001", "duration": "2.5", "nb_frames": "75",
       "disposition": {"default": 1}, "tags": {"rotate": "0"}, "extradata_size": 46, "bit_rate": 1.5e6,
       "side_data_list": [{"side_data_type": "Other"}, 7, {"side_data_type": "Display Matrix", "rotation": -90}]},
      {"index": 1, "codec_type": "audio", "sample_rate": "48000", "channels": 2, "width": null,
       "codec_name": null, "side_data_list": null}
    ],
    "format": {"format_name": "mov,mp4", "duration": "N/A", "size": "123", "tags": {}}
  }
  )";
  auto info = read_media_info(reply);
  ASSERT_TRUE(info) << info.error().display();
  ASSERT_EQ(info->streams.size(), 2u);
  const StreamInfo& video = info->streams[0];
  EXPECT_EQ(video.codec_type, "video");
  EXPECT_EQ(video.width, 1920u);
  EXPECT_EQ(video.height, 1080u);
  EXPECT_EQ(video.avg_frame_rate, "30000/1001");
  EXPECT_EQ(video.nb_frames, "75");
  EXPECT_EQ(video.rotation, -90.0);
  EXPECT_EQ(video.rotate_tag, "0");
  EXPECT_EQ(display_rotation_degrees(video), 270);
  const StreamInfo& audio = info->streams[1];
  EXPECT_EQ(audio.index, 1u);
  EXPECT_EQ(audio.sample_rate, "48000");
  EXPECT_EQ(audio.channels, 2u);
  EXPECT_FALSE(audio.width);
  EXPECT_FALSE(audio.codec_name);
  EXPECT_FALSE(audio.rotation);
  ASSERT_TRUE(info->format);
  EXPECT_EQ(info->format->format_name, "mov,mp4");

  auto bare = read_media_info(R"({"format": null})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->streams.empty());
  EXPECT_FALSE(bare->format);
}

// The side data is ffprobe's, not a key of the record: whatever it holds,
// and however often it comes, it only gives the rotation when an array of it
// holds one.
TEST(ReadMediaInfo, SideDataOfAnyShapeIsSkippedForTheRotation) {
  struct Case {
    const char* side_data;
    std::optional<double> rotation;
  };
  const Case cases[] = {
      {R"("side_data_list": {"side_data_type": "Display Matrix", "rotation": 90})", std::nullopt},
      {R"("side_data_list": "Display Matrix")", std::nullopt},
      {R"("side_data_list": [{"rotation": "90"}, {"rotation": 180}])", 180.0},
      {R"("side_data_list": [{"rotation": 90}], "side_data_list": [{"rotation": 180}])", 90.0},
      {R"("side_data_list": {"rotation": 90}, "side_data_list": [{"rotation": -90}])", -90.0},
      {R"("side_data_list": [], "side_data_list": [{"rotation": -90}])", -90.0},
  };
  for (const Case& c : cases) {
    const std::string reply =
        std::string(R"({"streams": [{"index": 0, "codec_type": "video", )") + c.side_data + "}]}";
    auto info = read_media_info(reply);
    ASSERT_TRUE(info) << c.side_data << ": " << info.error().display();
    EXPECT_EQ(info->streams.at(0).rotation, c.rotation) << c.side_data;
  }
}

// The tags are ffprobe's too: only a text "rotate" of a tags object counts,
// the first one met.
TEST(ReadMediaInfo, TagsOfAnyShapeAreSkippedForTheRotateTag) {
  struct Case {
    const char* tags;
    std::optional<std::string> rotate;
  };
  const Case cases[] = {
      {R"("tags": {"rotate": "90", "language": "und"})", "90"},
      {R"("tags": {"rotate": -270})", std::nullopt},
      {R"("tags": {"rotate": -270, "rotate": "180"})", "180"},
      {R"("tags": ["rotate", "90"])", std::nullopt},
      {R"("tags": null)", std::nullopt},
      {R"("tags": {}, "tags": {"rotate": "270"})", "270"},
      {R"("tags": {"rotate": "90"}, "tags": {"rotate": "180"})", "90"},
  };
  for (const Case& c : cases) {
    const std::string reply = std::string(R"({"streams": [{"index": 0, "codec_type": "video", )") + c.tags + "}]}";
    auto info = read_media_info(reply);
    ASSERT_TRUE(info) << c.tags << ": " << info.error().display();
    EXPECT_EQ(info->streams.at(0).rotate_tag, c.rotate) << c.tags;
  }
}

TEST(ReadMediaInfo, RefusesWhatDoesNotFit) {
  struct Case {
    const char* reply;
    const char* error;
  };
  const Case cases[] = {
      {R"({"streams": [{"index": 0, "codec_type": "video", "width": 1, "width": 2}]})",
       "duplicate field `width`"},
      {R"({"streams": [], "streams": []})", "duplicate field `streams`"},
      {R"({"streams": [{"index": 0, "codec_type": "audio", "sample_rate": 48000}]})",
       "invalid type: integer `48000`, expected a string"},
      {R"({"streams": [{"index": 0, "codec_type": "video", "width": "1920"}]})",
       "invalid type: string \"1920\", expected u32"},
      {R"({"streams": [{"index": 0, "codec_type": "video", "width": 1920.0}]})",
       "invalid type: floating point `1920.0`, expected u32"},
      {R"({"streams": [{"index": 0, "codec_type": "video", "width": 1e3}]})",
       "invalid type: floating point `1000.0`, expected u32"},
      {R"({"streams": [{"index": 0, "codec_type": "video", "width": -1}]})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"streams": [{"index": 0, "codec_type": "video", "height": 4294967296}]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"streams": null})", "invalid type: null, expected a sequence"},
      {R"({"streams": [{"codec_type": "video"}]})", "missing field `index`"},
      {R"({"streams": [{"index": 0}]})", "missing field `codec_type`"},
      {R"({"streams": [{"index": null, "codec_type": "video"}]})", "invalid type: null, expected u32"},
      {R"({"streams": [{"index": 0, "codec_type": null}]})", "invalid type: null, expected a string"},
      {R"({"streams": [5]})", "invalid type: integer `5`, expected struct StreamInfo"},
      {R"({"format": "mp4"})", "invalid type: string \"mp4\", expected struct FormatInfo"},
      {R"([])", "invalid type: sequence, expected struct MediaInfo"},
      {R"({} {})", "trailing characters"},
      {"", "EOF while parsing a value"},
      {" \n ", "EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    auto info = read_media_info(c.reply);
    ASSERT_FALSE(info) << c.reply;
    EXPECT_EQ(info.error().message, c.error) << c.reply;
    EXPECT_NE(info.error().line, 0u) << c.reply;
  }
}

TEST(ProbeDerivedValues, FrameRate) {
  struct Case {
    std::optional<std::string> avg;
    std::optional<std::string> r;
    std::optional<double> rate;
  };
  const Case cases[] = {
      {"0/0", "25/1", 25.0},
      {"30000/1001", "30/1", 29.97002997002997},
      {std::nullopt, "60/1", 60.0},
      {"25", std::nullopt, std::nullopt},
      {"1/2/3", std::nullopt, std::nullopt},
      {"-30/1", "30/-1", std::nullopt},
      {"30/0", "x/1", std::nullopt},
      {"12.5/0.5", std::nullopt, 25.0},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    StreamInfo s;
    s.avg_frame_rate = c.avg;
    s.r_frame_rate = c.r;
    EXPECT_EQ(parse_frame_rate(s), c.rate) << c.avg.value_or("-") << " " << c.r.value_or("-");
  }
}

TEST(ProbeDerivedValues, Duration) {
  auto stream = [](std::optional<std::string> d) {
    StreamInfo s;
    s.duration = std::move(d);
    return s;
  };
  MediaInfo info;
  EXPECT_FALSE(media_duration_ms(info));
  info.format = FormatInfo{};
  info.streams = {stream(std::nullopt), stream("12.5"), stream("99")};
  EXPECT_EQ(media_duration_ms(info), 12500.0);
  info.format->duration = "2.000000";
  EXPECT_EQ(media_duration_ms(info), 2000.0);
  info.format->duration = "N/A";
  EXPECT_FALSE(media_duration_ms(info));  // no fall-back to the streams then
}

class RealProbe : public ::testing::Test {
 protected:
  ScopedEnv no_ffmpeg_override_{"KR_FFMPEG", std::nullopt};
  ScopedEnv no_ffprobe_override_{"KR_FFPROBE", std::nullopt};
  TempFolder dir_;
};

TEST_F(RealProbe, TestSourceClipWithAudio) {
  const fs::path clip = dir_ / "clip.mp4";
  make_media({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
              "-c:a", "aac", "-shortest", clip.c_str()});
  auto info = probe_media(clip);
  ASSERT_TRUE(info) << info.error().display();
  ASSERT_EQ(info->streams.size(), 2u);
  EXPECT_EQ(info->streams[0].codec_type, "video");
  EXPECT_EQ(info->streams[0].width, 320u);
  EXPECT_EQ(info->streams[0].height, 240u);
  EXPECT_EQ(parse_frame_rate(info->streams[0]), 25.0);
  EXPECT_EQ(info->streams[1].codec_type, "audio");
  EXPECT_EQ(info->streams[1].sample_rate, "48000");
  EXPECT_EQ(media_duration_ms(*info), 2000.0);
}

TEST_F(RealProbe, FailuresOfTheFile) {
  auto missing = probe_media(dir_ / "missing.mp4");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, MediaError::Kind::FfmpegFailed);
  EXPECT_TRUE(missing.error().display().starts_with("ffmpeg failed (exit code: 1): ")) << missing.error().display();
  EXPECT_NE(missing.error().stderr_text.find("No such file or directory"), std::string::npos);

  // A FIFO would block ffprobe for ever: it is refused before any run.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.mp4").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  auto fifo = probe_media(dir_ / "fifo.mp4");
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().kind, MediaError::Kind::Probe);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  std::ofstream(dir_ / "text.mp4") << "not a video";
  auto text = probe_media(dir_ / "text.mp4");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind, MediaError::Kind::FfmpegFailed);
}

// ffprobe runs once per file: again only for a file that changed since, or
// one whose probe failed.
TEST_F(RealProbe, OnceGivesTheKeptAnswerUntilTheFileChanges) {
  const fs::path runs = dir_ / "runs";
  const fs::path counting = testing_support::write_script(
      dir_ / "ffprobe", "echo run >> '" + runs.string() + "'\nexec /usr/bin/ffprobe \"$@\"\n");
  const ScopedEnv counted("KR_FFPROBE", counting.string());
  const auto run_count = [&] {
    std::ifstream in(runs);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  };
  const fs::path clip = dir_ / "clip.mp4";
  const auto make_clip = [&](const char* size) {
    make_media({"-f", "lavfi", "-i", (std::string("testsrc=size=") + size + ":rate=25:duration=1").c_str(), "-c:v",
                "libx264", "-pix_fmt", "yuv420p", clip.c_str()});
  };

  EXPECT_FALSE(probe_media_once(clip));  // missing: not kept
  make_clip("320x240");
  struct Step {
    const char* what;
    std::size_t runs;  // ffprobe runs after the step
    std::uint32_t width;
  };
  for (const Step step : {Step{"first probe", 2, 320}, Step{"again", 2, 320}}) {
    auto info = probe_media_once(clip);
    ASSERT_TRUE(info) << step.what << ": " << info.error().display();
    EXPECT_EQ(run_count(), step.runs) << step.what;
    EXPECT_EQ(info->streams.at(0).width, step.width) << step.what;
  }
  // Another origin is another question.
  ASSERT_TRUE(probe_media_once(clip, InputOrigin::OwnRecording));
  EXPECT_EQ(run_count(), 3u);

  make_clip("160x120");
  fs::last_write_time(clip, fs::last_write_time(clip) + std::chrono::seconds(5));
  for (const Step step : {Step{"changed file", 4, 160}, Step{"changed file again", 4, 160}}) {
    auto info = probe_media_once(clip);
    ASSERT_TRUE(info) << step.what << ": " << info.error().display();
    EXPECT_EQ(run_count(), step.runs) << step.what;
    EXPECT_EQ(info->streams.at(0).width, step.width) << step.what;
  }
  // The plain probe always runs.
  ASSERT_TRUE(probe_media(clip));
  EXPECT_EQ(run_count(), 5u);
}

}  // namespace
}  // namespace kr::media

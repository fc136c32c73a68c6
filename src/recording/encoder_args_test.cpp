#include "recording/encoder_args.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "recording/recording_test_support.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const Args kCommon = {"-profile:v", "high", "-b:v", "2500000", "-g", "120", "-pix_fmt", "yuv420p",
                      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                      "-color_range", "tv", "-bsf:v",
                      "h264_metadata=video_full_range_flag=0:colour_primaries=1:transfer_characteristics=1:"
                      "matrix_coefficients=1"};

Args concat(std::initializer_list<Args> parts) {
  Args out;
  for (const Args& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(EncoderArgs, HlsOutputTexts) {
  const Args args = hls_output_args("channel-1-display-0");
  EXPECT_EQ(args, (Args{"-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod", "-hls_segment_type", "fmp4",
                        "-hls_flags", "independent_segments", "-hls_list_size", "0", "-start_number", "1",
                        "-hls_fmp4_init_filename", "channel-1-display-0-0000.mp4", "-hls_segment_filename",
                        "channel-1-display-0-%04d.m4s", "channel-1-display-0.m3u8"}));
  EXPECT_EQ(args.size(), 19u);
}

TEST(EncoderArgs, ExactArgumentsPerEncoder) {
  struct Case {
    const char* encoder;
    Args own;
  };
  const Case cases[] = {
      {"libx264", {"-preset", "veryfast", "-tune", "zerolatency"}},
      {"h264_nvenc", {"-preset", "p4", "-tune", "ll"}},
      {"h264_amf", {"-usage", "lowlatency"}},
      {"h264_qsv", {"-preset", "veryfast"}},
      {"h264_videotoolbox", {"-allow_sw", "1", "-realtime", "1"}},
      {"h264_vaapi", {}},  // listed by ffmpeg, not in the table: no options of its own
      {"LIBX264", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h264_encoder_args("channel-4-camera", 2'500'000, c.encoder, 3),
              concat({{"-c:v", c.encoder}, c.own, kCommon, hls_output_args("channel-4-camera-3")}))
        << c.encoder;
  }
  // Plain decimal digits, whatever the size.
  const Args big = h264_encoder_args("b", 18'446'744'073'709'551'615u, "libx264", 0);
  const auto rate = std::find(big.begin(), big.end(), "-b:v");
  ASSERT_NE(rate, big.end());
  EXPECT_EQ(rate[1], "18446744073709551615");
}

TEST(EncoderArgs, OverrideRules) {
  auto listed = [](std::string_view name) { return name == "h264_nvenc" || name == "libx264rgb"; };
  auto works = [](std::string_view name) { return name == "libx264rgb"; };
  EXPECT_EQ(choose_video_encoder(std::nullopt, listed, works), std::nullopt);
  EXPECT_EQ(choose_video_encoder("libx264rgb", listed, works), "libx264rgb");
  EXPECT_EQ(choose_video_encoder("h264_nvenc", listed, works), std::nullopt) << "listed but cannot encode here";
  EXPECT_EQ(choose_video_encoder("h264_unknown", listed, [](std::string_view) { return true; }), std::nullopt);
  EXPECT_EQ(choose_video_encoder("libx264rgb\xff", [](std::string_view) { return true; },
                                 [](std::string_view) { return true; }),
            std::nullopt);
}

TEST(EncoderArgs, ProcessEncoderWithTheRealFfmpeg) {
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  {
    test::ScopedEnv encoder("KR_VIDEO_ENCODER", std::nullopt);
    EXPECT_EQ(video_encoder_name(), "libx264");
  }
  {
    // This ffmpeg lists NVENC, but there is no NVIDIA GPU to run it.
    test::ScopedEnv encoder("KR_VIDEO_ENCODER", "h264_nvenc");
    EXPECT_EQ(video_encoder_name(), "libx264");
  }
  {
    test::ScopedEnv encoder("KR_VIDEO_ENCODER", "no_such_encoder");
    EXPECT_EQ(video_encoder_override(), std::nullopt);
  }
  {
    test::ScopedEnv encoder("KR_VIDEO_ENCODER", "libx264rgb");
    EXPECT_EQ(video_encoder_name(), "libx264rgb");
    ::setenv("KR_VIDEO_ENCODER", "libx264", 1);  // not seen: the choice is made once
    EXPECT_EQ(video_encoder_name(), "libx264rgb");
  }
}

TEST(EncoderArgs, ArgumentsMakeTheChannelFiles) {
  test::ScopedEnv ffmpeg("KR_FFMPEG", "/usr/bin/ffmpeg");
  kr::test::TempFolder folder("hls");
  auto command = ffmpeg_command();
  ASSERT_TRUE(command);
  // 60 frames per second, as recordings run: a key frame, and so a segment,
  // every 2 seconds.
  command->args_from({"-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=60", "-t", "5"});
  for (std::string& a : h264_encoder_args("channel-1-display", 2'500'000, "libx264", 0)) command->arg(std::move(a));
  command->working_dir = folder.path();
  auto out = platform::run_to_completion(*command, {.time_limit = std::chrono::seconds(120)});
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->status.success()) << out->stderr_bytes;
  EXPECT_TRUE(fs::is_regular_file(folder / "channel-1-display-0.m3u8"));
  EXPECT_TRUE(fs::is_regular_file(folder / "channel-1-display-0-0000.mp4"));
  EXPECT_TRUE(fs::is_regular_file(folder / "channel-1-display-0-0001.m4s"));
  EXPECT_TRUE(fs::is_regular_file(folder / "channel-1-display-0-0003.m4s"));
  EXPECT_FALSE(fs::exists(folder / "channel-1-display-0-0000.m4s"));
  const std::string playlist = test::read_whole_file(folder / "channel-1-display-0.m3u8");
  EXPECT_NE(playlist.find("#EXT-X-PLAYLIST-TYPE:VOD"), std::string::npos);
  EXPECT_NE(playlist.find("#EXT-X-MAP:URI=\"channel-1-display-0-0000.mp4\""), std::string::npos);
  EXPECT_NE(playlist.find("#EXTINF:2.000000,\nchannel-1-display-0-0001.m4s"), std::string::npos) << playlist;
  EXPECT_NE(playlist.find("#EXT-X-ENDLIST"), std::string::npos);
}

}  // namespace
}  // namespace kr::recording

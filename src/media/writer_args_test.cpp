// The encoder's command line, argument by argument.

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "media/writer.hpp"

namespace kr::media {
namespace {

using Args = std::vector<std::string>;

const Args kBt709Tail = {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-pix_fmt", "yuv420p"};
const Args kTags = {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};

Args join(std::initializer_list<Args> parts) {
  Args out;
  for (const Args& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

WriterSettings hd(VideoCodec codec, double quality = 0.75) {
  return {.fps = 30, .quality = quality, .width = 1920, .height = 1080, .codec = codec};
}

// The value after `option`, or "" when it is missing.
std::string value_after(const Args& args, std::string_view option) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) return args[i + 1];
  return "";
}

TEST(WriterArguments, VideoCodecOptions) {
  const EncoderChoice none;
  const EncoderChoice mac{.h264_videotoolbox = true, .hevc_videotoolbox = true, .prores_videotoolbox = true};
  struct Case {
    VideoCodec codec;
    EncoderChoice encoders;
    Args args;
  };
  const Case cases[] = {
      {VideoCodec::H264, none,
       join({{"-c:v", "libx264", "-preset", "medium", "-profile:v", "high", "-crf", "24"}, kBt709Tail,
             {"-movflags", "+faststart"}, kTags})},
      {VideoCodec::H264, mac,
       join({{"-c:v", "h264_videotoolbox", "-profile:v", "high", "-allow_sw", "1", "-b:v", "3110k", "-maxrate",
              "6220k"},
             kBt709Tail, {"-movflags", "+faststart"}, kTags})},
      {VideoCodec::Hevc, none,
       join({{"-c:v", "libx265", "-tag:v", "hvc1", "-crf", "23"}, kBt709Tail, {"-movflags", "+faststart"}, kTags})},
      {VideoCodec::Hevc, mac,
       join({{"-c:v", "hevc_videotoolbox", "-tag:v", "hvc1", "-allow_sw", "1", "-b:v", "3110k"}, kBt709Tail,
             {"-movflags", "+faststart"}, kTags})},
      {VideoCodec::ProRes, none,
       join({{"-c:v", "prores_ks", "-profile:v", "4444", "-vf",
              "scale=out_color_matrix=bt709:out_range=tv,setparams=color_primaries=bt709:color_trc=bt709:"
              "colorspace=bt709",
              "-pix_fmt", "yuva444p10le"},
             kTags})},
      {VideoCodec::ProRes, mac, join({{"-c:v", "prores_videotoolbox", "-profile:v", "4444", "-pix_fmt", "bgra"}, kTags})},
      {VideoCodec::Gif, mac,
       {"-vf",
        "split[s0][s1];[s0]palettegen=stats_mode=diff[p];[s1][p]paletteuse=dither=bayer:bayer_scale=5:"
        "diff_mode=rectangle",
        "-loop", "0"}},
      {VideoCodec::WebM, mac,
       join({{"-c:v", "libvpx-vp9", "-b:v", "0", "-row-mt", "1"}, kBt709Tail, {"-crf", "25"}, kTags})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(video_codec_args(hd(c.codec), c.encoders), c.args) << static_cast<int>(c.codec);

  // Frames pushed as planar YUV are taken as "yuv420p" and not converted;
  // everything else stays.
  for (const VideoCodec codec : {VideoCodec::H264, VideoCodec::Hevc, VideoCodec::WebM}) {
    WriterSettings s = hd(codec);
    Args want = video_codec_args(s, none);
    want.erase(std::find(want.begin(), want.end(), "-vf"), std::find(want.begin(), want.end(), "-vf") + 2);
    s.yuv420p = true;
    EXPECT_EQ(video_codec_args(s, none), want) << static_cast<int>(codec);
    const Args whole = writer_arguments(s, none, std::nullopt, "/out/v.mp4");
    EXPECT_EQ(value_after(whole, "-pix_fmt"), "yuv420p");
    EXPECT_EQ(value_after(whole, "-vf"), "");
  }
}

TEST(WriterArguments, QualityLevels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double quality;
    const char* h264_crf;
    const char* hevc_crf;
    const char* webm_crf;
    const char* videotoolbox_rate;
  };
  const Case cases[] = {
      {1.0, "14", "20", "20", "18662k"}, {0.95, "14", "21", "21", "18662k"}, {0.9, "14", "21", "22", "18662k"},
      {0.75, "24", "23", "25", "3110k"}, {0.6, "24", "25", "28", "3110k"},   {0.45, "30", "27", "31", "1088k"},
      {0.35, "30", "28", "33", "1088k"}, {0.2, "42", "30", "36", "500k"},    {0, "42", "32", "40", "500k"},
      {nan, "42", "32", "40", "500k"},   {5, "14", "0", "0", "18662k"},
  };
  const EncoderChoice vt{.h264_videotoolbox = true};
  for (const Case& c : cases) {
    EXPECT_EQ(value_after(video_codec_args(hd(VideoCodec::H264, c.quality), {}), "-crf"), c.h264_crf) << c.quality;
    EXPECT_EQ(value_after(video_codec_args(hd(VideoCodec::Hevc, c.quality), {}), "-crf"), c.hevc_crf) << c.quality;
    EXPECT_EQ(value_after(video_codec_args(hd(VideoCodec::WebM, c.quality), {}), "-crf"), c.webm_crf) << c.quality;
    EXPECT_EQ(value_after(video_codec_args(hd(VideoCodec::H264, c.quality), vt), "-b:v"), c.videotoolbox_rate)
        << c.quality;
  }
  // Tiny frames keep the floor rate.
  EXPECT_EQ(videotoolbox_kbps(0, 64, 64, 10), 500u);
}

TEST(WriterArguments, WholeCommandWithoutAudioOrChapters) {
  WriterSettings s = hd(VideoCodec::H264);
  s.duration_ms = 12345.6789;
  s.fps = 30000.0 / 1001;
  s.bgra = true;
  EXPECT_EQ(writer_arguments(s, {}, std::nullopt, "/out/video.mp4"),
            join({{"-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-video_size", "1920x1080", "-framerate",
                   "29.97002997002997", "-thread_queue_size", "4", "-i", "pipe:0"},
                  video_codec_args(s, {}),
                  {"-t", "12.346", "/out/video.mp4"}}));
  s.duration_ms.reset();
  const Args no_cut = writer_arguments(s, {}, std::nullopt, "/out/video.mp4");
  EXPECT_EQ(value_after(no_cut, "-t"), "");
  EXPECT_EQ(no_cut.back(), "/out/video.mp4");
}

TEST(WriterArguments, ChapterInputAndItsMap) {
  WriterSettings s = hd(VideoCodec::H264);
  s.duration_ms = 10000;
  s.chapters = {{0, "Intro"}, {5000, "A=B"}};
  const Args head = {"-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", "1920x1080", "-framerate", "30",
                     "-thread_queue_size", "4", "-i", "pipe:0"};
  const Args codec = video_codec_args(s, {});

  // Without sounds the chapters are input 1, mapped after the codec options.
  EXPECT_EQ(writer_arguments(s, {}, "/tmp/c/ch.txt", "/out/v.mp4"),
            join({head, {"-f", "ffmetadata", "-i", "/tmp/c/ch.txt"}, codec,
                  {"-map", "0:v", "-map_chapters", "1", "-t", "10.000", "/out/v.mp4"}}));

  // With one sound they are input 2, mapped with the mix.
  s.audio_inputs = {{.path = "/a.wav"}};
  EXPECT_EQ(writer_arguments(s, {}, "/tmp/c/ch.txt", "/out/v.mp4"),
            join({head, {"-protocol_whitelist", "file", "-i", "/a.wav", "-f", "ffmetadata", "-i", "/tmp/c/ch.txt"},
                  audio_mix_args(s.audio_inputs, 48000, AudioCodec::Aac, 2), codec,
                  {"-t", "10.000", "/out/v.mp4"}}));
  EXPECT_EQ(value_after(writer_arguments(s, {}, "/tmp/c/ch.txt", "/out/v.mp4"), "-map_chapters"), "2");

  // Two sounds for WebM, without chapters: Opus, no chapter map at all.
  s.codec = VideoCodec::WebM;
  s.audio_inputs.push_back({.path = "/b.wav"});
  const Args webm = writer_arguments(s, {}, std::nullopt, "/out/v.webm");
  EXPECT_EQ(value_after(webm, "-c:a"), "libopus");
  EXPECT_EQ(value_after(webm, "-b:a"), "160k");
  EXPECT_EQ(value_after(webm, "-map_chapters"), "");
  EXPECT_EQ(std::count(webm.begin(), webm.end(), "-map"), 2);
}

TEST(Unpremultiply, StraightColoursFromPremultipliedPixels) {
  struct Case {
    std::array<std::uint8_t, 4> premultiplied;
    std::array<std::uint8_t, 4> straight;
  };
  const Case cases[] = {
      {{255, 0, 0, 255}, {255, 0, 0, 255}},
      {{128, 0, 0, 128}, {255, 0, 0, 128}},
      {{64, 32, 0, 128}, {128, 64, 0, 128}},
      {{1, 0, 0, 3}, {85, 0, 0, 3}},
      {{9, 9, 9, 0}, {0, 0, 0, 0}},        // transparent
      {{200, 10, 10, 100}, {255, 26, 26, 100}},  // colour above alpha is held at 255
  };
  std::vector<std::byte> in, out;
  for (const Case& c : cases)
    for (std::uint8_t v : c.premultiplied) in.push_back(std::byte{v});
  out.resize(in.size());
  unpremultiply_frame(in, out);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    for (std::size_t ch = 0; ch < 4; ++ch)
      EXPECT_EQ(std::to_integer<int>(out[i * 4 + ch]), cases[i].straight[ch]) << "pixel " << i << " channel " << ch;
}

// A frame is opaque only when every pixel is: one pixel below full alpha
// anywhere (the first, one past a whole block of the sweep, the odd last
// one) makes it not; colour bytes of 255 elsewhere do not stand in for it.
TEST(Unpremultiply, OpaqueFramesAreThoseWithEveryPixelAtFullAlpha) {
  struct Case {
    const char* name;
    std::size_t pixels;
    std::optional<std::size_t> translucent;  // the one pixel below full alpha
    bool opaque;
  };
  const Case cases[] = {
      {"all opaque", 1920 * 3, std::nullopt, true},
      {"an odd number of pixels, all opaque", 1027, std::nullopt, true},
      {"the first pixel", 1920 * 3, 0, false},
      {"past the first block", 1920 * 3, 1025, false},
      {"the odd last pixel", 1027, 1026, false},
      {"the last of whole words", 1026, 1025, false},
      {"no pixels", 0, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> frame(c.pixels * 4, std::byte{255});
    for (std::size_t i = 0; i < c.pixels; ++i) frame[i * 4] = std::byte{7};  // red is no alpha
    if (c.translucent) frame[*c.translucent * 4 + 3] = std::byte{254};
    EXPECT_EQ(frame_is_opaque(frame), c.opaque);
  }
}

}  // namespace
}  // namespace kr::media

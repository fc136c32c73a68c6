// ProRes frames made into the encoder's planes on the GPU against the
// processor's path (the frame un-premultiplied, then ffmpeg's conversion
// with the writer's own filter): the same levels within one, and a ProRes
// file of either that decodes to the same picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/testing/temp_folder.hpp"
#include "media/ffmpeg.hpp"
#include "media/writer.hpp"
#include "platform/process.hpp"
#include "render/readback.hpp"
#include "render/testing/test_gpu.hpp"
#include "render/texture.hpp"
#include "render/yuva444p10.hpp"

namespace kr::export_ {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ffmpeg run on `input`, its standard output returned.
std::string run_ffmpeg(const std::vector<std::string>& args, const std::string& input = {}) {
  auto command = media::ffmpeg_base_command();
  if (!command) {
    ADD_FAILURE() << "ffmpeg is not installed";
    return {};
  }
  command->args.insert(command->args.end(), args.begin(), args.end());
  auto out = platform::run_to_completion(std::move(*command),
                                         {.input = input, .time_limit = std::chrono::seconds(60)});
  if (!out || !out->status.success()) {
    ADD_FAILURE() << "ffmpeg failed: " << (out ? out->stderr_bytes : out.error().message());
    return {};
  }
  return out->stdout_bytes;
}

std::string size_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The writer's ProRes settings for frames of that size, as RGBA or as planes.
media::WriterSettings prores_settings(std::uint32_t width, std::uint32_t height, bool planes) {
  return {.fps = 10, .width = width, .height = height, .yuva444p10le = planes, .codec = media::VideoCodec::ProRes};
}

// The processor's path: the premultiplied frame un-premultiplied as the
// writer does it and converted by ffmpeg with the writer's own filter.
Bytes processor_planes(const Bytes& rgba, std::uint32_t width, std::uint32_t height) {
  std::vector<std::byte> straight(rgba.size());
  media::unpremultiply_frame(std::as_bytes(std::span(rgba)), straight);
  const std::vector<std::string> codec = media::video_codec_args(prores_settings(width, height, false), {});
  const auto filter = std::find(codec.begin(), codec.end(), "-vf");
  if (filter == codec.end()) {
    ADD_FAILURE() << "the ProRes options have no conversion filter";
    return {};
  }
  const std::string out =
      run_ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", size_text(width, height), "-i", "pipe:0", "-vf",
                  filter[1], "-pix_fmt", "yuva444p10le", "-f", "rawvideo", "pipe:1"},
                 std::string(reinterpret_cast<const char*>(straight.data()), straight.size()));
  return Bytes(out.begin(), out.end());
}

// The GPU's path: the frame uploaded as the compositor's target would hold
// it, converted and read back through a ring.
Bytes gpu_planes(const Bytes& rgba, std::uint32_t width, std::uint32_t height) {
  const render::Gpu& gpu = render::testing::test_gpu();
  auto frame = render::create_rgba_texture(gpu, width, height, rgba, "frame");
  auto converter = render::yuva444p10_converter_new(gpu);
  if (!frame || !converter) {
    ADD_FAILURE() << "the GPU could not take the frame";
    return {};
  }
  auto planes = render::convert_to_yuva444p10(*converter, *frame);
  render::ReadBackRing ring(gpu, 1);
  if (!planes || !ring.start(*planes)) {
    ADD_FAILURE() << "the frame could not be converted";
    return {};
  }
  auto read = ring.finish();
  return read ? std::move(read->pixels) : Bytes{};
}

// The largest difference of two planar frames' 16-bit samples.
int worst_difference(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2)
    worst = std::max(worst, std::abs((a[i] | a[i + 1] << 8) - (b[i] | b[i + 1] << 8)));
  return worst;
}

// A premultiplied picture: ramps of colour, hard-edged blocks, and alpha
// from opaque at the top to clear at the bottom.
Bytes busy_picture(std::uint32_t width, std::uint32_t height) {
  Bytes rgba;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned a = y < height / 2 ? 255 : 255 - (y - height / 2) * 255 / (height - height / 2 - 1);
      const bool block = (x / 6 + y / 6) % 2 == 0;
      const unsigned straight[3] = {x * 255 / (width - 1), block ? 230u : 25u, (x * 7 + y * 13) % 256};
      for (unsigned c : straight) rgba.push_back(static_cast<std::uint8_t>((c * a + 127) / 255));
      rgba.push_back(static_cast<std::uint8_t>(a));
    }
  return rgba;
}

TEST(ProResPlanes, TheGpuGivesTheLevelsOfTheProcessorsPathWithinOne) {
  // Colours over the whole cube at every alpha kind, premultiplied.
  Bytes colours;
  for (unsigned r = 0; r < 256; r += 51)
    for (unsigned g = 0; g < 256; g += 51)
      for (unsigned b = 0; b < 256; b += 51)
        for (unsigned a : {255u, 254u, 128u, 7u, 1u, 0u}) {
          for (unsigned c : {r, g, b}) colours.push_back(static_cast<std::uint8_t>((c * a + 127) / 255));
          colours.push_back(static_cast<std::uint8_t>(a));
        }
  struct Case {
    const char* name;
    Bytes rgba;
    std::uint32_t width;
    std::uint32_t height;
  };
  const Case cases[] = {{"colours", colours, 72, std::uint32_t(colours.size() / 4 / 72)},
                        {"picture", busy_picture(98, 60), 98, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.rgba.size(), std::size_t{c.width} * c.height * 4);
    const Bytes gpu = gpu_planes(c.rgba, c.width, c.height);
    const Bytes processor = processor_planes(c.rgba, c.width, c.height);
    ASSERT_EQ(gpu.size(), render::yuva444p10_frame_bytes(c.width, c.height));
    ASSERT_EQ(processor.size(), gpu.size());
    EXPECT_LE(worst_difference(gpu, processor), 1);
  }
}

// The ProRes file of frames pushed as planes decodes to the picture of the
// file of the same frames pushed as RGBA, with the same tags.
TEST(ProResPlanes, AFileOfThePlanesDecodesToThePictureOfTheProcessorsFile) {
  const test::TempFolder dir;
  constexpr std::uint32_t kW = 160, kH = 96;
  const Bytes rgba = busy_picture(kW, kH);
  const Bytes planes = gpu_planes(rgba, kW, kH);
  ASSERT_TRUE(media::codec_takes_yuva444p10le(media::VideoCodec::ProRes, media::choose_encoders(media::VideoCodec::ProRes)));
  struct Made {
    fs::path path;
    std::string decoded;
    std::string tags;
  };
  std::vector<Made> files;
  for (const bool as_planes : {false, true}) {
    const fs::path path = dir.path() / (as_planes ? "planes.mov" : "rgba.mov");
    auto writer = media::video_writer_spawn(path, prores_settings(kW, kH, as_planes));
    ASSERT_TRUE(writer) << writer.error().display();
    const Bytes& frame = as_planes ? planes : rgba;
    ASSERT_EQ(writer->frame_size(), frame.size());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(media::video_writer_push_frame(*writer, std::as_bytes(std::span(frame))));
    ASSERT_TRUE(media::video_writer_finish(std::move(*writer)));
    const std::string decoded = run_ffmpeg({"-i", path.string(), "-frames:v", "1", "-vf",
                                            "scale=in_color_matrix=bt709:in_range=tv", "-f", "rawvideo", "-pix_fmt",
                                            "rgba", "pipe:1"});
    auto probed = platform::run_to_completion(
        platform::Command("/usr/bin/ffprobe")
            .args_from({"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,profile,pix_fmt,color_range,color_space,color_primaries,color_transfer",
                        "-of", "compact", path.string()}));
    ASSERT_TRUE(probed && probed->status.success());
    files.push_back({path, decoded, probed->stdout_bytes});
  }
  EXPECT_EQ(files[1].tags, files[0].tags);
  EXPECT_NE(files[0].tags.find("color_range=tv"), std::string::npos) << files[0].tags;
  EXPECT_NE(files[0].tags.find("color_space=bt709"), std::string::npos) << files[0].tags;
  ASSERT_EQ(files[0].decoded.size(), std::size_t{kW} * kH * 4);
  ASSERT_EQ(files[1].decoded.size(), files[0].decoded.size());
  double squares = 0;
  for (std::size_t i = 0; i < files[0].decoded.size(); ++i) {
    const double d = double(std::uint8_t(files[0].decoded[i])) - double(std::uint8_t(files[1].decoded[i]));
    squares += d * d;
  }
  const double mse = squares / double(files[0].decoded.size());
  const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GE(psnr, 45) << "the two files decode to the same picture";
}

}  // namespace
}  // namespace kr::export_

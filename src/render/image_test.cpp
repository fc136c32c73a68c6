#include "render/image.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include "core/testing/temp_folder.hpp"
#include "render/testing/png_bytes.hpp"
#include "render/testing/test_gpu.hpp"

namespace kr::render {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::test_gpu;

// --- fixtures made with the encoders ------------------------------------------

Bytes encode_png(std::uint32_t width, std::uint32_t height, png_uint_32 format, const void* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr));
  out.resize(size);
  return out;
}

Bytes encode_jpeg(std::uint32_t width, std::uint32_t height, const Bytes& rgb) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    auto* row = const_cast<JSAMPROW>(rgb.data() + 3ull * width * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes encode_webp_lossless(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
  std::uint8_t* buffer = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                                  static_cast<int>(4 * width), &buffer);
  Bytes out(buffer, buffer + size);
  WebPFree(buffer);
  return out;
}

using testing::claim_png_size;
using testing::png_header_only;

const std::vector<std::uint8_t> kAlphaPixels = {200, 100, 50, 128, 10, 20, 30, 255, 99, 98, 97, 0};
const std::vector<std::uint8_t> kAlphaPremultiplied = {100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0};

Bytes decoded(const Bytes& file) {
  auto image = decode_image_rgba(file);
  EXPECT_TRUE(image) << image.error().text();
  return image ? Bytes(image->pixels.begin(), image->pixels.end()) : Bytes{};
}

// --- decoding ----------------------------------------------------------------

TEST(DecodeImage, PngOfEveryColourTypeBecomesRgba8) {
  const std::uint8_t grey[2] = {0, 77};
  EXPECT_EQ(decoded(encode_png(2, 1, PNG_FORMAT_GRAY, grey)), (Bytes{0, 0, 0, 255, 77, 77, 77, 255}));
  const std::uint16_t deep[3] = {0x8080, 0xFFFF, 0x0101};
  EXPECT_EQ(decoded(encode_png(1, 1, PNG_FORMAT_LINEAR_RGB, deep)), (Bytes{0x80, 0xFF, 0x01, 255}));
  auto rgba = decode_image_rgba(encode_png(3, 1, PNG_FORMAT_RGBA, kAlphaPixels.data()));
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->width, 3u);
  EXPECT_EQ(rgba->height, 1u);
  EXPECT_EQ(Bytes(rgba->pixels.begin(), rgba->pixels.end()), kAlphaPixels);  // straight alpha until uploaded
}

TEST(DecodeImage, JpegAndWebpDecodeWithTheirSizes) {
  Bytes rgb;
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  auto jpeg = decode_image_rgba(encode_jpeg(16, 8, rgb));
  ASSERT_TRUE(jpeg) << jpeg.error().text();
  EXPECT_EQ(jpeg->width, 16u);
  EXPECT_EQ(jpeg->height, 8u);
  for (std::size_t i = 0; i < jpeg->pixels.size(); i += 4) {
    EXPECT_NEAR(jpeg->pixels[i], 200, 3);
    EXPECT_NEAR(jpeg->pixels[i + 1], 100, 3);
    EXPECT_NEAR(jpeg->pixels[i + 2], 50, 3);
    EXPECT_EQ(jpeg->pixels[i + 3], 255);
  }
  // The lossless encoder drops the colour of fully transparent pixels.
  EXPECT_EQ(decoded(encode_webp_lossless(3, 1, kAlphaPixels)),
            (Bytes{200, 100, 50, 128, 10, 20, 30, 255, 0, 0, 0, 0}));
}

TEST(DecodeImage, DamagedAndUnknownDataFailWithTheDecodersWords) {
  const Bytes png = encode_png(3, 1, PNG_FORMAT_RGBA, kAlphaPixels.data());
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {Bytes{'h', 'e', 'l', 'l', 'o'}, "The data is not a PNG, JPEG or WebP picture."},
      {Bytes{}, "The data is not a PNG, JPEG or WebP picture."},
      {Bytes(png.begin(), png.begin() + 40), "The PNG picture could not be decoded: the data ends early."},
      {Bytes{0xff, 0xd8, 0xff, 0xe0, 0, 2}, "The JPEG picture could not be decoded: "},
      {Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}, "The WebP picture could not be decoded: "},
  };
  for (const auto& test : cases) {
    auto result = decode_image_rgba(test.bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ImageError::Kind::Decode);
    EXPECT_EQ(result.error().text().rfind(test.message, 0), 0u) << result.error().text();
  }
}

// --- encoding ----------------------------------------------------------------

TEST(EncodePng, RgbaPixelsRoundTripThroughTheDecoder) {
  // Straight alpha survives as it is, fully transparent colour included.
  Bytes pixels;
  for (std::uint32_t i = 0; i < 7 * 5; ++i)
    pixels.insert(pixels.end(), {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3), std::uint8_t(i * 5)});
  auto png = encode_png_rgba(pixels, 7, 5);
  ASSERT_TRUE(png) << png.error().text();
  ASSERT_GT(png->size(), 33u);
  // IHDR: 7 × 5, depth 8, colour type 6 (RGBA), interlace 0.
  EXPECT_EQ(Bytes(png->begin() + 16, png->begin() + 29), (Bytes{0, 0, 0, 7, 0, 0, 0, 5, 8, 6, 0, 0, 0}));
  auto image = decode_image_rgba(*png);
  ASSERT_TRUE(image) << image.error().text();
  EXPECT_EQ(image->width, 7u);
  EXPECT_EQ(image->height, 5u);
  EXPECT_EQ(Bytes(image->pixels.begin(), image->pixels.end()), pixels);
}

TEST(EncodePng, SizesThatDoNotMatchThePixelsAreRefused) {
  const Bytes four(16, 1);
  const struct {
    std::uint32_t width, height;
    std::size_t bytes;
    std::string message;
  } cases[] = {
      {2, 2, 15, "The pixels hold 15 bytes, not the 16 bytes of a 2 × 2 picture."},
      {0, 4, 0, "A PNG picture of 0 × 4 pixels cannot be written."},
      {4, 2'000'000, 16, "A PNG picture of 4 × 2000000 pixels cannot be written."},
  };
  for (const auto& test : cases) {
    auto png = encode_png_rgba(std::span(four).first(test.bytes), test.width, test.height);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().kind, ImageError::Kind::Encode);
    EXPECT_EQ(png.error().text(), test.message);
  }
}

TEST(DecodeImage, OversizeHeadersAreRefusedBeforeAllocating) {
  // Decoding any of these would need gigabytes; only the header is read.
  Bytes rgb(3 * 8 * 8, 90);
  Bytes jpeg = encode_jpeg(8, 8, rgb);
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {  // SOF0: length, precision, height, width
      jpeg[i + 5] = jpeg[i + 7] = 0xea;
      jpeg[i + 6] = jpeg[i + 8] = 0x60;  // 60000 × 60000
      break;
    }
  }
  Bytes webp = encode_webp_lossless(1, 1, Bytes{1, 2, 3, 4});
  const std::size_t vp8l = 20;  // "RIFF" size "WEBP" "VP8L" size
  ASSERT_EQ(webp[vp8l], 0x2f);
  webp[vp8l + 1] = 0xff;  // width - 1 and height - 1 = 16383
  webp[vp8l + 2] = 0xff;
  webp[vp8l + 3] = 0xff;
  webp[vp8l + 4] = static_cast<std::uint8_t>((webp[vp8l + 4] & 0xf0) | 0x0f);

  const Bytes cases[] = {png_header_only(100000, 100000), png_header_only(20000, 10), jpeg, webp};
  for (const Bytes& bytes : cases) {
    auto result = decode_image_rgba(bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ImageError::Kind::TooLarge) << result.error().text();
  }
  EXPECT_EQ(decode_image_rgba(png_header_only(20000, 10)).error().text(),
            "The picture is 20000 × 10 pixels, larger than the limit of 16384 pixels a side and 100000000 "
            "pixels in all.");
}

// Pictures of noise, so that their coded data cannot be skipped over.
Bytes noise(std::size_t bytes) {
  Bytes out(bytes);
  std::uint32_t state = 12345;
  for (auto& b : out) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

// A smooth 1080p picture as JPEG.
Bytes full_hd_jpeg() {
  Bytes rgb(3ull * 1920 * 1080);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i / 3 % 1920) / 8 + i % 3 * 40);
  return encode_jpeg(1920, 1080, rgb);
}

// `jpeg` with the size in its SOF0 header replaced.
Bytes with_jpeg_size(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {  // SOF0: length, precision, height, width
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

TEST(DecodeImage, DamagedJpegDataFailsInsteadOfDecodingToGrey) {
  const Bytes whole = full_hd_jpeg();
  ASSERT_TRUE(decode_image_rgba(whole));
  Bytes marker_inside = whole;
  marker_inside[whole.size() / 2] = 0xff;
  marker_inside[whole.size() / 2 + 1] = 0xd9;  // an end of picture amid the coded data
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"cut in half", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
      {"a marker amid the data", marker_inside},
      {"a tiny file declaring 10000 × 10000", with_jpeg_size(encode_jpeg(8, 8, noise(3 * 8 * 8)), 10000, 10000)},
  };
  for (const auto& c : cases) {
    auto result = decode_image_rgba(c.bytes);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().kind, ImageError::Kind::Decode) << c.what;
    EXPECT_EQ(result.error().text().rfind("The JPEG picture could not be decoded: ", 0), 0u) << result.error().text();
    auto texture = image_texture_from_bytes(test_gpu(), c.bytes, c.what);
    ASSERT_FALSE(texture) << c.what;
    EXPECT_EQ(texture.error().kind, ImageError::Kind::Decode) << c.what;
  }
  EXPECT_EQ(decode_image_rgba(cases[0].bytes).error().text(),
            "The JPEG picture could not be decoded: Premature end of JPEG file.");

  // Stray bytes between two segments, which some cameras write, leave the
  // picture whole.
  Bytes stray = whole;
  stray.insert(stray.end() - 2, {0x00, 0x00});
  auto kept = decode_image_rgba(stray);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->pixels, decode_image_rgba(whole)->pixels);
}

// The peak resident memory of this process while `run` runs, above what was
// resident before, in MiB.
double peak_growth_mib(const std::function<void()>& run) {
  const auto status = [](const std::string& key) {
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line))
      if (line.starts_with(key)) return std::stod(line.substr(key.size())) / 1024;
    return 0.0;
  };
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const double before = status("VmRSS:");
  run();
  return status("VmHWM:") - before;
}

TEST(DecodeImage, FilesThatFailEarlyCostOnlyWhatWasDecoded) {
  // Small pictures of noise whose headers then claim 10000 × 10000 pixels
  // (400 MB of RGBA, within the limits).
  Bytes png = encode_png(16, 16, PNG_FORMAT_RGBA, noise(4 * 16 * 16).data());
  claim_png_size(png, 10000, 10000);
  Bytes webp = encode_webp_lossless(16, 16, noise(4 * 16 * 16));
  const std::size_t vp8l = 20;  // "RIFF" size "WEBP" "VP8L" size
  ASSERT_EQ(webp[vp8l], 0x2f);
  const std::uint32_t bits = (webp[vp8l + 4] & 0xf0u) << 24 | 9999u << 14 | 9999u;
  for (int i = 0; i < 4; ++i) webp[vp8l + 1 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  const Bytes jpeg = with_jpeg_size(encode_jpeg(8, 8, noise(3 * 8 * 8)), 10000, 10000);

  for (const Bytes* file : std::initializer_list<const Bytes*>{&png, &webp, &jpeg}) {
    SCOPED_TRACE(file == &png ? "PNG" : file == &webp ? "WebP" : "JPEG");
    const double growth = peak_growth_mib([&] {
      auto result = decode_image_rgba(*file);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, ImageError::Kind::Decode) << result.error().text();
    });
    EXPECT_LT(growth, 20) << file->size() << " bytes";
  }
}

// --- textures ----------------------------------------------------------------

class ImageFiles : public ::testing::Test {
 protected:

  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  kr::test::TempFolder temp_;
  const std::filesystem::path& folder_ = temp_.path();
};

Bytes texture_pixels(const GpuImage& image) {
  auto pixels = read_rgba_pixels(image);
  EXPECT_TRUE(pixels) << pixels.error().text();
  return pixels.value_or(Bytes{});
}

TEST_F(ImageFiles, TexturesHoldPremultipliedPixels) {
  const Gpu& gpu = test_gpu();
  const Bytes opaque = {1, 2, 3, 255, 250, 251, 252, 255};
  auto png_opaque = load_image_rgba(gpu, write("opaque.png", encode_png(2, 1, PNG_FORMAT_RGBA, opaque.data())));
  ASSERT_TRUE(png_opaque) << png_opaque.error().text();
  EXPECT_EQ(texture_pixels(*png_opaque), opaque);

  const auto alpha_png = write("alpha.png", encode_png(3, 1, PNG_FORMAT_RGBA, kAlphaPixels.data()));
  auto png_alpha = load_image_rgba(gpu, alpha_png);
  ASSERT_TRUE(png_alpha);
  EXPECT_EQ(texture_pixels(*png_alpha), kAlphaPremultiplied);
  EXPECT_EQ(png_alpha->label(), alpha_png.string());

  auto webp = image_texture_from_bytes(gpu, encode_webp_lossless(3, 1, kAlphaPixels), "webp");
  ASSERT_TRUE(webp);
  EXPECT_EQ(texture_pixels(*webp), kAlphaPremultiplied);
  EXPECT_EQ(webp->label(), "webp");
}

TEST_F(ImageFiles, UnreadableFilesGiveTheFileSystemsError) {
  const Gpu& gpu = test_gpu();
  auto missing = load_image_rgba(gpu, folder_ / "missing.png");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ImageError::Kind::Io);
  EXPECT_EQ(missing.error().io, std::errc::no_such_file_or_directory);

  std::filesystem::create_directory(folder_ / "folder.png");
  auto folder = load_image_rgba(gpu, folder_ / "folder.png");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind, ImageError::Kind::Io);

  // A named pipe is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo((folder_ / "pipe.png").c_str(), 0644), 0);
  auto pipe = load_image_rgba(gpu, folder_ / "pipe.png");
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().kind, ImageError::Kind::Io);
  EXPECT_EQ(pipe.error().message,
            "The file " + (folder_ / "pipe.png").string() + " could not be read: a named pipe, not a regular file.");

  auto text = load_image_rgba(gpu, write("notes.png", Bytes{'n', 'o', 't', 'e', 's', '\n'}));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind, ImageError::Kind::Decode);
}

}  // namespace
}  // namespace kr::render

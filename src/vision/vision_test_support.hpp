#pragma once
// Test helpers for face finding: the face picture of the fixtures, frames
// cut and scaled from it, and PNG output with boxes drawn in, for a person to
// look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.hpp"
#include "render/image.hpp"
#include "render/text/text_test_support.hpp"
#include "vision/face_detector.hpp"

namespace kr::vision::testing {

// A box in pixels of a frame.
struct PixelBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The astronaut portrait (512 × 512) and its face as labelled by eye (see
// tests/fixtures/vision/README.md).
inline constexpr PixelBox kAstronautFace{172, 72, 106, 108};

inline render::RgbaImage load_astronaut() {
  auto bytes = core::read_file(std::filesystem::path(KR_SOURCE_DIR) / "tests/fixtures/vision/astronaut.jpg");
  if (!bytes) ADD_FAILURE() << "the astronaut fixture does not read";
  if (!bytes) return {};
  auto image =
      render::decode_image_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!image) ADD_FAILURE() << image.error().text();
  return image ? std::move(*image) : render::RgbaImage{};
}

// The rectangle (x, y, width, height) of `image`, copied out.
inline render::RgbaImage crop(const render::RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                              std::uint32_t height) {
  render::RgbaImage out{width, height, render::PixelBytes(std::size_t{width} * height * 4, 0)};
  for (std::uint32_t row = 0; row < height; ++row)
    std::copy_n(image.pixels.data() + ((std::size_t{y} + row) * image.width + x) * 4, std::size_t{width} * 4,
                out.pixels.data() + std::size_t{row} * width * 4);
  return out;
}

// A frame of `width` × `height` filled with `grey`, with `image` scaled by
// `scale` (nearest pixel) and placed with its top-left corner at (left, top).
inline render::RgbaImage place(const render::RgbaImage& image, std::uint32_t width, std::uint32_t height, double scale,
                               double left, double top, std::uint8_t grey = 96) {
  render::RgbaImage out{width, height, render::PixelBytes(std::size_t{width} * height * 4, grey)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double sx = (x - left) / scale;
      const double sy = (y - top) / scale;
      if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
      const std::uint8_t* from =
          image.pixels.data() + (static_cast<std::size_t>(sy) * image.width + static_cast<std::size_t>(sx)) * 4;
      std::copy_n(from, 4, out.pixels.data() + (std::size_t{y} * width + x) * 4);
    }
  return out;
}

// The same pixels with red and blue swapped.
inline render::PixelBytes swapped_red_blue(render::PixelBytes pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  return pixels;
}

inline double iou(const PixelBox& a, const PixelBox& b) {
  const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (w <= 0 || h <= 0) return 0;
  return w * h / (a.width * a.height + b.width * b.height - w * h);
}

// A face in fractions of a frame, in that frame's pixels.
inline PixelBox in_pixels(const Face& face, std::uint32_t width, std::uint32_t height) {
  return {face.x * width, face.y * height, face.width * width, face.height * height};
}

// Draws the outline of `box`, 2 pixels thick, in the given colour.
inline void draw_box(render::RgbaImage& image, const PixelBox& box, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto put = [&](long x, long y) {
    if (x < 0 || y < 0 || x >= static_cast<long>(image.width) || y >= static_cast<long>(image.height)) return;
    std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
  };
  const long x0 = std::lround(box.x), y0 = std::lround(box.y);
  const long x1 = std::lround(box.x + box.width) - 1, y1 = std::lround(box.y + box.height) - 1;
  for (long t = 0; t < 2; ++t) {
    for (long x = x0; x <= x1; ++x) put(x, y0 + t), put(x, y1 - t);
    for (long y = y0; y <= y1; ++y) put(x0 + t, y), put(x1 - t, y);
  }
}

// Writes `image` (opaque RGBA) as a PNG under the system's temporary folder
// and returns its path.
inline std::filesystem::path write_picture(const std::string& name, const render::RgbaImage& image) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kr_vision";
  std::filesystem::create_directories(folder);
  render::TextImage png{image.width, image.height, {image.pixels.begin(), image.pixels.end()}};
  for (std::size_t i = 3; i < png.pixels.size(); i += 4) png.pixels[i] = 255;
  const std::filesystem::path path = folder / name;
  EXPECT_TRUE(render::testing::write_png(path, png)) << path;
  return path;
}

}  // namespace kr::vision::testing

#pragma once
// Test helpers of the text renderer: a private fontconfig setup over a small,
// fixed set of fonts from Debian packages, and PNG output. Used by the tests
// only; the process-wide font database of every test process reads the
// fixture configuration (see text_fixture_test.cpp).

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/text/raster.hpp"

namespace kr::render::testing {

inline const std::string kNotoDir = "/usr/share/fonts/truetype/noto/";
inline const std::string kNotoCjkDir = "/usr/share/fonts/opentype/noto/";

// The fonts of the fixture: Devanagari (two weights), Arabic, Hebrew, CJK and a
// colour-bitmap emoji face (which has no outlines).
inline std::vector<std::string> fixture_font_files() {
  return {kNotoDir + "NotoSansDevanagari-Regular.ttf", kNotoDir + "NotoSansDevanagari-Bold.ttf",
          kNotoDir + "NotoSansArabic-Bold.ttf",        kNotoDir + "NotoSansHebrew-Bold.ttf",
          kNotoCjkDir + "NotoSansCJK-Bold.ttc",        kNotoDir + "NotoColorEmoji.ttf"};
}

// Writes a fontconfig file that lists exactly `files` out of `dirs` (caches
// in `cache_dir`, then the system cache) and returns its path.
inline std::filesystem::path write_font_config(const std::filesystem::path& folder,
                                               const std::vector<std::string>& files,
                                               const std::vector<std::string>& dirs = {kNotoDir,
                                                                                       kNotoCjkDir}) {
  const std::filesystem::path path = folder / "fonts.conf";
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         "<fontconfig>\n";
  for (const std::string& dir : dirs) out << "  <dir>" << dir << "</dir>\n";
  out << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n"
      << "  <cachedir>/var/cache/fontconfig</cachedir>\n"
      << "  <selectfont>\n    <rejectfont><glob>*</glob></rejectfont>\n    <acceptfont>\n";
  for (const std::string& file : files) out << "      <glob>" << file << "</glob>\n";
  out << "    </acceptfont>\n  </selectfont>\n</fontconfig>\n";
  return path;
}

// Where tests leave the pictures they make for a person to look at.
inline std::filesystem::path picture_folder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kr_render_text";
  std::filesystem::create_directories(folder);
  return folder;
}

// Writes `image` as an 8-bit RGBA PNG (premultiplied colours are turned back
// into straight ones); false on failure.
inline bool write_png(const std::filesystem::path& path, const TextImage& image) {
  std::vector<std::uint8_t> straight = image.pixels;
  for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    for (int k = 0; k < 3; ++k)
      straight[i + k] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (straight[i + k] * 255u + a / 2) / a));
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, straight.data() + static_cast<std::size_t>(y) * image.width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Reads the size of a PNG file back; {0, 0} when it is not one.
inline std::pair<std::uint32_t, std::uint32_t> png_size(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
  png_image_free(&image);
  return {image.width, image.height};
}

// The bounding box of the pixels with alpha above 0: {left, top, right, bottom},
// right and bottom exclusive; all 0 for an empty picture.
struct InkBox {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right == 0; }
};

inline InkBox ink_box(const TextImage& image) {
  InkBox box{image.width, image.height, 0, 0};
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      if (image.pixel(x, y)[3] > 0) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  if (box.right == 0) return {};
  return box;
}

}  // namespace kr::render::testing

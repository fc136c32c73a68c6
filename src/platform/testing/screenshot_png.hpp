#pragma once
// Writes a test's screenshot as a PNG file into the folder "screenshots" of
// the test's working folder (the test binary's build folder), so that a
// developer can look at what the screen showed. Link PNG::PNG.

#include <png.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/screenshots.hpp"

namespace kr::test {

inline std::filesystem::path write_screenshot_png(const platform::Screenshot& shot, const std::string& name) {
  const auto folder = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(folder);
  const auto path = folder / name;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = shot.width;
  image.height = shot.height;
  image.format = PNG_FORMAT_RGBA;
  EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, shot.rgba.data(), 0, nullptr), 0) << path;
  return path;
}

}  // namespace kr::test

#include "app/picker/preview_loader.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "app/testing/polling.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A picture whose colour changes across and down, so that scaling shows.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1u, width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1u, height - 1));
      p[2] = 90;
      p[3] = 255;
    }
  }
  return rgba;
}

// A package folder whose preview is a width × height PNG.
fs::path package_with_preview(const fs::path& folder, const std::string& name, std::uint32_t width,
                              std::uint32_t height) {
  const fs::path package = folder / (name + ".kestrova");
  fs::create_directories(package / "QuickLook");
  auto png = render::encode_png_rgba(gradient(width, height), width, height);
  EXPECT_TRUE(png);
  std::ofstream(package / "QuickLook" / "Preview.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return package;
}

fs::path bare_package(const fs::path& folder, const std::string& name) {
  const fs::path package = folder / (name + ".kestrova");
  fs::create_directories(package / "QuickLook");
  return package;
}

render::RgbaImage image_of(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
  render::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(rgba.begin(), rgba.end());
  return image;
}

std::vector<int> channel(const render::RgbaImage& image, int c) {
  std::vector<int> out;
  for (std::size_t i = c; i < image.pixels.size(); i += 4) out.push_back(image.pixels[i]);
  return out;
}

TEST(PreviewThumbnail, FitsTheBoxKeepingTheShape) {
  struct Case {
    std::uint32_t width, height, fitted_width, fitted_height;
  };
  const Case cases[] = {{1920, 1080, 352, 198}, {1280, 800, 352, 220}, {1000, 1000, 220, 220},
                        {176, 110, 352, 220},   {10000, 10, 352, 1},   {10, 10000, 1, 220},
                        {1, 1, 220, 220},       {960, 540, 352, 198}};
  for (const Case& c : cases) {
    EXPECT_EQ(thumbnail_size(c.width, c.height), std::pair(c.fitted_width, c.fitted_height))
        << c.width << " x " << c.height;
  }
}

TEST(PreviewThumbnail, ShrinkingAveragesEachPixelOnceAndEnlargingInterpolates) {
  // Across: 4 pixels to 2 (two each), 3 to 2 (one, then two); 2 to 4.
  const auto shrunk = thumbnail_rgba(image_of(4, 1, {0, 0, 0, 255, 100, 0, 0, 255, 200, 0, 0, 255, 255, 0, 0, 255}), 2, 1);
  EXPECT_EQ(channel(shrunk, 0), (std::vector<int>{50, 228}));
  EXPECT_EQ(channel(shrunk, 3), (std::vector<int>{255, 255}));
  const auto uneven = thumbnail_rgba(image_of(3, 1, {30, 0, 0, 0, 60, 0, 0, 0, 100, 0, 0, 0}), 2, 1);
  EXPECT_EQ(channel(uneven, 0), (std::vector<int>{30, 80}));
  const auto enlarged = thumbnail_rgba(image_of(2, 1, {0, 0, 0, 255, 100, 0, 0, 255}), 4, 1);
  EXPECT_EQ(channel(enlarged, 0), (std::vector<int>{0, 25, 75, 100}));
  // Down as across; one axis may shrink while the other grows.
  const auto mixed = thumbnail_rgba(image_of(2, 2, {0, 0, 0, 0, 40, 0, 0, 0, 100, 0, 0, 0, 140, 0, 0, 0}), 1, 4);
  EXPECT_EQ(channel(mixed, 0), (std::vector<int>{20, 45, 95, 120}));
}

TEST(PreviewLoader, SendsTheFittedPreviewsInOrderAndSkipsWhatCannotBeRead) {
  kr::test::TempFolder temp;
  const fs::path wide = package_with_preview(temp.path(), "wide", 1920, 1080);
  const fs::path missing = bare_package(temp.path(), "missing");
  const fs::path small = package_with_preview(temp.path(), "small", 176, 110);
  const fs::path strip = package_with_preview(temp.path(), "strip", 10000, 10);
  // A good preview made longer than the byte limit (a decoder would ignore
  // what follows its end; sparse, so nothing more is written).
  const fs::path large_file = bare_package(temp.path(), "large-file");
  fs::copy_file(wide / "QuickLook" / "Preview.png", large_file / "QuickLook" / "Preview.png");
  fs::resize_file(large_file / "QuickLook" / "Preview.png", kPreviewFileLimit + 1);
  // A picture of more pixels than a preview may have, small as a file.
  const fs::path large_picture = package_with_preview(temp.path(), "large-picture", 16384, 1025);
  // A link to a good preview, a named pipe and bytes that are no picture.
  const fs::path linked = bare_package(temp.path(), "linked");
  fs::create_symlink(wide / "QuickLook" / "Preview.png", linked / "QuickLook" / "Preview.png");
  const fs::path pipe = bare_package(temp.path(), "pipe");
  ASSERT_EQ(::mkfifo((pipe / "QuickLook" / "Preview.png").c_str(), 0600), 0);
  const fs::path broken = bare_package(temp.path(), "broken");
  kr::test::write_text(broken / "QuickLook" / "Preview.png", "\x89PNG\r\n\x1a\n and then nothing");

  ThumbnailLoader loader;
  loader.running->store(1);
  run_preview_loader(loader.results,
                     {wide, missing, large_file, large_picture, linked, pipe, broken, small, strip / "."},
                     loader.running);
  EXPECT_EQ(loader.running->load(), 0u);
  const std::vector<LoadedThumbnail> arrived = loader.arrived.drain();
  ASSERT_EQ(arrived.size(), 3u);
  EXPECT_EQ(arrived[0].path, wide);
  EXPECT_EQ(arrived[1].path, small);
  EXPECT_EQ(arrived[2].path.native(), (strip / ".").native()) << "the path as given";
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{352, 198}, {352, 220}, {352, 1}};
  for (std::size_t i = 0; i < arrived.size(); ++i) {
    EXPECT_EQ(std::pair(arrived[i].image.width, arrived[i].image.height), sizes[i]) << arrived[i].path;
    EXPECT_EQ(arrived[i].image.pixels.size(), std::size_t{sizes[i].first} * sizes[i].second * 4);
  }
  // The gradient survives the scaling: dark red at the left, bright at the
  // right (a look: preview_loader/wide.png in the test's build folder).
  const auto& w = arrived[0].image;
  fs::create_directories(fs::current_path() / "preview_loader");
  if (auto png = render::encode_png_rgba(w.pixels, w.width, w.height)) {
    std::ofstream(fs::current_path() / "preview_loader" / "wide.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
  EXPECT_LT(w.pixels[0], 10);
  EXPECT_GT(w.pixels[(std::size_t{w.width} - 1) * 4], 245);
  EXPECT_EQ(w.pixels[2], 90);
}

// A loader whose receiving end went stops at its next send: one preview
// read instead of all of them.
TEST(PreviewLoader, ADroppedReceiverStopsIt) {
  kr::test::TempFolder temp;
  const fs::path package = package_with_preview(temp.path(), "wide", 1920, 1080);
  const auto one_load = std::chrono::steady_clock::now();
  ASSERT_TRUE(load_package_thumbnail(package));
  const auto one = std::chrono::steady_clock::now() - one_load;

  ThumbnailLoader loader;
  { auto gone = std::move(loader.arrived); }
  loader.running->store(1);
  const auto start = std::chrono::steady_clock::now();
  run_preview_loader(loader.results, std::vector<fs::path>(200, package), loader.running);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20 * one);
  EXPECT_EQ(loader.running->load(), 0u);
}

TEST(PreviewLoader, SpawnedLoadersAreCountedUntilTheyEnd) {
  kr::test::TempFolder temp;
  const fs::path a = package_with_preview(temp.path(), "a", 640, 360);
  const fs::path b = package_with_preview(temp.path(), "b", 360, 640);
  ThumbnailLoader loader;
  spawn_preview_loader(loader, {a, b});
  spawn_preview_loader(loader, {});
  std::vector<LoadedThumbnail> arrived;
  EXPECT_TRUE(testing::poll_while(
      [&] {
        for (auto& message : loader.arrived.drain()) arrived.push_back(std::move(message));
        return loader.running->load() != 0 || arrived.size() < 2;
      },
      20s));
  EXPECT_EQ(loader.running->load(), 0u);
  ASSERT_EQ(arrived.size(), 2u);
  EXPECT_EQ(arrived[0].path, a);
  EXPECT_EQ(std::pair(arrived[1].image.width, arrived[1].image.height), std::pair(124u, 220u));
}

}  // namespace
}  // namespace kr::app

#include "core/testing/watched.hpp"
#include "ui/image_loader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/testing/temp_folder.hpp"
#include "render/image.hpp"
#include "render/testing/png_bytes.hpp"
#include "ui/testing/counting_textures.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::CountingTextures;
using testing::WidgetDriver;

std::string png_bytes(std::uint32_t width, std::uint32_t height, std::uint8_t red = 200) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = red;
    rgba[i + 1] = static_cast<std::uint8_t>(i);
    rgba[i + 2] = 40;
    rgba[i + 3] = 255;
  }
  auto png = render::encode_png_rgba(rgba, width, height);
  return {reinterpret_cast<const char*>(png->data()), png->size()};
}

void write(const fs::path& path, const std::string& bytes) {
  ASSERT_TRUE(core::atomic_write(path, bytes).has_value()) << path;
}

// A headless GUI with a counting texture store and a wake hook the test can
// wait on, and a cache emptied before and after.
class ImageLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_image_cache();
    set_image_cache_budget(kDefaultImageCacheBytes);
    set_texture_store(&textures_);
    set_wake_hook([this] { wakes_.fetch_add(1); });
  }
  void TearDown() override {
    set_wake_hook(nullptr);
    clear_image_cache();
    set_image_cache_budget(kDefaultImageCacheBytes);
    set_texture_store(nullptr);
  }

  // Draws `path` a frame at a time, letting the loader answer in between,
  // until its status is `wanted` or the overall limit has passed.
  ImageTexture draw_until(const fs::path& path, float side, ImageStatus wanted) {
    ImageTexture seen;
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      ui_.frame([&] { seen = image_texture(path, side); });
      if (seen.status == wanted) return seen;
      EXPECT_TRUE(wait_for_image_loads(kr::test::kEventWaitLimit));
      std::this_thread::sleep_for(20ms);
    }
    return seen;
  }

  test::TempFolder temp_;
  WidgetDriver ui_;
  CountingTextures textures_;
  std::atomic<int> wakes_{0};
};

TEST_F(ImageLoader, DecodesOnItsOwnThreadScalesToTwiceTheSideAndWakesTheGui) {
  const fs::path file = temp_.path() / "wide.png";
  write(file, png_bytes(300, 150));
  ImageTexture first;
  ui_.frame([&] { first = image_texture(file, 50); });
  EXPECT_EQ(first.status, ImageStatus::Loading) << "the GUI thread never waits for the file";
  EXPECT_EQ(textures_.uploads, 0);
  ASSERT_TRUE(wait_for_image_loads(kr::test::kEventWaitLimit));
  EXPECT_GE(wakes_.load(), 1) << "a finished load wakes the GUI thread";
  ImageTexture ready;
  ui_.frame([&] { ready = image_texture(file, 50); });
  ASSERT_TRUE(ready.ready());
  EXPECT_NE(ready.texture, nullptr);
  EXPECT_EQ(ready.width, 100u);
  EXPECT_EQ(ready.height, 50u);
  const ImageCacheStats stats = image_cache_stats();
  EXPECT_EQ(stats.decoded_on, "image-loader");
  EXPECT_EQ(stats.bytes, 100u * 50u * 4u);

  // The same file at another side is another picture; a small picture keeps its size.
  const ImageTexture large = draw_until(file, 400, ImageStatus::Ready);
  EXPECT_EQ(large.width, 300u);
  EXPECT_EQ(large.height, 150u);
  EXPECT_EQ(image_cache_stats().textures, 2u);
}

TEST(FittedPixelSize, KeepsProportionsWithinTheLongerSide) {
  struct Case {
    std::uint32_t width, height, max_side;
    PixelSize expected;
  };
  const Case cases[] = {
      {300, 150, 100, {100, 50}}, {150, 300, 100, {50, 100}}, {80, 40, 100, {80, 40}},
      {10000, 1, 100, {100, 1}},  {0, 0, 100, {1, 1}},        {5, 5, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitted_pixel_size(c.width, c.height, c.max_side), c.expected)
        << c.width << " x " << c.height << " within " << c.max_side;
  }
}

TEST_F(ImageLoader, RefusesWhatIsNoPictureFileBeforeReadingIt) {
  const fs::path huge = temp_.path() / "huge.png";
  const std::vector<std::uint8_t> header = render::testing::png_header_only(20000, 20000);
  write(huge, std::string(header.begin(), header.end()));
  const fs::path pipe = temp_.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path big = temp_.path() / "big.png";
  {
    std::ofstream out(big, std::ios::binary);
    out << png_bytes(1, 1);
  }
  fs::resize_file(big, kMaxPictureFileBytes + 1);
  const fs::path garbage = temp_.path() / "garbage.png";
  write(garbage, "not a picture at all");

  struct Case {
    fs::path path;
    std::string says;
  };
  const Case cases[] = {
      {huge, "could not be shown"},  // the decoder's size check, before any pixel memory
      {pipe, "a named pipe"},        // refused at once, never opened to wait for a writer
      {temp_.path(), "a folder"},
      {temp_.path() / "missing.png", "does not exist"},
      {big, "more than the 64 MiB"},
      {garbage, "could not be shown"},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    auto loaded = load_picture_file(c.path, 64);
    ASSERT_FALSE(loaded.has_value()) << c.path;
    EXPECT_NE(loaded.error().text().find(c.says), std::string::npos) << loaded.error().text();
    EXPECT_NE(loaded.error().text().find(c.path.filename().string()), std::string::npos) << loaded.error().text();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.path;
  }
  // Through the cache such a file is a failure, drawn as the placeholder.
  EXPECT_EQ(draw_until(pipe, 50, ImageStatus::Failed).status, ImageStatus::Failed);
  EXPECT_EQ(textures_.uploads, 0);
}

TEST_F(ImageLoader, FiveHundredFilesStayInTheBudgetAndReleaseWhatGoes) {
  constexpr std::uint64_t kBudget = 1 << 20;
  constexpr std::uint64_t kTextureBytes = 64 * 64 * 4;  // each file at side 32
  set_image_cache_budget(kBudget);
  std::vector<fs::path> files;
  for (int i = 0; i < 500; ++i) {
    files.push_back(temp_.path() / ("tile-" + std::to_string(i) + ".png"));
    write(files.back(), png_bytes(64, 64, static_cast<std::uint8_t>(i)));
  }
  // Twenty-five tiles a frame, as a grid scrolled through; each batch is
  // drawn until all of it shows.
  for (std::size_t first = 0; first < files.size(); first += 25) {
    const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
    bool all_ready = false;
    while (!all_ready && std::chrono::steady_clock::now() < deadline) {
      all_ready = true;
      ui_.frame([&] {
        for (std::size_t i = first; i < first + 25; ++i) all_ready &= image_texture(files[i], 32).ready();
      });
      const ImageCacheStats stats = image_cache_stats();
      ASSERT_LE(stats.bytes, kBudget) << "after the frame of tile " << first;
      EXPECT_EQ(static_cast<std::uint64_t>(textures_.live.size()), stats.textures);
      if (!all_ready) wait_for_image_loads(kr::test::kEventWaitLimit);
    }
    ASSERT_TRUE(all_ready) << "tiles from " << first;
  }
  const ImageCacheStats stats = image_cache_stats();
  EXPECT_EQ(stats.textures, kBudget / kTextureBytes);
  EXPECT_EQ(textures_.uploads, 500);
  EXPECT_EQ(textures_.releases, 500 - static_cast<int>(stats.textures));
}

TEST_F(ImageLoader, AReplacedFileLoadsAgainAndAFailureWaitsForTheFileToChange) {
  const fs::path file = temp_.path() / "photo.png";
  write(file, png_bytes(20, 10));
  const ImageTexture first = draw_until(file, 100, ImageStatus::Ready);
  ASSERT_TRUE(first.ready());
  EXPECT_EQ(first.width, 20u);

  write(file, png_bytes(8, 16));  // renamed over the old one
  ImageTexture seen = first;
  const auto deadline = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
  while (seen.width == 20 && std::chrono::steady_clock::now() < deadline) {
    seen = draw_until(file, 100, ImageStatus::Ready);
    EXPECT_TRUE(seen.ready()) << "the old picture shows until the new one is there";
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(seen.width, 8u);
  EXPECT_EQ(seen.height, 16u);
  EXPECT_EQ(textures_.live.size(), 1u) << "the old texture is released";

  const fs::path broken = temp_.path() / "broken.png";
  write(broken, "half a picture");
  ASSERT_EQ(draw_until(broken, 100, ImageStatus::Failed).status, ImageStatus::Failed);
  const std::uint64_t decoded = image_cache_stats().decoded;
  // Drawn on for more than the check interval, the unchanged file is not decoded again.
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < until) {
    EXPECT_EQ(draw_until(broken, 100, ImageStatus::Failed).status, ImageStatus::Failed);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(image_cache_stats().decoded, decoded);
  write(broken, png_bytes(4, 4));
  EXPECT_TRUE(draw_until(broken, 100, ImageStatus::Ready).ready()) << "a changed file is tried again";
}

TEST_F(ImageLoader, PicturesMadeInMemoryAreMadeOnceUnderTheirKey) {
  int made = 0;
  const auto make = [&]() -> std::optional<render::RgbaImage> {
    ++made;
    render::RgbaImage image{2, 3, render::PixelBytes(2 * 3 * 4, 255)};
    return image;
  };
  int failed = 0;
  const auto fail = [&]() -> std::optional<render::RgbaImage> {
    ++failed;
    return std::nullopt;
  };
  ImageTexture shown;
  ImageTexture missing;
  for (int i = 0; i < 3; ++i) {
    ui_.frame([&] {
      shown = memory_image_texture("cursor-set-1.png", make);
      missing = memory_image_texture("cursor-set-2.png", fail);
    });
  }
  EXPECT_TRUE(shown.ready()) << "ready in the frame that asks";
  EXPECT_EQ(shown.width, 2u);
  EXPECT_EQ(shown.height, 3u);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(missing.status, ImageStatus::Failed);
  EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace kr::ui

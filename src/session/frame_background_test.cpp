// The frame background: which configuration gives which background, where
// pictures are looked for, and how often a picture that does not load is
// read.

#include "session/frame_background.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/testing/temp_folder.hpp"
#include "render/testing/test_gpu.hpp"
#include "session/layer_test_support.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using render::testing::test_gpu;
using testing::CapturedLog;
using testing::write_quarters_png;

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

project::Background background_of(std::string type) {
  project::Background background;
  background.type = std::move(type);
  background.gradient = {{0, 0}, {1, 0}, {{"#ff0000", 0}, {"#0000ff", 1}}};
  return background;
}

class FrameBackgroundTest : public ::testing::Test {
 protected:
  FrameBackgroundTest() {
    roots_.roots = {assets_};
    // Each picture's width tells which file was loaded.
    write_quarters_png(package_ / "assets" / "bare.png", 11, 8);
    write_quarters_png(package_ / "pictures" / "slashed.png", 12, 8);
    write_quarters_png(package_ / "assets" / "photo.png", 13, 8);
    write_quarters_png(assets_ / "backgrounds" / "macOS" / "wall.png", 14, 8);
    write_quarters_png(folder_.path() / "outside.png", 15, 8);
    fs::create_directories(package_ / "assets" / "folder.png");
  }

  render::FrameBackground background(const project::Background& b) {
    return frame_background(b, package_, roots_, test_gpu(), cache_);
  }
  // The width of the background picture; 0 when the background is no picture.
  std::uint32_t picture_width(const project::Background& b) {
    const auto drawn = background(b);
    const auto* image = std::get_if<render::FrameBackground::Image>(&drawn.kind);
    return image ? image->image.width() : 0;
  }

  kr::test::TempFolder folder_;
  fs::path package_ = folder_.path() / "Take.kestrova";
  fs::path assets_ = folder_.path() / "roots" / "assets";
  AssetRoots roots_;
  std::optional<BackgroundCacheEntry> cache_;
};

TEST_F(FrameBackgroundTest, PicturesAreFoundWhereTheirTypeSaysAndNowhereElse) {
  struct Case {
    const char* what;
    std::string type;
    std::optional<core::Json> image;
    std::optional<core::Json> unsplash;
    std::optional<std::string> system_name;
    std::uint32_t width;  // 0: the gradient
  };
  const std::string outside = (folder_.path() / "outside.png").string();
  const Case cases[] = {
      {"a bare name is looked for in the assets folder", "image", core::Json("bare.png"), {}, {}, 11},
      {"a name with a slash is joined to the package folder", "image", core::Json("pictures/slashed.png"), {}, {}, 12},
      {"a photo's image is looked for in the assets folder", "unsplash", {}, core::Json{{"image", "photo.png"}}, {}, 13},
      {"a system name is looked for among the asset roots", "system", {}, {}, "macOS/wall.png", 14},
      {"an absolute image path finds nothing", "image", core::Json(outside), {}, {}, 0},
      {"an image path above the package finds nothing", "image", core::Json("../outside.png"), {}, {}, 0},
      {"a photo above the assets folder finds nothing", "unsplash", {}, core::Json{{"image", "../../outside.png"}}, {}, 0},
      {"a system name above the roots finds nothing", "system", {}, {}, "../../../outside.png", 0},
      {"an absolute system name finds nothing", "system", {}, {}, outside, 0},
      {"an image that is no text", "image", core::Json(7), {}, {}, 0},
      {"no image", "image", {}, {}, {}, 0},
      {"a photo without an image", "unsplash", {}, core::Json{{"author", "x"}}, {}, 0},
      {"a photo whose image is a number", "unsplash", {}, core::Json{{"image", 3}}, {}, 0},
      {"a photo that is no object", "unsplash", {}, core::Json("photo.png"), {}, 0},
      {"a system type without a name", "system", {}, {}, {}, 0},
      {"a missing file", "image", core::Json("gone.png"), {}, {}, 0},
      {"a folder where the picture should be", "image", core::Json("folder.png"), {}, {}, 0},
      {"an unknown type", "wallpaper", core::Json("bare.png"), {}, "macOS/wall.png", 0},
  };
  CapturedLog log("kr_session");
  for (const Case& c : cases) {
    project::Background b = background_of(c.type);
    b.image = c.image;
    b.unsplash = c.unsplash;
    b.systemName = c.system_name;
    EXPECT_EQ(picture_width(b), c.width) << c.what;
    if (c.width == 0) {
      const auto drawn = background(b);
      const auto* gradient = std::get_if<render::FrameBackground::LinearGradient>(&drawn.kind);
      ASSERT_NE(gradient, nullptr) << c.what;
      EXPECT_EQ(gradient->stops.size(), 2u) << c.what;
    }
  }
}

TEST_F(FrameBackgroundTest, ColoursAndGradientsReadTheirTexts) {
  project::Background color = background_of("color");
  color.color = "#ff8000";
  auto drawn = background(color);
  ASSERT_TRUE(std::holds_alternative<render::FrameBackground::Color>(drawn.kind));
  EXPECT_EQ(std::get<render::FrameBackground::Color>(drawn.kind).color, (render::Rgba{1, 128 / 255.f, 0, 1}));

  color.color = "orange";
  drawn = background(color);
  ASSERT_TRUE(std::holds_alternative<render::FrameBackground::Color>(drawn.kind));
  EXPECT_EQ(std::get<render::FrameBackground::Color>(drawn.kind).color, (render::Rgba{0, 0, 0, 0}));

  project::Gradient gradient{{0.25, 0.5}, {0.75, 1}, {{"#00ff00", 0.125}, {"not a colour", 0.5}, {"#000000", 0.75}}};
  const auto read = gradient_background(gradient);
  ASSERT_EQ(read.stops.size(), 3u);
  EXPECT_EQ(read.stops[0].color, (render::Rgba{0, 1, 0, 1}));
  EXPECT_EQ(read.stops[1].color, (render::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(read.stops[0].position, 0.125f);
  EXPECT_EQ(read.stops[2].position, 0.75f);
  EXPECT_EQ(read.start, (render::Vec2{0.25f, 0.5f}));
  EXPECT_EQ(read.end, (render::Vec2{0.75f, 1}));

  gradient.stops.clear();
  EXPECT_TRUE(gradient_background(gradient).stops.empty());
  project::Background plain = background_of("gradient");
  plain.gradient = gradient;
  drawn = background(plain);
  ASSERT_TRUE(std::holds_alternative<render::FrameBackground::LinearGradient>(drawn.kind));
  EXPECT_TRUE(std::get<render::FrameBackground::LinearGradient>(drawn.kind).stops.empty());
}

TEST_F(FrameBackgroundTest, APictureLoadsOnceAndSwitchingReloads) {
  project::Background bare = background_of("image");
  bare.image = core::Json("bare.png");
  const auto first = background(bare);
  ASSERT_TRUE(std::holds_alternative<render::FrameBackground::Image>(first.kind));
  // Removing the file does not matter while the key stays: the picture is held.
  fs::remove(package_ / "assets" / "bare.png");
  const auto second = background(bare);
  ASSERT_TRUE(std::holds_alternative<render::FrameBackground::Image>(second.kind));
  EXPECT_EQ(std::get<render::FrameBackground::Image>(first.kind).image,
            std::get<render::FrameBackground::Image>(second.kind).image);

  project::Background system = background_of("system");
  system.systemName = "macOS/wall.png";
  EXPECT_EQ(picture_width(system), 14u);
  ASSERT_TRUE(cache_);
  EXPECT_EQ(cache_->key, "system:macOS/wall.png");
  // Back to the removed file: it is looked for again and not found.
  EXPECT_EQ(picture_width(bare), 0u);
}

TEST_F(FrameBackgroundTest, ABrokenPictureIsReadOnceUntilItsFileChanges) {
  write_text(package_ / "assets" / "broken.png", "not a picture");
  project::Background broken = background_of("image");
  broken.image = core::Json("broken.png");
  CapturedLog log("kr_session");
  for (int frame = 0; frame < 100; ++frame) ASSERT_EQ(picture_width(broken), 0u) << frame;
  EXPECT_EQ(log.count("background image assets/broken.png"), 1);

  fs::remove(package_ / "assets" / "broken.png");
  write_quarters_png(package_ / "assets" / "broken.png", 21, 8);
  EXPECT_EQ(picture_width(broken), 21u);
  EXPECT_EQ(log.count("background image"), 1);
}

TEST_F(FrameBackgroundTest, AMissingPictureIsPickedUpWhenItAppears) {
  project::Background later = background_of("system");
  later.systemName = "macOS/later.png";
  CapturedLog log("kr_session");
  for (int frame = 0; frame < 10; ++frame) ASSERT_EQ(picture_width(later), 0u);
  EXPECT_EQ(log.count("background system macOS/later.png"), 1);

  write_quarters_png(assets_ / "backgrounds" / "macOS" / "later.png", 22, 8);
  EXPECT_EQ(picture_width(later), 22u);
}

TEST_F(FrameBackgroundTest, APictureDecodedAheadIsTheOneTheFrameWouldLoad) {
  project::Background system = background_of("system");
  system.systemName = "macOS/wall.png";
  project::Background bare = background_of("image");
  bare.image = core::Json("bare.png");
  auto ahead = [&](const project::Background& b) { return start_background_decode(b, package_, roots_, test_gpu()); };
  auto pixels = [](const render::FrameBackground& drawn) {
    const auto* image = std::get_if<render::FrameBackground::Image>(&drawn.kind);
    return image ? render::read_rgba_pixels(image->image).value_or(std::vector<std::uint8_t>{})
                 : std::vector<std::uint8_t>{};
  };

  std::optional<BackgroundDecodeJob> job = ahead(system);
  ASSERT_TRUE(job);
  std::optional<BackgroundCacheEntry> cache;
  const auto decoded = frame_background(system, package_, roots_, test_gpu(), cache, &job);
  EXPECT_FALSE(job);
  EXPECT_FALSE(pixels(decoded).empty());
  EXPECT_EQ(pixels(decoded), pixels(background(system)));

  // A job for another picture, or for a file changed since, is dropped and
  // the file is read.
  job = ahead(bare);
  cache.reset();
  EXPECT_EQ(std::get<render::FrameBackground::Image>(
                frame_background(system, package_, roots_, test_gpu(), cache, &job).kind).image.width(), 14u);
  EXPECT_FALSE(job);
  job = ahead(bare);
  fs::remove(package_ / "assets" / "bare.png");
  write_quarters_png(package_ / "assets" / "bare.png", 16, 8);
  cache.reset();
  EXPECT_EQ(std::get<render::FrameBackground::Image>(
                frame_background(bare, package_, roots_, test_gpu(), cache, &job).kind).image.width(), 16u);

  // A picture that does not decode gives the gradient, logged once.
  write_text(package_ / "assets" / "broken.png", "not a picture");
  project::Background broken = background_of("image");
  broken.image = core::Json("broken.png");
  job = ahead(broken);
  ASSERT_TRUE(job);
  CapturedLog log("kr_session");
  cache.reset();
  for (int frame = 0; frame < 3; ++frame) {
    const auto drawn = frame_background(broken, package_, roots_, test_gpu(), cache, &job);
    EXPECT_TRUE(std::holds_alternative<render::FrameBackground::LinearGradient>(drawn.kind));
  }
  EXPECT_EQ(log.count("background image assets/broken.png"), 1);

  // Nothing to read ahead for a colour, a gradient or a missing file.
  project::Background missing = background_of("system");
  missing.systemName = "macOS/none.png";
  for (const project::Background& b : {background_of("color"), background_of("gradient"), missing})
    EXPECT_FALSE(ahead(b)) << b.type;
}

}  // namespace
}  // namespace kr::session

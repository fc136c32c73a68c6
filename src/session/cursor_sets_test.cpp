#include "session/cursor_sets.hpp"

#include <png.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kr::session {
namespace {

std::array<int, 4> pixel(const CursorImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.pixel_width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// FNV-1a over the pixel size and the pixels.
std::uint64_t image_hash(const CursorImage& image) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 0x100000001b3ull;
  };
  for (std::uint32_t v : {image.pixel_width, image.pixel_height}) {
    for (int k = 0; k < 4; ++k) mix(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  for (std::uint8_t byte : image.pixels) mix(byte);
  return h;
}

// Where the test leaves the cursor pictures for a person to look at.
std::filesystem::path picture_folder() {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "kr_session_cursor_sets";
  std::filesystem::create_directories(folder);
  return folder;
}

bool write_png(const std::filesystem::path& path, const CursorImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.pixel_width;
  png.height = image.pixel_height;
  png.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

TEST(CursorKind, NamesAreMatchedExactly) {
  const std::vector<std::pair<const char*, CursorKind>> cases = {
      {"arrow", CursorKind::Arrow},          {"operationNotAllowed", CursorKind::Arrow},
      {"dragCopy", CursorKind::Arrow},       {"pointingHand", CursorKind::PointingHand},
      {"iBeam", CursorKind::IBeam},          {"iBeamCursorForVerticalLayout", CursorKind::IBeam},
      {"crosshair", CursorKind::Crosshair},  {"openHand", CursorKind::OpenHand},
      {"closedHand", CursorKind::ClosedHand}, {"Arrow", CursorKind::None},
      {"arrow ", CursorKind::None},          {"", CursorKind::None},
      {"resizeLeftRight", CursorKind::None},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(cursor_kind(name), kind) << name;
  EXPECT_EQ(cursor_kind(default_cursor_name()), CursorKind::Arrow);
}

TEST(CursorSetCatalog, WhichSetsDrawWhichTypes) {
  struct Case {
    const char* set;
    const char* type;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"dot", "arrow", true},          {"dot", "no-such-cursor", true},
      {"touch", "Arrow", true},        {"touch", "", true},
      {"macos", "arrow", true},        {"macos", "Arrow", false},
      {"macos", "no-such-cursor", false}, {"light", "closedHand", true},
      {"light", "no-such-cursor", false}, {"pixel", "arrow", true},
      {"pixel", "pointingHand", true}, {"pixel", "iBeamCursorForVerticalLayout", true},
      {"pixel", "crosshair", false},   {"pixel", "openHand", false},
      {"pixel", "closedHand", false},  {"macos-tahoe", "arrow", false},
      {"macos-tahoe", "no-such-cursor", false}, {"Dot", "arrow", false},
      {"", "arrow", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cursor_set_catalog(c.set, c.type).has_value(), c.drawn) << c.set << " " << c.type;
  }
}

TEST(CursorSetCatalog, SizesAndHotSpots) {
  struct Case {
    const char* set;
    const char* type;
    std::uint32_t pixel_width, pixel_height;
    double width, height, hot_x, hot_y;
  };
  const std::vector<Case> cases = {
      {"macos", "arrow", 48, 64, 24, 32, 2, 2},
      {"light", "pointingHand", 56, 64, 28, 32, 10.8, 2},
      {"macos", "iBeam", 44, 48, 22, 24, 11.2, 12},
      {"light", "crosshair", 48, 48, 24, 24, 12, 12},
      {"macos", "openHand", 64, 64, 32, 32, 16, 16},
      {"pixel", "arrow", 36, 54, 18, 27, 0, 0},
      {"pixel", "pointingHand", 48, 54, 24, 27, 8.25, 0},
      {"pixel", "iBeam", 21, 45, 10.5, 22.5, 5.25, 11.25},
      {"dot", "arrow", 56, 56, 28, 28, 14, 14},
      {"touch", "arrow", 64, 64, 32, 32, 16, 16},
  };
  for (const Case& c : cases) {
    const auto image = cursor_set_catalog(c.set, c.type);
    ASSERT_TRUE(image) << c.set << " " << c.type;
    EXPECT_EQ(image->pixel_width, c.pixel_width) << c.set << " " << c.type;
    EXPECT_EQ(image->pixel_height, c.pixel_height) << c.set << " " << c.type;
    EXPECT_EQ(image->pixels.size(), std::size_t{c.pixel_width} * c.pixel_height * 4);
    EXPECT_EQ(image->width, c.width) << c.set << " " << c.type;
    EXPECT_EQ(image->height, c.height) << c.set << " " << c.type;
    EXPECT_EQ(image->hot_spot_x, c.hot_x) << c.set << " " << c.type;
    EXPECT_EQ(image->hot_spot_y, c.hot_y) << c.set << " " << c.type;
  }
}

TEST(CursorSetCatalog, DotPixels) {
  const auto dot = cursor_set_catalog("dot", "arrow");
  ASSERT_TRUE(dot);
  EXPECT_EQ(pixel(*dot, 28, 28), (std::array{30, 30, 30, 255}));
  // Column 50 samples x from 25.03 points on: just outside radius 11.
  EXPECT_EQ(pixel(*dot, 50, 28), (std::array{0, 0, 0, 0}));
  EXPECT_EQ(pixel(*dot, 0, 0), (std::array{0, 0, 0, 0}));
  // Well inside the shadow ring and the white ring.
  EXPECT_EQ(pixel(*dot, 46, 28), (std::array{0, 0, 0, 70}));
  EXPECT_EQ(pixel(*dot, 39, 28), (std::array{255, 255, 255, 230}));
}

TEST(CursorSetCatalog, PixelCellsAreSharp) {
  const auto arrow = cursor_set_catalog("pixel", "arrow");
  ASSERT_TRUE(arrow);
  // Row 3 of the bitmap, "#.#": dark, white, dark, then transparent, three
  // pixels per cell.
  for (std::uint32_t y = 6; y < 9; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(pixel(*arrow, x, y), (std::array{20, 20, 20, 255}));
    for (std::uint32_t x = 3; x < 6; ++x) EXPECT_EQ(pixel(*arrow, x, y), (std::array{255, 255, 255, 255}));
    for (std::uint32_t x = 6; x < 9; ++x) EXPECT_EQ(pixel(*arrow, x, y), (std::array{20, 20, 20, 255}));
    EXPECT_EQ(pixel(*arrow, 9, y), (std::array{0, 0, 0, 0}));
  }
}

// Every image of every drawing set, written out for a person to look at and
// held to a golden hash so that a change to the drawings shows.
TEST(CursorSetCatalog, EveryDrawableImage) {
  struct Golden {
    const char* set;
    const char* type;
    std::uint64_t hash;
  };
  const std::vector<Golden> goldens = {
      {"dot", "arrow", 0x9c0aaf64b2cd6a05ull},
      {"touch", "arrow", 0x7071f3f1767290b5ull},
      {"macos", "arrow", 0x5483deebbb6f4cbdull},
      {"macos", "pointingHand", 0xeed6ddddbc078ad0ull},
      {"macos", "iBeam", 0xeaea4bd10fe948e9ull},
      {"macos", "crosshair", 0xa6cafde450c71295ull},
      {"macos", "openHand", 0xbe8af6fd411c64f3ull},
      {"macos", "closedHand", 0x9c47bb807c8ed978ull},
      {"light", "arrow", 0x0a876e16db97686eull},
      {"light", "pointingHand", 0x934209bd50611dd0ull},
      {"light", "iBeam", 0x1bb80596afe3ffa1ull},
      {"light", "crosshair", 0xc92567ab96849405ull},
      {"light", "openHand", 0xc62429db9cc380e2ull},
      {"light", "closedHand", 0xde385ada3e3a7878ull},
      {"pixel", "arrow", 0x8a9919294077b267ull},
      {"pixel", "pointingHand", 0x3f2708a692ad3027ull},
      {"pixel", "iBeam", 0xb6a1a9490fb14d7cull},
  };
  const auto folder = picture_folder();
  for (const Golden& g : goldens) {
    const auto image = cursor_set_catalog(g.set, g.type);
    ASSERT_TRUE(image) << g.set << " " << g.type;
    const auto path = folder / (std::string(g.set) + "-" + g.type + ".png");
    EXPECT_TRUE(write_png(path, *image)) << path;
    EXPECT_EQ(image_hash(*image), g.hash) << g.set << " " << g.type << " (" << path.string() << ")";
  }
}

TEST(RasterizeShapes, SamplesAreAveragedByAlpha) {
  // One pixel (half a point square): the left two sample columns opaque red,
  // the right two blue at alpha 85.
  const CursorShape shapes[] = {
      {{{0, 0}, {0.25, 0}, {0.25, 1}, {0, 1}}, 0, {255, 0, 0, 255}, {}},
      {{{0.25, 0}, {1, 0}, {1, 1}, {0.25, 1}}, 0, {0, 0, 255, 85}, {}},
  };
  const CursorImage image = rasterize_shapes(0.5, 0.5, {0, 0}, shapes);
  ASSERT_EQ(image.pixel_width, 1u);
  // A = 8 * 255 + 8 * 85 = 2720: red 8 * 255 * 255 / A, blue 8 * 85 * 255 / A,
  // alpha A / 16, each rounded down.
  EXPECT_EQ(pixel(image, 0, 0), (std::array{191, 0, 63, 170}));

  const CursorImage half = rasterize_shapes(0.5, 0.5, {0, 0}, std::span(shapes, 1));
  EXPECT_EQ(pixel(half, 0, 0), (std::array{255, 0, 0, 127}));
}

TEST(RasterizeShapes, OutlineBands) {
  // A square from 2 to 8 points with an outline 1 point wide, in an image of
  // 10 by 10 points (20 by 20 pixels): pixel k covers points k/2 to k/2 + 0.5.
  const CursorShape square[] = {
      {{{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 1, {0, 200, 0, 255}, {200, 0, 0, 255}}};
  const CursorImage image = rasterize_shapes(10, 10, {0, 0}, square);
  EXPECT_EQ(image.pixel_width, 20u);
  EXPECT_EQ(pixel(image, 10, 10), (std::array{0, 200, 0, 255}));  // deep inside: fill
  EXPECT_EQ(pixel(image, 5, 10), (std::array{200, 0, 0, 255}));   // 0.5..1 inside: outline
  EXPECT_EQ(pixel(image, 3, 10), (std::array{200, 0, 0, 255}));   // 0..0.5 outside: outline
  EXPECT_EQ(pixel(image, 2, 10), (std::array{0, 0, 0, 0}));       // 0.5..1 outside: nothing
  // A point past the last sample: an image of 0.3 points is one pixel wide.
  EXPECT_EQ(rasterize_shapes(0.3, 0, {0, 0}, square).pixel_width, 1u);
  EXPECT_EQ(rasterize_shapes(0.3, 0, {0, 0}, square).pixel_height, 0u);
}

TEST(RasterizeCircles, LaterCirclesLieOver) {
  const CursorCircle circles[] = {{{2, 2}, 2, {0, 0, 255, 255}}, {{2, 2}, 1, {255, 0, 0, 255}}};
  const CursorImage image = rasterize_circles(4, 4, {2, 2}, circles);
  EXPECT_EQ(pixel(image, 4, 4), (std::array{255, 0, 0, 255}));
  EXPECT_EQ(pixel(image, 1, 4), (std::array{0, 0, 255, 255}));
  EXPECT_EQ(pixel(image, 0, 0), (std::array{0, 0, 0, 0}));
  EXPECT_EQ(image.hot_spot_x, 2);
}

TEST(VectorCursor, NoneDrawsNothing) {
  EXPECT_FALSE(vector_cursor(CursorKind::None, {}, {}));
  EXPECT_TRUE(vector_cursor(CursorKind::Crosshair, {1, 2, 3, 255}, {4, 5, 6, 255}));
}

}  // namespace
}  // namespace kr::session

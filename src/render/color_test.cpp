#include "render/color.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kr::render {
namespace {

TEST(ParseHexColor, ReadsTheThreeFormsAndRefusesEverythingElse) {
  const auto c = [](int r, int g, int b, int a = 255) {
    return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  };
  const struct {
    const char* text;
    std::optional<Rgba> expected;
  } cases[] = {
      {"#fff", c(255, 255, 255)},
      {"fff", c(255, 255, 255)},
      {"  ##FFF \t", c(255, 255, 255)},
      {"\u3000#000\u00a0", c(0, 0, 0)},
      {"#FfA", c(255, 255, 170)},
      {"#11223380", c(17, 34, 51, 128)},
      {"#8ea2ff", c(0x8e, 0xa2, 0xff)},
      {"", std::nullopt},
      {"###", std::nullopt},
      {"  # ", std::nullopt},
      {"#1234", std::nullopt},
      {"#12345", std::nullopt},
      {"#1234567", std::nullopt},
      {"#123456789", std::nullopt},
      {"#12345g", std::nullopt},
      {"#1 2", std::nullopt},
      {"\xc3\xa9"
       "1",
       std::nullopt},  // é then 1: three bytes, two characters
      {"#ff\xc3\xa9", std::nullopt},
      {"#ff\xff", std::nullopt},  // not UTF-8
  };
  for (const auto& test : cases) {
    EXPECT_EQ(parse_hex_color(test.text), test.expected) << '"' << test.text << '"';
  }
}

TEST(PremultiplyRgba8, RoundsAndLeavesOpaquePixels) {
  std::vector<std::uint8_t> pixels = {200, 100, 50, 128, 10, 20, 30, 255, 99, 98, 97, 0, 255, 255, 255, 1};
  premultiply_rgba8(pixels);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace kr::render

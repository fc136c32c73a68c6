#include "render/text/texture_fit.hpp"

#include <gtest/gtest.h>

#include "render/text/text_label.hpp"

namespace kr::render {
namespace {

TextImage filled(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
  TextImage image = TextImage::transparent(w, h);
  std::fill(image.pixels.begin(), image.pixels.end(), value);
  return image;
}

TEST(TextureFit, PicturesWithinTheLimitStayAsTheyAre) {
  for (std::uint32_t limit : {0u, 100u, 4096u}) {
    const FittedTextImage fit = fit_texture_limit(filled(100, 40, 7), limit);
    EXPECT_FALSE(fit.scaled) << limit;
    EXPECT_EQ(fit.image.width, 100u);
    EXPECT_EQ(fit.image.height, 40u);
    EXPECT_EQ(fit.layout_width, 100u);
  }
}

TEST(TextureFit, LargerPicturesScaleDownKeepingAspectAndLayoutSize) {
  struct Case {
    std::uint32_t w, h, limit, fitted_w, fitted_h;
  };
  const Case cases[] = {{5000, 100, 4096, 4096, 82}, {300, 9000, 2048, 68, 2048}, {9000, 1, 100, 100, 1}};
  for (const Case& c : cases) {
    const FittedTextImage fit = fit_texture_limit(filled(c.w, c.h, 200), c.limit);
    EXPECT_TRUE(fit.scaled);
    EXPECT_EQ(fit.image.width, c.fitted_w);
    EXPECT_EQ(fit.image.height, c.fitted_h);
    EXPECT_EQ(fit.layout_width, c.w);
    EXPECT_EQ(fit.layout_height, c.h);
    // Area averaging keeps a flat picture flat.
    for (std::uint8_t v : fit.image.pixels) ASSERT_EQ(v, 200);
  }

  // Half-covered source pixels average to half.
  TextImage stripes = TextImage::transparent(4, 1);
  for (std::uint32_t x = 0; x < 4; x += 2) std::fill_n(stripes.pixel(x, 0), 4, 255);
  const FittedTextImage half = fit_texture_limit(stripes, 2);
  EXPECT_EQ(std::vector<int>(half.image.pixels.begin(), half.image.pixels.end()),
            std::vector<int>(8, 128));
}

TEST(TextureFit, ALongUnbrokenTitleFitsAfterScaling) {
  TitleRequest r;
  r.words = {{"Supercalifragilisticexpialidocious", 0, false, 1, 0}};
  r.color = Rgba{1, 1, 1, 1};
  r.font_px = 300;
  r.max_width = 500;
  const auto image = render_text_label(r);
  ASSERT_TRUE(image);
  ASSERT_GT(image->width, 2048u);
  const std::uint32_t width = image->width;
  const FittedTextImage fit = fit_texture_limit(*image, 2048);
  EXPECT_EQ(fit.image.width, 2048u);
  EXPECT_EQ(fit.layout_width, width);
  EXPECT_LT(fit.image.height, image->height);
}

}  // namespace
}  // namespace kr::render

#include "ui/shaped_text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "core/testing/temp_folder.hpp"
#include "render/text/text_test_support.hpp"
#include "ui/colour_button.hpp"
#include "ui/testing/counting_textures.hpp"
#include "ui/testing/widget_driver.hpp"
#include "ui/widget_host.hpp"

namespace kr::ui {
namespace {

using testing::WidgetDriver;

using testing::CountingTextures;

// Fallback fonts come from a fixed fixture, not from the machine.
class ShapedText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fonts_.emplace("kr-ui-fonts");
    const auto config = render::testing::write_font_config(fonts_->path(),
                                                           render::testing::fixture_font_files());
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }
  static void TearDownTestSuite() { fonts_.reset(); }

  void SetUp() override {
    clear_shaped_text_cache();
    set_texture_store(&textures_);
  }
  void TearDown() override {
    clear_shaped_text_cache();
    set_texture_store(nullptr);
  }

  // The image quad of the last frame: its vertices are the only white ones.
  std::pair<float, float> image_span(const WidgetDriver& ui) const {
    float left = 1e9f;
    float right = -1e9f;
    for (const ImDrawVert& v : ui.vertices()) {
      if (v.col != kWhite) continue;
      left = std::min(left, v.pos.x);
      right = std::max(right, v.pos.x);
    }
    return {left, right};
  }

  static inline std::optional<kr::test::TempFolder> fonts_;
  CountingTextures textures_;
};

TEST_F(ShapedText, LatinTextWithAccentsIsAToolkitLabel) {
  WidgetDriver ui;
  Response r;
  ui.frame([&] { r = shaped_text_texture("Café déjà vu, naïve Ærø", IM_COL32(200, 200, 200, 255)); });
  EXPECT_GT(r.size().y, 0);
  EXPECT_EQ(textures_.uploads, 0);
  EXPECT_EQ(shaped_text_cache_size(), 0u);
  EXPECT_FALSE(needs_shaping("Café déjà vu"));
}

TEST_F(ShapedText, OneArabicLetterRendersTheWholeTextOnce) {
  WidgetDriver ui;
  Response r;
  auto draw = [&] { r = shaped_text_texture("Hello \xD8\xB4 world", kWhite); };
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_EQ(textures_.uploads, 1);
  EXPECT_EQ(shaped_text_cache_size(), 1u);
  EXPECT_NEAR(r.size().y, textures_.last_height, 1e-3);
  EXPECT_FALSE(ui.tooltip_shown());
  ui.hover(testing::centre_of(r.min, r.max), draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.tooltip_shown()) << "the picture of the text has the text as its hover text";
}

TEST_F(ShapedText, HebrewIsRightAlignedAndHindiLeft) {
  WidgetDriver ui;
  Response hebrew;
  ui.frame([&] {
    ImGui::BeginChild("panel", {300, 200});
    hebrew = shaped_text_texture("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", kWhite);
    ImGui::EndChild();
  });
  ASSERT_EQ(textures_.uploads, 1);
  EXPECT_TRUE(first_letter_right_to_left("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
  EXPECT_NEAR(image_span(ui).second, hebrew.max.x, 1e-3);
  EXPECT_LT(image_span(ui).first, hebrew.max.x - 10);

  Response hindi;
  ui.frame([&] {
    ImGui::BeginChild("panel", {300, 200});
    hindi = shaped_text_texture(
        "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87", kWhite);
    ImGui::EndChild();
  });
  ASSERT_EQ(textures_.uploads, 2);
  EXPECT_NEAR(image_span(ui).first, hindi.min.x, 1e-3);
  EXPECT_FALSE(starts_right_to_left("  \xE0\xA4\xA8"));
  EXPECT_TRUE(starts_right_to_left("  \xD7\xA9 abc"));
}

TEST_F(ShapedText, AScaleChangeRendersAnewAtThePixelSize) {
  WidgetDriver ui;
  Response r;
  auto draw = [&] { r = shaped_text_texture("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", kWhite); };
  ui.frame(draw);
  const int height_1x = textures_.last_height;
  const float points_1x = r.size().y;
  ui.io().DisplayFramebufferScale = {2, 2};
  ui.frame(draw);
  EXPECT_EQ(textures_.uploads, 2);
  EXPECT_NEAR(textures_.last_height, 2 * height_1x, 3);
  EXPECT_NEAR(r.size().y, points_1x, 2);
}

TEST_F(ShapedText, TheCacheStaysBoundedAndReleasesWhatItDrops) {
  WidgetDriver ui;
  ui.frame([&] {
    for (std::size_t i = 0; i < kShapedTextCacheCapacity + 6; ++i) {
      shaped_text_texture("\xD8\xB4 " + std::to_string(i), kWhite);
    }
  });
  EXPECT_EQ(shaped_text_cache_size(), kShapedTextCacheCapacity);
  EXPECT_EQ(textures_.releases, 6);
  EXPECT_EQ(textures_.live.size(), kShapedTextCacheCapacity);
  clear_shaped_text_cache();
  EXPECT_TRUE(textures_.live.empty());
}

TEST(HsvColourButton, OpeningAndClosingThePickerChangesNothing) {
  WidgetDriver ui;
  HsvColour colour{0.3f, 0.6f, 0.8f};
  bool changed = false;
  ImVec2 swatch;
  auto draw = [&] {
    ImGui::SetCursorScreenPos({20, 20});
    changed = hsv_colour_button("background", colour) || changed;
    swatch = ImGui::GetItemRectMin();
  };
  ui.frame(draw);
  ui.click({swatch.x + 5, swatch.y + 5}, draw);  // opens the picker
  ui.frame(draw);
  ui.click({1200, 780}, draw);  // closes it
  ui.frame(draw);
  EXPECT_FALSE(changed);
  EXPECT_EQ(colour.hue, 0.3f);
  EXPECT_EQ(colour.saturation, 0.6f);
  EXPECT_EQ(colour.value, 0.8f);
}

}  // namespace
}  // namespace kr::ui

#include "render/text/key_caps.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "render/text/text_test_support.hpp"

namespace kr::render {
namespace {

ShortcutKeys keys(std::vector<std::string> labels, float key_height = 100) {
  ShortcutKeys k;
  k.keys = std::move(labels);
  k.text_color = Rgba{1, 1, 1, 1};
  k.background = Rgba{0.07f, 0.08f, 0.1f, 0.78f};
  k.key_height = key_height;
  k.max_width = 4000;
  return k;
}

TEST(KeyCaps, SizeFormulas) {
  // A narrow letter gets a square cap.
  const KeyCapSizes i = measure_key_caps(std::vector<std::string>{"i"}, FontChoice::SansSerif, 100);
  EXPECT_FLOAT_EQ(i.widths[0], 100);
  EXPECT_FLOAT_EQ(i.gap, 16);
  EXPECT_FLOAT_EQ(i.total, 132);
  const auto image = render_shortcut_keys(keys({"i"}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 132u);
  EXPECT_EQ(image->height, 132u);

  // A wide label: its width plus 0.6a.
  const std::vector<std::string> row = {".", "Shift", "⌘"};
  const KeyCapSizes m = measure_key_caps(row, FontChoice::SansSerif, 50);
  EXPECT_FLOAT_EQ(m.widths[1], m.label_widths[1] + 30);
  EXPECT_FLOAT_EQ(m.widths[0], 50);
  EXPECT_FLOAT_EQ(m.total, 2 * 8 + 2 * 8 + m.widths[0] + m.widths[1] + m.widths[2]);
  const auto three = render_shortcut_keys(keys(row, 50));
  EXPECT_EQ(three->width, static_cast<std::uint32_t>(std::ceil(m.total)));
  EXPECT_EQ(three->height, static_cast<std::uint32_t>(std::ceil(16 + 50.0f)));

  EXPECT_FALSE(render_shortcut_keys(keys({})));
  EXPECT_FALSE(render_shortcut_keys(keys({"K"}, 3.9f)));
}

TEST(KeyCaps, LongRowsShrinkButNotBelowAFifth) {
  const std::vector<std::string> row = {"Ctrl", "Alt", "Shift", "Delete"};
  ShortcutKeys k = keys(row, 60);
  const float total = measure_key_caps(row, FontChoice::SansSerif, 60).total;
  k.max_width = total / 2;
  const auto half = render_shortcut_keys(k);
  const float a = 60 * (k.max_width / total);
  EXPECT_EQ(half->height, static_cast<std::uint32_t>(std::ceil(2 * 0.16f * a + a)));
  EXPECT_NEAR(static_cast<float>(half->width), k.max_width, 1.5f);

  k.max_width = 5;
  const auto floor = render_shortcut_keys(k);
  EXPECT_EQ(floor->height, static_cast<std::uint32_t>(std::ceil(2 * 0.16f * 12 + 12.0f)));
  EXPECT_GT(floor->width, 5u);
}

TEST(KeyCaps, TransparentPanelLeavesOnlyCapsAndLabels) {
  ShortcutKeys k = keys({"⌘", "K"}, 80);
  k.background.a = 0;
  const auto image = render_shortcut_keys(k);
  ASSERT_TRUE(image);
  const float g = 0.16f * 80;
  // Outside the caps (the margin and the gap between them) nothing is drawn.
  const auto gap_x = static_cast<std::uint32_t>(g + 80 + g / 2);
  for (std::uint32_t y = 0; y < image->height; ++y) {
    EXPECT_EQ(image->pixel(gap_x, y)[3], 0);
    EXPECT_EQ(image->pixel(2, y)[3], 0);
  }
  // Inside a cap: the faint white fill, fainter along the bottom band.
  const auto cx = static_cast<std::uint32_t>(g + 8);
  EXPECT_EQ(image->pixel(cx, static_cast<std::uint32_t>(g + 30))[3], static_cast<int>(std::round(0.16f * 255)));
  EXPECT_EQ(image->pixel(cx, static_cast<std::uint32_t>(g + 0.95f * 80))[3],
            static_cast<int>(std::round(0.08f * 255)));
}

TEST(KeyCaps, CommandAndKCaps) {
  const auto image = render_shortcut_keys(keys({"⌘", "K"}, 90));
  ASSERT_TRUE(image);
  // The command symbol comes from the key-symbol face and draws real ink: a
  // bright label in the middle of the first cap.
  const TextFont label = *TextFont::of(FontChoice::SansSerif, 0.52f * 90);
  EXPECT_EQ(split_runs(label, "⌘")[0].face, label.faces[3]);
  const float g = 0.16f * 90;
  int bright = 0;
  for (auto x = static_cast<std::uint32_t>(g); x < static_cast<std::uint32_t>(g + 90); ++x)
    for (auto y = static_cast<std::uint32_t>(g); y < static_cast<std::uint32_t>(g + 90); ++y)
      bright += image->pixel(x, y)[0] > 220;
  EXPECT_GT(bright, 150);
  // The panel's corner is rounded away.
  EXPECT_EQ(image->pixel(0, 0)[3], 0);
  EXPECT_GT(image->pixel(image->width / 2, 2)[3], 150);

  const auto path = testing::picture_folder() / "key_caps_command_k.png";
  ASSERT_TRUE(testing::write_png(path, *image));
  std::cout << "picture: " << path.string() << "\n";
}

}  // namespace
}  // namespace kr::render

// The shell's screens drawn by the real OpenGL back end (SDL's offscreen
// driver on llvmpipe): the pixels where the import card's bar, the
// new-project screen's dashes and the drop prompt's outline must be.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "ui/theme.hpp"
#include "ui_gallery/shell_scenes.hpp"

namespace kr::ui::gallery {
namespace {

Rgba8 pixel(const Page& page, int x, int y) {
  const std::uint8_t* p = page.rgba.data() + (static_cast<std::size_t>(y) * page.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

bool near(Rgba8 a, Rgba8 b, int tolerance = 6) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

const Page* find(const std::vector<Page>& pages, std::string_view name) {
  for (const Page& page : pages) {
    if (page.name == name) return &page;
  }
  return nullptr;
}

TEST(ShellScenes, CardBarDashesAndDropOutline) {
  auto pages = render_scenes("offscreen", shell_scenes());
  ASSERT_TRUE(pages.has_value()) << pages.error().text();
  if (const char* folder = std::getenv("KR_SHELL_SCREENS_OUT")) {
    for (const Page& page : *pages) EXPECT_TRUE(write_page_png(page, folder).has_value());
  }
  const Palette palette = current_palette();

  // The card is 400 wide in the middle of 900: at 50 % its bar is accent
  // from x 250 to 450 and the track beyond; while cancelling the bar is faint.
  const auto bar_row = [&](const Page& page, Rgba8 bar) -> std::optional<int> {
    for (int y = 0; y < static_cast<int>(page.height); ++y) {
      if (near(pixel(page, 300, y), bar) && near(pixel(page, 600, y), palette[kSurface3])) return y;
    }
    return std::nullopt;
  };
  const Page* card = find(*pages, "import-card");
  ASSERT_NE(card, nullptr);
  const auto row = bar_row(*card, palette[kAccent]);
  ASSERT_TRUE(row.has_value()) << "no accent bar over the track";
  EXPECT_TRUE(near(pixel(*card, 445, *row), palette[kAccent]));
  EXPECT_TRUE(near(pixel(*card, 455, *row), palette[kSurface3]));
  const Page* cancelling = find(*pages, "import-card-cancelling");
  ASSERT_NE(cancelling, nullptr);
  EXPECT_TRUE(bar_row(*cancelling, palette[kFaintText]).has_value()) << "the bar is faint while cancelling";

  // The 580 × 380 drop frame of a 700 × 500 screen starts at (60, 60) with a
  // dash; the first gap is 8 to 14 points along the top edge.
  const Page* screen = find(*pages, "new-project");
  ASSERT_NE(screen, nullptr);
  const auto dash_at = [&](int x, int y) { return !near(pixel(*screen, x, y), palette[kWindowBackground], 3); };
  EXPECT_TRUE(dash_at(64, 60));
  EXPECT_FALSE(dash_at(71, 60));
  EXPECT_TRUE(dash_at(80, 60)) << "the second dash";
  EXPECT_FALSE(dash_at(64, 80)) << "inside the frame";

  // The drop prompt's accent outline, inset 10 points.
  const Page* prompt = find(*pages, "drop-prompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(near(pixel(*prompt, 10, 250), palette[kAccent], 40));
  EXPECT_FALSE(near(pixel(*prompt, 5, 250), palette[kAccent], 40));
}

}  // namespace
}  // namespace kr::ui::gallery

// The edit frame: the shapes it adds in order, and how the real OpenGL back
// end draws it with and without the thirds (SDL's offscreen driver on
// llvmpipe), against the gallery's goldens.

#include "studio/masks/thirds_grid.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <vector>

#include "ui/progress.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui_gallery/gallery.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;

constexpr ImU32 kFrame = IM_COL32(80, 160, 240, 255);

// The colours of the vertices `paint_thirds_grid` adds, in order, one entry
// per run of equal colours.
std::vector<ImU32> colour_runs(bool show_thirds) {
  ui::testing::HeadlessImGui imgui;
  std::vector<ImU32> runs;
  imgui.frame([&] {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const int first = painter->VtxBuffer.Size;
    paint_thirds_grid(painter, {100, 50}, {400, 250}, kFrame, show_thirds);
    for (int i = first; i < painter->VtxBuffer.Size; ++i) {
      const ImU32 c = painter->VtxBuffer[i].col;
      // Anti-aliased edges add the same colour at alpha 0.
      if ((c & IM_COL32_A_MASK) == 0) continue;
      if (runs.empty() || runs.back() != c) runs.push_back(c);
    }
  });
  return runs;
}

TEST(ThirdsGrid, PaintsThirdsThenOutlineThenEightHandles) {
  const ImU32 text = ui::to_imgui_u32(ui::palette_colour(ui::kText));
  std::vector<ImU32> handles;
  for (int i = 0; i < 8; ++i) handles.insert(handles.end(), {text, kFrame});
  std::vector<ImU32> without = {kFrame};
  without.insert(without.end(), handles.begin(), handles.end());
  // The outline and the first handle's stroke share a colour with the
  // handle fills between them, so runs stay apart.
  EXPECT_EQ(colour_runs(false), without);
  std::vector<ImU32> with = {ui::scaled_colour(text, 0.35f)};
  with.insert(with.end(), without.begin(), without.end());
  EXPECT_EQ(colour_runs(true), with);
}

TEST(ThirdsGrid, MatchesTheGoldensOnTheOffscreenDriver) {
  const auto scene = [](const char* name, bool thirds) {
    return ui::gallery::Scene{name, 360, 240, [thirds] {
                                ImDrawList* painter = ImGui::GetForegroundDrawList();
                                painter->AddRectFilled({0, 0}, {360, 240}, IM_COL32(30, 34, 44, 255));
                                paint_thirds_grid(painter, {40, 30}, {320, 210}, kFrame, thirds);
                              }};
  };
  auto pages = ui::gallery::render_scenes("offscreen", {scene("thirds-grid", true), scene("thirds-grid-plain", false)});
  ASSERT_TRUE(pages.has_value()) << pages.error().text();
  const fs::path goldens = fs::path(KR_SOURCE_DIR) / "tests/ui_gallery/golden";
  for (const ui::gallery::Page& page : *pages) {
    const auto checked =
        ui::gallery::check_golden(page, goldens / (page.name + ".png"), fs::current_path() / "masks" / (page.name + ".png"));
    EXPECT_TRUE(checked.has_value()) << checked.error().text();
  }
}

}  // namespace
}  // namespace kr::studio

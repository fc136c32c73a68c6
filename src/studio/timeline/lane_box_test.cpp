// The lane item box: the shapes it adds, and how the real OpenGL back end
// draws a selected and an unselected box (SDL's offscreen driver on
// llvmpipe; the picture stays in the build folder as "timeline/lane-boxes.png").

#include "studio/timeline/lane_box.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "ui/progress.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "ui_gallery/gallery.hpp"
#include "ui_gallery/gallery_window.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;

constexpr ImU32 kItem = IM_COL32(80, 160, 240, 255);

// The colours of the vertices `paint_lane_item_box` adds.
std::set<ImU32> painted(bool selected) {
  ui::testing::HeadlessImGui imgui;
  std::set<ImU32> out;
  imgui.frame([&] {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const int first = painter->VtxBuffer.Size;
    paint_lane_item_box(painter, {100, 20}, {300, 60}, kItem, selected);
    for (int i = first; i < painter->VtxBuffer.Size; ++i) out.insert(painter->VtxBuffer[i].col);
  });
  return out;
}

TEST(LaneItemBox, SelectedIsBrighterWithAFullColourStroke) {
  const std::set<ImU32> selected = painted(true);
  EXPECT_TRUE(selected.count(ui::scaled_colour(kItem, 0.42f)));
  EXPECT_TRUE(selected.count(kItem));
  const std::set<ImU32> plain = painted(false);
  EXPECT_TRUE(plain.count(ui::scaled_colour(kItem, 0.26f)));
  EXPECT_TRUE(plain.count(ui::scaled_colour(kItem, 0.75f)));
  EXPECT_FALSE(plain.count(kItem));
  // The colour at 42 % of its opacity: the same colour, fainter.
  EXPECT_EQ(ui::scaled_colour(kItem, 0.42f), IM_COL32(80, 160, 240, 107));
}

TEST(LaneItemBox, DrawsBothStatesOnTheOffscreenDriver) {
  auto window = ui::gallery::GalleryWindow::open("offscreen");
  ASSERT_TRUE(window.has_value()) << window.error().text();
  const ui::gallery::Page picture = (*window)->capture("lane-boxes", 340, 120, [] {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetWindowPos();
    paint_lane_item_box(painter, {o.x + 10, o.y + 20}, {o.x + 160, o.y + 70}, kItem, true);
    paint_lane_item_box(painter, {o.x + 180, o.y + 20}, {o.x + 330, o.y + 70}, kItem, false);
    painter->AddText({o.x + 20, o.y + 36}, IM_COL32_WHITE, "Selected 1.5\u00d7");
    painter->AddText({o.x + 190, o.y + 36}, IM_COL32_WHITE, "Not selected");
  });
  fs::create_directories(fs::current_path() / "timeline");
  const auto written = ui::gallery::write_page_png(picture, fs::current_path() / "timeline");
  ASSERT_TRUE(written.has_value()) << written.error().text();
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return int(p[0]) + p[1] + p[2];
  };
  // Inside, the selected box is brighter; its stroke is brighter than the
  // other one's.
  EXPECT_GT(at(150, 62), at(320, 62));
  EXPECT_GT(at(85, 20), at(255, 20));
}

}  // namespace
}  // namespace kr::studio

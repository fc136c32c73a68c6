// Shapes kept between frames: added again as they were painted while their
// key and the painter's clip stay, painted anew when either changes.

#include "ui/kept_shapes.hpp"

#include <imgui.h>

#include <vector>

#include <gtest/gtest.h>

#include "ui/testing/headless_imgui.hpp"

namespace kr::ui {
namespace {

struct Drawn {
  std::vector<ImDrawVert> vertices;
  std::vector<ImDrawIdx> indices;
};

Drawn drawn_of(const ImDrawData& data) {
  Drawn drawn;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    drawn.vertices.insert(drawn.vertices.end(), list.VtxBuffer.begin(), list.VtxBuffer.end());
    drawn.indices.insert(drawn.indices.end(), list.IdxBuffer.begin(), list.IdxBuffer.end());
  }
  return drawn;
}

bool same(const Drawn& a, const Drawn& b) {
  if (a.indices != b.indices || a.vertices.size() != b.vertices.size()) return false;
  for (std::size_t i = 0; i < a.vertices.size(); ++i) {
    const ImDrawVert& x = a.vertices[i];
    const ImDrawVert& y = b.vertices[i];
    if (x.pos.x != y.pos.x || x.pos.y != y.pos.y || x.uv.x != y.uv.x || x.uv.y != y.uv.y || x.col != y.col) return false;
  }
  return true;
}

TEST(KeptShapes, TheSameKeyAddsWhatWasPaintedAndANewKeyOrClipPaintsAgain) {
  testing::HeadlessImGui gui;
  KeptShapes kept;
  int painted = 0;
  // A box before the kept shapes, rounded boxes and a stroke inside them,
  // and a box after, so that the kept ones sit between others.
  const auto frame = [&](double shift, ImVec4 clip, bool keep) {
    return drawn_of(*gui.frame([&] {
      ImDrawList& painter = *ImGui::GetWindowDrawList();
      painter.AddRectFilled({5, 5}, {20, 20}, IM_COL32(10, 200, 10, 255));
      painter.PushClipRect({clip.x, clip.y}, {clip.z, clip.w}, true);
      const auto shapes = [&] {
        ++painted;
        for (int n = 0; n < 40; ++n) {
          const float x = 30 + 12 * static_cast<float>(n) + static_cast<float>(shift);
          painter.AddRectFilled({x, 100}, {x + 9, 140}, IM_COL32(200, 120, 60, 70), 4);
          painter.AddRect({x + 0.5f, 100.5f}, {x + 8.5f, 139.5f}, IM_COL32(200, 120, 60, 190), 3.5f, 0, 1);
        }
      };
      if (keep) {
        kept.paint(painter, {shift}, "lane", shapes);
      } else {
        shapes();
      }
      painter.PopClipRect();
      painter.AddRectFilled({600, 5}, {620, 20}, IM_COL32(10, 10, 200, 255), 3);
    }));
  };
  const ImVec4 wide{0, 0, 1280, 800};
  const Drawn first = frame(0, wide, true);
  const Drawn again = frame(0, wide, true);
  EXPECT_EQ(painted, 1) << "the second frame adds the kept shapes";
  EXPECT_EQ(kept.replays(), 1u);
  EXPECT_TRUE(same(first, again)) << "exactly as painted";

  const Drawn moved = frame(3, wide, true);
  EXPECT_EQ(painted, 2) << "a new key paints again";
  EXPECT_TRUE(same(moved, frame(3, wide, false)));
  frame(3, {0, 0, 300, 800}, true);
  EXPECT_EQ(painted, 4) << "a new clip rectangle paints again";
}

}  // namespace
}  // namespace kr::ui

#include "ui/icons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/icon_points.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace kr::ui {
namespace {

constexpr ImU32 kInk = IM_COL32(20, 200, 120, 255);

// What one icon added to a draw list.
struct Painted {
  std::vector<ImDrawVert> vertices;
  std::vector<ImDrawIdx> indices;
};

// Paints icons inside a headless frame and returns the vertices each added.
// Anti-aliasing is off so that vertices sit exactly on the shapes' edges.
class IconCanvas {
 public:
  IconCanvas() {
    ImGui::GetStyle().AntiAliasedLines = false;
    ImGui::GetStyle().AntiAliasedFill = false;
  }

  Painted paint(ImVec2 min, ImVec2 max, IconKind kind, ImU32 colour = kInk) {
    Painted painted;
    gui_.frame([&] {
      ImDrawList* list = ImGui::GetWindowDrawList();
      const int vtx_before = list->VtxBuffer.Size;
      const int idx_before = list->IdxBuffer.Size;
      paint_icon(list, min, max, kind, colour);
      painted.vertices.assign(list->VtxBuffer.begin() + vtx_before, list->VtxBuffer.end());
      for (int i = idx_before; i < list->IdxBuffer.Size; ++i) {
        painted.indices.push_back(static_cast<ImDrawIdx>(list->IdxBuffer[i] - vtx_before));
      }
    });
    return painted;
  }

 private:
  testing::HeadlessImGui gui_;
};

IconKind kind_at(int i) { return static_cast<IconKind>(i); }

bool same_position(ImVec2 a, ImVec2 b, float tolerance = 1e-4f) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

TEST(PaintIcon, WideAndTallRectanglesCentreTheIconOnTheSmallerSide) {
  IconCanvas canvas;
  for (int i = 0; i < kIconKindCount; ++i) {
    SCOPED_TRACE(std::string(icon_kind_name(kind_at(i))));
    const Painted square_wide = canvas.paint({110, 100}, {130, 120}, kind_at(i));
    const Painted wide = canvas.paint({100, 100}, {140, 120}, kind_at(i));
    const Painted square_tall = canvas.paint({100, 110}, {120, 130}, kind_at(i));
    const Painted tall = canvas.paint({100, 100}, {120, 140}, kind_at(i));
    ASSERT_FALSE(square_wide.vertices.empty());
    ASSERT_EQ(wide.vertices.size(), square_wide.vertices.size());
    ASSERT_EQ(tall.vertices.size(), square_tall.vertices.size());
    for (std::size_t v = 0; v < wide.vertices.size(); ++v) {
      EXPECT_TRUE(same_position(wide.vertices[v].pos, square_wide.vertices[v].pos));
      EXPECT_TRUE(same_position(tall.vertices[v].pos, square_tall.vertices[v].pos));
    }
  }
}

TEST(PaintIcon, EveryKindStaysInsideItsSquare) {
  IconCanvas canvas;
  for (int i = 0; i < kIconKindCount; ++i) {
    SCOPED_TRACE(std::string(icon_kind_name(kind_at(i))));
    const Painted painted = canvas.paint({0, 0}, {100, 100}, kind_at(i));
    for (const ImDrawVert& v : painted.vertices) {
      // 0.95 units of 50 points, plus half the widest stroke.
      EXPECT_LE(std::abs(v.pos.x - 50), 47.5f + 1.1f);
      EXPECT_LE(std::abs(v.pos.y - 50), 47.5f + 1.1f);
      EXPECT_EQ(v.col, kInk);
    }
  }
}

TEST(PaintIcon, StrokesAndDotsKeepTheirSizeInPointsOnATinyIcon) {
  IconCanvas canvas;
  // `Close` on a 6-point square: each stroke is a quad 1.6 points across.
  const Painted cross = canvas.paint({0, 0}, {6, 6}, IconKind::Close);
  ASSERT_EQ(cross.vertices.size(), 8u);
  const ImVec2 a = cross.vertices[0].pos;
  const ImVec2 b = cross.vertices[3].pos;
  EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 1.6f, 1e-3f);

  // `WindowFrame`'s dots: radius 1.2 points around (−0.6, −0.52) of s = 3.
  const Painted frame = canvas.paint({0, 0}, {6, 6}, IconKind::WindowFrame);
  const ImVec2 dot{3 - 0.6f * 3, 3 - 0.52f * 3};
  int on_dot = 0;
  for (const ImDrawVert& v : frame.vertices) {
    if (std::abs(std::hypot(v.pos.x - dot.x, v.pos.y - dot.y) - 1.2f) < 1e-4f) ++on_dot;
  }
  EXPECT_GE(on_dot, 6);

  // `CameraStyle`'s eyes keep 1.5 points on a large icon too.
  const Painted face = canvas.paint({0, 0}, {200, 200}, IconKind::CameraStyle);
  const ImVec2 eye{100 - 0.25f * 100, 100 - 0.15f * 100};
  int on_eye = 0;
  for (const ImDrawVert& v : face.vertices) {
    if (std::abs(std::hypot(v.pos.x - eye.x, v.pos.y - eye.y) - 1.5f) < 1e-4f) ++on_eye;
  }
  EXPECT_GE(on_eye, 6);
}

TEST(PaintIcon, RedoIsTheExactMirrorOfUndo) {
  IconCanvas canvas;
  const Painted undo = canvas.paint({0, 0}, {40, 40}, IconKind::Undo);
  const Painted redo = canvas.paint({0, 0}, {40, 40}, IconKind::Redo);
  ASSERT_EQ(undo.vertices.size(), redo.vertices.size());
  for (const ImDrawVert& u : undo.vertices) {
    const ImVec2 mirrored{40 - u.pos.x, u.pos.y};
    const bool found = std::any_of(redo.vertices.begin(), redo.vertices.end(),
                                   [&](const ImDrawVert& r) { return same_position(r.pos, mirrored); });
    EXPECT_TRUE(found) << u.pos.x << ", " << u.pos.y;
  }
}

TEST(PaintIcon, SharedShapesAreDrawnCommandForCommand) {
  IconCanvas canvas;
  const std::pair<IconKind, IconKind> pairs[] = {{IconKind::Animations, IconKind::Sparkle},
                                                 {IconKind::DeviceFrame, IconKind::Phone},
                                                 {IconKind::Shortcuts, IconKind::Keyboard}};
  for (const auto& [copy, original] : pairs) {
    const Painted a = canvas.paint({3, 5}, {33, 29}, copy);
    const Painted b = canvas.paint({3, 5}, {33, 29}, original);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.indices, b.indices);
    for (std::size_t v = 0; v < a.vertices.size(); ++v) {
      EXPECT_EQ(a.vertices[v].pos.x, b.vertices[v].pos.x);
      EXPECT_EQ(a.vertices[v].pos.y, b.vertices[v].pos.y);
    }
  }
}

TEST(PaintIcon, TheFilledHeartFillsBeforeItsOutline) {
  IconCanvas canvas;
  const Painted outline = canvas.paint({0, 0}, {40, 40}, IconKind::Heart);
  const Painted filled = canvas.paint({0, 0}, {40, 40}, IconKind::HeartFilled);
  ASSERT_EQ(filled.vertices.size(), 49 + outline.vertices.size());
  EXPECT_TRUE(same_position(filled.vertices[0].pos, {20, 20 + 0.1f * 20}));
  // The notch is the fan's first rim point; the tip is point 24.
  EXPECT_TRUE(same_position(filled.vertices[1].pos, {20, 20 - 0.394f * 20}, 0.02f));
  EXPECT_TRUE(same_position(filled.vertices[25].pos, {20, 20 + 0.9f * 20}, 1e-3f));
  ASSERT_GE(filled.indices.size(), 48u * 3);
  EXPECT_EQ(filled.indices[47 * 3 + 1], 48);  // the closing triangle (0, 48, 1)
  EXPECT_EQ(filled.indices[47 * 3 + 2], 1);
  for (std::size_t v = 0; v < outline.vertices.size(); ++v) {
    EXPECT_TRUE(same_position(filled.vertices[49 + v].pos, outline.vertices[v].pos));
  }
}

TEST(PaintIcon, TheHeartsOutlineHasNoSpikesAtItsNotchAndTip) {
  // With the toolkit's anti-aliased strokes (as drawn on screen), a closed
  // outline through the two cusps would add long miter spikes there.
  testing::HeadlessImGui gui;
  for (const IconKind kind : {IconKind::Heart, IconKind::HeartFilled}) {
    for (const float side : {12.0f, 40.0f}) {
      SCOPED_TRACE(side);
      std::vector<ImDrawVert> vertices;
      gui.frame([&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const int before = list->VtxBuffer.Size;
        paint_icon(list, {0, 0}, {side, side}, kind, kInk);
        vertices.assign(list->VtxBuffer.begin() + before, list->VtxBuffer.end());
      });
      ASSERT_FALSE(vertices.empty());
      const float half = side / 2;
      for (const ImDrawVert& v : vertices) {
        // The lobes reach -0.801 units and the tip 0.9, plus the stroke and
        // its anti-aliased fringe.
        EXPECT_GE(v.pos.y, half - 0.801f * half - 2) << icon_kind_name(kind);
        EXPECT_LE(v.pos.y, half + 0.9f * half + 2) << icon_kind_name(kind);
      }
    }
  }
}

TEST(PaintIcon, ATransparentColourPaintsNothing) {
  IconCanvas canvas;
  for (int i = 0; i < kIconKindCount; ++i) {
    EXPECT_TRUE(canvas.paint({0, 0}, {30, 30}, kind_at(i), IM_COL32(255, 255, 255, 0)).vertices.empty())
        << icon_kind_name(kind_at(i));
  }
}

TEST(IconPoints, MatchTheirFormulasOnA20PointSquare) {
  const float cx = 110;
  const float cy = 40;
  const float r = 10;
  const auto cup = icon_arc_points_a(cx, cy, r);
  EXPECT_TRUE(same_position(cup[0], {cx - 6, cy - 0.5f}));
  EXPECT_TRUE(same_position(cup[6], {cx, cy + 5}));
  EXPECT_TRUE(same_position(cup[12], {cx + 6, cy - 0.5f}));

  const auto arrow = icon_arc_points_b(cx, cy, r);
  EXPECT_TRUE(same_position(arrow[0], {cx + 1.78f, cy - 6.98f}, 0.01f));
  EXPECT_TRUE(same_position(arrow[28], {cx - 4.36f, cy - 5.73f}, 0.01f));

  const auto mouth = icon_parabola_points(cx, cy, r);
  EXPECT_EQ(mouth[4].x, cx);
  EXPECT_EQ(mouth[4].y, cy + 0.45f * r);
  for (std::size_t i = 0; i < mouth.size(); ++i) {
    if (i != 4) {
      EXPECT_LT(mouth[i].y, mouth[4].y);
    }
  }
  EXPECT_TRUE(same_position(mouth[0], {cx - 3.5f, cy + 2.5f}));
  EXPECT_TRUE(same_position(mouth[8], {cx + 3.5f, cy + 2.5f}));
}

TEST(IconPoints, TheLemniscatePassesTheCentreTwiceAndClosesIn48Segments) {
  const auto points = icon_lemniscate_points(50, 50, 20);
  EXPECT_TRUE(same_position(points[0], {50 + 0.95f * 20, 50}));
  EXPECT_TRUE(same_position(points[24], {50 - 0.95f * 20, 50}));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool centre = same_position(points[i], {50, 50});
    EXPECT_EQ(centre, i == 12 || i == 36) << i;
    if (i > 0) {
      EXPECT_FALSE(same_position(points[i], points[0], 1e-3f)) << i;
    }
  }
  // Without anti-aliasing every segment of the closed outline is one quad.
  IconCanvas canvas;
  EXPECT_EQ(canvas.paint({30, 30}, {70, 70}, IconKind::Agent).vertices.size(), 48u * 4);
}

}  // namespace
}  // namespace kr::ui

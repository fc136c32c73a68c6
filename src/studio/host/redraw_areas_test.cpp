// Where a frame's picture changed, from the toolkit's draw lists of two
// frames, and the scissors the OpenGL back end makes of clip rectangles cut
// to an area.

#include "studio/host/redraw_areas.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/testing/headless_imgui.hpp"

namespace kr::studio {
namespace {

const ImVec2 kDisplay{1280, 800};
const PixelArea kWhole{0, 0, 1280, 800};

// A frame of the test window with a box at `box_x` and a line of text, and
// whatever `more` adds.
template <class More>
ImDrawData* scene(ui::testing::HeadlessImGui& gui, float box_x, const std::string& text, More&& more) {
  return gui.frame([&] {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled({box_x, 100}, {box_x + 50, 150}, IM_COL32(200, 40, 40, 180), 6);
    painter->AddText({600, 700}, IM_COL32_WHITE, text.c_str());
    more(painter);
  });
}
ImDrawData* scene(ui::testing::HeadlessImGui& gui, float box_x, const std::string& text) {
  return scene(gui, box_x, text, [](ImDrawList*) {});
}

bool contains(const PixelArea& outer, const PixelArea& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}
bool covered(const std::vector<PixelArea>& areas, const PixelArea& part) {
  return std::any_of(areas.begin(), areas.end(), [&](const PixelArea& a) { return contains(a, part); });
}
bool touched(const std::vector<PixelArea>& areas, const PixelArea& part) {
  return std::any_of(areas.begin(), areas.end(), [&](const PixelArea& a) {
    return a.x0 < part.x1 && part.x0 < a.x1 && a.y0 < part.y1 && part.y0 < a.y1;
  });
}
long long pixels(const std::vector<PixelArea>& areas) {
  long long sum = 0;
  for (const PixelArea& a : areas) sum += a.pixels();
  return sum;
}
bool overlap(const std::vector<PixelArea>& areas) {
  for (std::size_t i = 0; i < areas.size(); ++i)
    for (std::size_t j = i + 1; j < areas.size(); ++j) {
      const PixelArea& a = areas[i];
      const PixelArea& b = areas[j];
      if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) return true;
    }
  return false;
}

TEST(RedrawAreas, TheFirstFrameAndANewSizeChangeEverythingAndTheSameFrameNothing) {
  ui::testing::HeadlessImGui gui(kDisplay);
  RedrawAreas areas;
  EXPECT_EQ(areas.compare(*scene(gui, 100, "0:01.00"), {}), std::vector<PixelArea>{kWhole});
  EXPECT_TRUE(areas.compare(*scene(gui, 100, "0:01.00"), {}).empty());
  areas.forget();
  EXPECT_EQ(areas.compare(*scene(gui, 100, "0:01.00"), {}), std::vector<PixelArea>{kWhole});
  gui.io().DisplaySize = {1000, 700};
  EXPECT_EQ(areas.compare(*scene(gui, 100, "0:01.00"), {}), (std::vector<PixelArea>{{0, 0, 1000, 700}}));
}

TEST(RedrawAreas, WhatMovedOrChangedRedrawsWhereItWasAndWhereItIsAlone) {
  ui::testing::HeadlessImGui gui(kDisplay);
  RedrawAreas areas;
  (void)areas.compare(*scene(gui, 100, "0:01.00"), {});
  // The box moves far, the time's text gets longer.
  const std::vector<PixelArea> changed = areas.compare(*scene(gui, 400, "0:01.016"), {});
  EXPECT_TRUE(covered(changed, {100, 100, 150, 150})) << "where the box was";
  EXPECT_TRUE(covered(changed, {400, 100, 450, 150})) << "where the box is";
  EXPECT_TRUE(touched(changed, {600, 700, 680, 712})) << "the text's new end";
  EXPECT_LE(changed.size(), RedrawAreas::kMostAreas);
  EXPECT_FALSE(overlap(changed)) << "a pixel drawn twice blends twice";
  EXPECT_LT(pixels(changed), kWhole.pixels() / 4);
}

TEST(RedrawAreas, ATextureRefilledRedrawsWhereItIsDrawn) {
  ui::testing::HeadlessImGui gui(kDisplay);
  RedrawAreas areas;
  const auto picture = reinterpret_cast<ImTextureID>(std::uintptr_t{42});
  const auto with_picture = [&](ImDrawList* painter) { painter->AddImage(picture, {300, 200}, {780, 470}); };
  (void)areas.compare(*scene(gui, 100, "0:01.00", with_picture), {});
  EXPECT_TRUE(areas.compare(*scene(gui, 100, "0:01.00", with_picture), {}).empty());
  const std::vector<RefilledTexture> refilled{{picture, std::nullopt}};
  const std::vector<PixelArea> changed = areas.compare(*scene(gui, 100, "0:01.00", with_picture), refilled);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_TRUE(contains(changed[0], {300, 200, 780, 470}));
  EXPECT_TRUE(contains({298, 198, 782, 472}, changed[0])) << "no more than the picture and a rounding pixel";
}

TEST(RedrawAreas, APartOfATextureRefilledRedrawsWhereThatPartIsDrawn) {
  ui::testing::HeadlessImGui gui(kDisplay);
  RedrawAreas areas;
  const auto picture = reinterpret_cast<ImTextureID>(std::uintptr_t{42});
  // Upright, and mirrored left to right.
  const auto upright = [&](ImDrawList* painter) { painter->AddImage(picture, {300, 200}, {780, 470}); };
  const auto mirrored = [&](ImDrawList* painter) {
    painter->AddImage(picture, {300, 200}, {780, 470}, {1, 0}, {0, 1});
  };
  // The right half of the picture's lower half.
  const std::vector<RefilledTexture> refilled{{picture, ImVec4(0.5f, 0.5f, 1.0f, 1.0f)}};
  (void)areas.compare(*scene(gui, 100, "0:01.00", upright), {});
  std::vector<PixelArea> changed = areas.compare(*scene(gui, 100, "0:01.00", upright), refilled);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_TRUE(contains(changed[0], {540, 335, 780, 470}));
  EXPECT_TRUE(contains({538, 333, 782, 472}, changed[0])) << "that part and a rounding pixel";
  (void)areas.compare(*scene(gui, 100, "0:01.00", mirrored), {});
  changed = areas.compare(*scene(gui, 100, "0:01.00", mirrored), refilled);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_TRUE(contains(changed[0], {300, 200, 780, 470})) << "a mirrored picture redraws whole";
}

TEST(RedrawAreas, AWindowThatComesOrGoesRedrawsWhereItDrawsAndANewOrderEverything) {
  ui::testing::HeadlessImGui gui(kDisplay);
  RedrawAreas areas;
  const auto frame = [&](bool pop_up, bool panel_on_top) {
    gui.begin_frame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1000, 400});
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
    if (pop_up) {
      ImGui::SetNextWindowPos({900, 300});
      ImGui::SetNextWindowSize({200, 100});
      ImGui::Begin("pop-up", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::End();
    }
    if (panel_on_top) ImGui::SetWindowFocus("panel");
    return gui.end_frame();
  };
  (void)areas.compare(*frame(false, false), {});
  const std::vector<PixelArea> came = areas.compare(*frame(true, false), {});
  ASSERT_FALSE(came.empty());
  EXPECT_TRUE(covered(came, {900, 300, 1100, 400}));
  EXPECT_LT(pixels(came), kWhole.pixels() / 10);
  const std::vector<PixelArea> went = areas.compare(*frame(false, false), {});
  EXPECT_TRUE(covered(went, {900, 300, 1100, 400}));
  EXPECT_LT(pixels(went), kWhole.pixels() / 10);
  // The panel over the pop-up where it was under it.
  (void)areas.compare(*frame(true, false), {});
  EXPECT_EQ(areas.compare(*frame(true, true), {}), std::vector<PixelArea>{kWhole});
}

// The scissor the OpenGL 3 back end sets for a clip rectangle, rows from the
// top, as it computes it.
PixelArea back_end_scissor(const ImVec4& clip, ImVec2 scale, int fb_height) {
  const float min_x = clip.x * scale.x, min_y = clip.y * scale.y;
  const float max_x = clip.z * scale.x, max_y = clip.w * scale.y;
  if (max_x <= min_x || max_y <= min_y) return {};
  const int x = static_cast<int>(min_x);
  const int gl_y = static_cast<int>(static_cast<float>(fb_height) - max_y);
  const int w = static_cast<int>(max_x - min_x);
  const int h = static_cast<int>(max_y - min_y);
  return {x, fb_height - gl_y - h, x + w, fb_height - gl_y};
}

TEST(ClipToArea, TheBackEndsScissorIsThePartOfItsOwnInsideTheAreaExactly) {
  struct Case {
    ImVec2 scale;
    ImVec4 clip;
    PixelArea area;
  };
  const Case cases[] = {
      {{1, 1}, {0, 0, 1280, 800}, {100, 50, 300, 75}},
      {{1, 1}, {10.5f, 20.25f, 200.75f, 90.5f}, {0, 0, 150, 60}},
      {{1, 1}, {-5, -5, 1300, 900}, {1200, 700, 1280, 800}},
      {{1, 1}, {500, 500, 600, 600}, {0, 0, 100, 100}},  // apart: nothing
      {{1.25f, 1.25f}, {0, 0, 1024, 640}, {333, 77, 901, 519}},
      {{1.5f, 1.5f}, {12.3f, 40.7f, 700.1f, 300.2f}, {17, 61, 1049, 451}},
      {{2, 2}, {100, 100, 400, 300}, {201, 199, 799, 601}},
      {{1.75f, 1.75f}, {0, 0, 731.4f, 457.1f}, {0, 0, 1280, 800}},
  };
  for (const Case& c : cases) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    ImDrawCmd command;
    command.ClipRect = c.clip;
    command.ElemCount = 3;
    list.CmdBuffer.push_back(command);
    ImDrawList* lists[] = {&list};
    ImDrawData frame;
    frame.Valid = true;
    frame.CmdLists = lists;
    frame.CmdListsCount = 1;
    frame.DisplayPos = {0, 0};
    frame.FramebufferScale = c.scale;
    frame.DisplaySize = {1280 / c.scale.x, 800 / c.scale.y};
    const int fb_height = static_cast<int>(frame.DisplaySize.y * c.scale.y);
    const PixelArea own = back_end_scissor(c.clip, c.scale, fb_height);
    PixelArea wanted{std::max(own.x0, c.area.x0), std::max(own.y0, c.area.y0), std::min(own.x1, c.area.x1),
                     std::min(own.y1, c.area.y1)};
    const std::vector<ImVec4> before = clip_to_area(frame, c.area);
    const PixelArea got = back_end_scissor(list.CmdBuffer[0].ClipRect, c.scale, fb_height);
    if (wanted.empty()) {
      EXPECT_TRUE(got.empty()) << c.area.x0 << "," << c.area.y0 << " at " << c.scale.x;
    } else {
      EXPECT_EQ(got, wanted) << c.area.x0 << "," << c.area.y0 << " at " << c.scale.x;
    }
    restore_clip_rects(frame, before);
    EXPECT_EQ(list.CmdBuffer[0].ClipRect.x, c.clip.x);
    EXPECT_EQ(list.CmdBuffer[0].ClipRect.w, c.clip.w);
  }
}

// A pass cut to a strip keeps the triangles that reach it, with their own
// vertices, and gives the list back as it was.
TEST(TrianglesInsideClips, AStripKeepsWhatReachesItAndGivesTheListBack) {
  ui::testing::HeadlessImGui gui;
  ImDrawData* frame = gui.frame([&] {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for (int n = 0; n < 200; ++n) {
      const float x = 10 + 6 * static_cast<float>(n);
      painter->AddRectFilled({x, 300}, {x + 4, 340}, IM_COL32(90, 140, 200, 200));
    }
    painter->AddRectFilled({600, 100}, {640, 500}, IM_COL32(255, 255, 255, 255), 6);
  });
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->CmdListsCount, 1);
  ImDrawList& list = *frame->CmdLists[0];
  const std::vector<ImDrawIdx> indices(list.IdxBuffer.begin(), list.IdxBuffer.end());
  const std::vector<ImDrawCmd> commands(list.CmdBuffer.begin(), list.CmdBuffer.end());
  const int vertices = list.VtxBuffer.Size;
  const std::vector<ImVec4> clips = clip_to_area(*frame, {618, 0, 622, 800});
  {
    ImDrawList* lists[] = {&list};
    const TrianglesInsideClips culled(lists);
    int kept = 0;
    for (const ImDrawCmd& command : list.CmdBuffer) {
      for (unsigned e = 0; e < command.ElemCount; ++e) {
        const ImDrawVert& v = list.VtxBuffer[static_cast<int>(command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + e)])];
        // Every kept corner belongs to a shape within reach of the strip:
        // the tall box, or the thin box at 616..620.
        EXPECT_TRUE(v.pos.x >= 598 && v.pos.x <= 642) << v.pos.x;
      }
      kept += static_cast<int>(command.ElemCount) / 3;
    }
    EXPECT_GT(kept, 2);
    EXPECT_LT(kept, 80) << "the far boxes are left out";
    EXPECT_LT(list.VtxBuffer.Size, vertices / 4);
  }
  restore_clip_rects(*frame, clips);
  EXPECT_EQ(std::vector<ImDrawIdx>(list.IdxBuffer.begin(), list.IdxBuffer.end()), indices);
  EXPECT_EQ(list.VtxBuffer.Size, vertices);
  ASSERT_EQ(list.CmdBuffer.Size, static_cast<int>(commands.size()));
  for (std::size_t n = 0; n < commands.size(); ++n) {
    EXPECT_EQ(list.CmdBuffer[static_cast<int>(n)].ElemCount, commands[n].ElemCount);
    EXPECT_EQ(list.CmdBuffer[static_cast<int>(n)].ClipRect.z, commands[n].ClipRect.z);
  }
}

}  // namespace
}  // namespace kr::studio

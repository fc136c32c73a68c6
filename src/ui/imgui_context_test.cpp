#include "ui/imgui_context.hpp"

#include <gtest/gtest.h>

#include "ui/testing/headless_imgui.hpp"

namespace kr::ui {
namespace {

TEST(ImGuiContextOwner, RestoresTheOuterContextAndSharesFonts) {
  testing::HeadlessImGui outer;
  ImFontAtlas* fonts = ImGui::GetIO().Fonts;
  {
    ImGuiContextOwner overlay(fonts);
    EXPECT_EQ(ImGui::GetCurrentContext(), overlay.get());
    EXPECT_EQ(ImGui::GetIO().Fonts, fonts);
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
  }
  EXPECT_EQ(ImGui::GetCurrentContext(), outer.context());
}

TEST(HeadlessImGui, AButtonClickedBetweenFramesReportsOnce) {
  testing::HeadlessImGui gui;
  bool clicked = false;
  ImVec2 centre;
  auto draw = [&] {
    ImGui::SetCursorPos({20, 20});
    clicked = ImGui::Button("Record", {100, 30});
    centre = ImGui::GetItemRectMin();
    centre.x += 50;
    centre.y += 15;
  };
  ImDrawData* data = gui.frame(draw);
  ASSERT_NE(data, nullptr);
  EXPECT_GT(data->TotalVtxCount, 0);
  EXPECT_FALSE(clicked);

  gui.io().MousePos = centre;
  gui.frame(draw);  // hover
  gui.io().MouseDown[0] = true;
  gui.frame(draw);  // press
  gui.io().MouseDown[0] = false;
  gui.frame(draw);  // release: the click
  EXPECT_TRUE(clicked);
  gui.frame(draw);
  EXPECT_FALSE(clicked);
}

}  // namespace
}  // namespace kr::ui

#include "ui/imgui_context.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <thread>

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

// A font atlas built on a thread beside a context leaves the context's
// allocation count alone; once the context holds the atlas and takes the
// thread's count, the count is exact again after the atlas is freed. The
// GUI thread's own allocations count as ever.
TEST(OffContextAllocations, AnAtlasBuiltOnAThreadCountsInNoContextUntilHandedOver) {
  testing::HeadlessImGui gui;
  ImGuiIO& io = ImGui::GetIO();
  const int before = io.MetricsActiveAllocations;
  ImFontAtlas* atlas = nullptr;
  int net = 0;
  int after_free_on_thread = 0;
  std::thread builder([&] {
    OffContextAllocations off;
    atlas = IM_NEW(ImFontAtlas)();
    atlas->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    net = off.net();
    void* scratch = IM_ALLOC(64);
    IM_FREE(scratch);
    after_free_on_thread = off.net();
  });
  builder.join();
  EXPECT_EQ(io.MetricsActiveAllocations, before) << "the thread's allocations touched the GUI's context";
  EXPECT_GT(net, 2) << "the atlas, its font and its pixels";
  EXPECT_EQ(after_free_on_thread, net);

  void* block = IM_ALLOC(16);
  EXPECT_EQ(io.MetricsActiveAllocations, before + 1);
  IM_FREE(block);
  EXPECT_EQ(io.MetricsActiveAllocations, before);

  count_allocations_in_current_context(net);
  IM_DELETE(atlas);
  EXPECT_EQ(io.MetricsActiveAllocations, before);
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

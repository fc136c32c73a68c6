#include "studio/host/software_frame.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>

#include "ui/testing/headless_imgui.hpp"

namespace kr::studio {
namespace {

using SoftwareRgba = std::array<std::uint8_t, 4>;

struct SoftwarePicture {
  std::optional<platform::Screenshot> picture;
  SoftwareRgba at(int x, int y) const {
    const std::uint8_t* p = &picture->rgba[(static_cast<std::size_t>(y) * picture->width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The pixels that are not the clear colour (transparent black).
  int painted() const {
    int count = 0;
    for (std::size_t i = 0; i < picture->rgba.size(); i += 4)
      count += picture->rgba[i] != 0 || picture->rgba[i + 1] != 0 || picture->rgba[i + 2] != 0 || picture->rgba[i + 3] != 0;
    return count;
  }
};

// Draws `paint` on the foreground of a 40 x 30 point frame at `scale`
// pixels per point, in software, over transparent black.
SoftwarePicture paint_in_software(const std::function<void(ImDrawList&)>& draw, float scale = 1) {
  ui::testing::HeadlessImGui gui({40, 30});
  ImGuiIO& io = ImGui::GetIO();
  io.DisplayFramebufferScale = {scale, scale};
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  const ImTextureID fonts = io.Fonts->TexID;
  gui.begin_frame();
  draw(*ImGui::GetForegroundDrawList());
  const ImDrawData& frame = *gui.end_frame();
  const auto lookup = [&](ImTextureID texture) -> std::optional<TexturePixels> {
    if (texture != fonts) return std::nullopt;
    return TexturePixels{pixels, width, height};
  };
  SoftwarePicture painted;
  painted.picture = draw_frame_in_software(frame, {0, 0, 0, 0}, static_cast<int>(40 * scale),
                                           static_cast<int>(30 * scale), lookup);
  return painted;
}

// Shapes as the renderer rasterises them: the pixels whose centres lie
// inside, a centre on a left or top edge inside too, on a right or bottom
// edge outside; the scissor; the scale of the framebuffer; blending.
TEST(SoftwareFrame, DrawsThePixelsWhoseCentresTheShapesCover) {
  const ImU32 red = IM_COL32(255, 0, 0, 255);
  struct Case {
    std::string name;
    std::function<void(ImDrawList&)> paint;
    float scale;
    int painted;
    ImVec2 inside, outside;
    SoftwareRgba colour;
  };
  const std::vector<Case> cases = {
      {"a rectangle on whole pixels", [&](ImDrawList& d) { d.AddRectFilled({10, 5}, {20, 10}, red); }, 1, 50,
       {10, 5}, {20, 10}, {255, 0, 0, 255}},
      {"edges through the pixels' centres", [&](ImDrawList& d) { d.AddRectFilled({10.5f, 5.5f}, {20.5f, 10.5f}, red); },
       1, 50, {10, 5}, {20, 10}, {255, 0, 0, 255}},
      {"a scissor", [&](ImDrawList& d) {
         d.PushClipRect({0, 0}, {15, 8});
         d.AddRectFilled({10, 5}, {20, 10}, red);
         d.PopClipRect();
       }, 1, 15, {14, 7}, {15, 8}, {255, 0, 0, 255}},
      {"two pixels per point", [&](ImDrawList& d) { d.AddRectFilled({10, 5}, {20, 10}, red); }, 2, 200, {39, 19},
       {40, 20}, {255, 0, 0, 255}},
      {"half transparent white", [](ImDrawList& d) { d.AddRectFilled({0, 0}, {40, 30}, IM_COL32(255, 255, 255, 128)); },
       1, 1200, {39, 29}, {-1, -1}, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SoftwarePicture painted = paint_in_software(c.paint, c.scale);
    ASSERT_TRUE(painted.picture);
    EXPECT_EQ(painted.painted(), c.painted);
    EXPECT_EQ(painted.at(static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), c.colour);
    if (c.outside.x >= 0) {
      EXPECT_EQ(painted.at(static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), (SoftwareRgba{0, 0, 0, 0}));
    }
  }
}

TEST(SoftwareFrame, TextShowsTheGlyphsOfTheFontsTexture) {
  const SoftwarePicture painted = paint_in_software([](ImDrawList& d) { d.AddText({2, 2}, IM_COL32(255, 255, 255, 255), "Kestrova"); });
  ASSERT_TRUE(painted.picture);
  EXPECT_GT(painted.painted(), 40);
  EXPECT_EQ(painted.at(30, 25), (SoftwareRgba{0, 0, 0, 0})) << "below the line";
}

// Only the GPU can draw a frame with a texture whose pixels are not at hand,
// or one that runs a callback.
TEST(SoftwareFrame, LeavesFramesItCannotDrawToTheGpu) {
  EXPECT_FALSE(paint_in_software([](ImDrawList& d) {
                 d.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(77)), {0, 0}, {10, 10});
               }).picture);
  EXPECT_FALSE(paint_in_software([](ImDrawList& d) {
                 d.AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
                 d.AddRectFilled({0, 0}, {4, 4}, IM_COL32_WHITE);
               }).picture);
}

}  // namespace
}  // namespace kr::studio

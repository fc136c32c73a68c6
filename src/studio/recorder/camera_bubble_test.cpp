#include "studio/recorder/camera_bubble.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "render/gpu.hpp"
#include "ui/testing/headless_imgui.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"

namespace kr::studio {
namespace {

// A preview of `width` x `height` whose pixels are all `value`.
recording::CameraPreview preview_of(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, value)};
}

// The texture's size and first pixel as the GPU holds them.
struct HeldTexture {
  int width = 0;
  int height = 0;
  std::uint8_t first = 0;
};

HeldTexture held(const BubbleTexture& texture) {
  HeldTexture out;
  glBindTexture(GL_TEXTURE_2D, texture.gl_id());
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &out.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &out.height);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(out.width) * out.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  out.first = pixels.empty() ? 0 : pixels[0];
  return out;
}

// The draw commands and vertices the bubble's painter made in a 180 x 180
// area.
struct Painted {
  std::vector<ImDrawCmd> commands;
  std::vector<ImDrawVert> vertices;
};

Painted paint(const BubbleTexture* texture, bool opening) {
  ui::testing::HeadlessImGui gui({180, 180});
  gui.begin_frame();
  paint_camera_bubble(ImGui::GetBackgroundDrawList(), {0, 0, 180, 180}, texture, opening);
  ImDrawData* data = gui.end_frame();
  Painted out;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    out.commands.insert(out.commands.end(), list->CmdBuffer.begin(), list->CmdBuffer.end());
    out.vertices.insert(out.vertices.end(), list->VtxBuffer.begin(), list->VtxBuffer.end());
  }
  return out;
}

bool has_colour(const Painted& painted, std::size_t palette_entry) {
  const ImU32 colour = ui::to_imgui_u32(ui::palette_colour(palette_entry));
  return std::ranges::any_of(painted.vertices, [&](const ImDrawVert& v) { return v.col == colour; });
}

// The texture coordinates' extent over the picture's vertices (the only
// white ones: the fill, icon and outline have palette colours). The
// anti-aliased edge puts them half a pixel inside the 176-point square.
constexpr float kHalfPixel = 0.5f / 176 + 1e-4f;
ImVec4 uv_extent(const Painted& painted) {
  ImVec4 extent{1e9f, 1e9f, -1e9f, -1e9f};
  for (const ImDrawVert& v : painted.vertices) {
    if (v.col != IM_COL32_WHITE) continue;
    extent = {std::min(extent.x, v.uv.x), std::min(extent.y, v.uv.y), std::max(extent.z, v.uv.x),
              std::max(extent.w, v.uv.y)};
  }
  return extent;
}

TEST(CameraBubbleDrawing, ThePlaceholderIsMutedWhileTheCameraOpensAndRedAfter) {
  const Painted opening = paint(nullptr, true);
  EXPECT_TRUE(has_colour(opening, ui::kTranslucent2)) << "the panel fill";
  EXPECT_TRUE(has_colour(opening, ui::kMutedText)) << "the muted camera icon";
  EXPECT_FALSE(has_colour(opening, ui::kError));
  EXPECT_TRUE(has_colour(opening, ui::kTranslucent3)) << "the outline";

  const BubbleTexture empty;
  const Painted open = paint(&empty, false);
  EXPECT_TRUE(has_colour(open, ui::kError)) << "a camera without a picture yet shows the red icon";
  EXPECT_FALSE(has_colour(open, ui::kMutedText));
}

// The real GPU: the texture is made once from the first preview and filled
// in place by the next ones, also when the camera's picture changes its
// shape; the bubble shows its centre square.
TEST(CameraBubbleDrawing, OneTextureMadeOnceAndFilledAfterShowsTheCentreSquare) {
  auto gpu = render::gpu_init();
  ASSERT_TRUE(gpu) << gpu.error().text();
  ASSERT_TRUE(gpu->make_current());
  {
    BubbleTexture texture;
    texture.show(preview_of(360, 270, 10));
    ASSERT_TRUE(texture.ready());
    const unsigned id = texture.gl_id();
    EXPECT_EQ(texture.creations(), 1u);
    EXPECT_EQ(texture.updates(), 0u);
    HeldTexture now = held(texture);
    EXPECT_EQ(now.width, 360);
    EXPECT_EQ(now.height, 270);
    EXPECT_EQ(now.first, 10);

    texture.show(preview_of(360, 270, 200));
    EXPECT_EQ(texture.gl_id(), id);
    EXPECT_EQ(texture.creations(), 1u);
    EXPECT_EQ(texture.updates(), 1u);
    EXPECT_EQ(held(texture).first, 200) << "the new picture is in the same texture";

    // 4:3 shows its middle three quarters across.
    const Painted landscape = paint(&texture, false);
    EXPECT_TRUE(std::ranges::any_of(landscape.commands, [&](const ImDrawCmd& c) { return c.TextureId == texture.imgui_id(); }));
    ImVec4 uv = uv_extent(landscape);
    EXPECT_NEAR(uv.x, 0.125f, kHalfPixel);
    EXPECT_NEAR(uv.z, 0.875f, kHalfPixel);
    EXPECT_NEAR(uv.y, 0, kHalfPixel);
    EXPECT_NEAR(uv.w, 1, kHalfPixel);
    EXPECT_FALSE(has_colour(landscape, ui::kTranslucent2)) << "no placeholder over the picture";

    // A portrait camera: its middle rows, in the same texture.
    texture.show(preview_of(270, 360, 50));
    EXPECT_EQ(texture.gl_id(), id);
    EXPECT_EQ(texture.creations(), 1u);
    now = held(texture);
    EXPECT_EQ(now.width, 270);
    EXPECT_EQ(now.height, 360);
    uv = uv_extent(paint(&texture, false));
    EXPECT_NEAR(uv.x, 0, kHalfPixel);
    EXPECT_NEAR(uv.z, 1, kHalfPixel);
    EXPECT_NEAR(uv.y, 0.125f, kHalfPixel);
    EXPECT_NEAR(uv.w, 0.875f, kHalfPixel);

    // An empty preview leaves the last picture.
    texture.show({});
    EXPECT_EQ(texture.updates(), 2u);
    EXPECT_EQ(held(texture).first, 50);
  }
  gpu->release_current();
}

}  // namespace
}  // namespace kr::studio

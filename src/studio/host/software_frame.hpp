#pragma once
// A frame's draw lists drawn on the CPU the way the toolkit's OpenGL
// renderer draws them (the same scissors, the same snapping of corners to a
// 256th of a pixel and the same top-left rule for the pixels on an edge,
// bilinear texels repeated at the edges, the same blending), so that a
// picture of the frame can reach the window before the graphics driver has
// compiled the renderer's shaders: Mesa's software rasteriser compiles them
// on the first draw, which takes a tenth of a second or more with a cold
// shader cache. Texel filtering and blending round as the CPU does, which
// may leave a colour one step off the GPU's.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <imgui.h>

#include "platform/screenshots.hpp"

namespace kr::studio {

// A texture's pixels as a frame draws them: RGBA rows, top row first.
struct TexturePixels {
  const std::uint8_t* rgba = nullptr;
  int width = 0;
  int height = 0;
};

// The pixels of a texture the frame draws with; none for one it does not know.
using TexturePixelsLookup = std::function<std::optional<TexturePixels>(ImTextureID)>;

// Draws `frame` over the colour `clear` (0 to 1 each) into a `width` x
// `height` picture (top row first, RGBA as the window's pixels hold them).
// None when a command draws with a texture `lookup` does not know or runs a
// callback: then only the GPU can draw the frame.
std::optional<platform::Screenshot> draw_frame_in_software(const ImDrawData& frame, const std::array<float, 4>& clear,
                                                           int width, int height, const TexturePixelsLookup& lookup);

}  // namespace kr::studio

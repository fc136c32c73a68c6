#pragma once
// The one shader every quad is drawn with (GLSL 4.50). The vertex stage makes
// the quad's six corners from the vertex index (no vertex buffers) and passes
// `px`, the quad point in unrotated output pixels; the fragment stage
// computes the quad's premultiplied colour in the mode its block names.
// Bindings: uniform block 0 `Params`, texture unit 1 `tex` (2D), texture unit
// 3 `lut` (3D), both sampled linearly with clamping.
//
// The fragment stage is one text compiled once per `ShaderVariant`, with the
// mode (and for textured and overlay quads whether they grade or blur) fixed
// at compile time. A software renderer runs every branch of a shader whose
// choice it cannot see at compile time, masked off, texture samples and all;
// fixed, the other modes' code vanishes. The results are those of the one
// shader that reads the mode from the block. A new mode, or a new switch
// inside one, needs an entry in `ShaderVariant`.

#include <cstdint>
#include <string>

#include "render/params.hpp"
#include "render/texture.hpp"

namespace kr::render {

extern const char* const kCompositeVertexShader;

enum class ShaderVariant : std::uint8_t {
  Solid,                 // mode 0
  Textured,              // mode 1 and modes above 8, not graded
  GradedTextured,        // mode 1 and modes above 8 with grade 1
  Gradient,              // mode 2
  Shadow,                // mode 3
  Sprite,                // mode 4
  MaskBlur,              // mode 5
  Highlight,             // mode 6
  Click,                 // mode 7
  Premultiplied,         // mode 8 without blur
  BlurredPremultiplied,  // mode 8 with a blur radius (extra.x or extra.y > 0)
};

constexpr std::size_t kShaderVariantCount = 11;

// The variant that draws a quad with the block `params`.
ShaderVariant shader_variant(const Params& params);

// The fragment stage's source for `variant`, sampling `tex` as a texture of
// `sampled` form: a planar YUV picture (texture.hpp) is converted to RGB
// (alpha 1) where it is sampled, its luma filtered linearly and each chroma
// sample taken for the 2 × 2 pixels it covers, as ffmpeg's own conversion
// takes it.
std::string composite_fragment_shader(ShaderVariant variant, PictureFormat sampled = PictureFormat::Rgba);

}  // namespace kr::render

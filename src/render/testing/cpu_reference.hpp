#pragma once
// A CPU evaluator of the composite shader's formulas, pixel by pixel, to
// check what the GPU draws against. Slow; it is built into the test-only
// library kr_render_testing, for tests and small frames.
//
// It takes the same quads the compositor draws (quads.hpp), fetches their
// textures from the GPU once, rasterises each quad as the vertex stage
// places it, runs the fragment formulas of its mode in double precision and
// blends into an 8-bit frame like the pipeline.
//
// To add a mode: write its `shade_*` function over a `Fragment` (the values
// every mode shares), and call it from `shade` in cpu_reference.cpp.

#include <cstdint>
#include <map>
#include <vector>

#include "core/result.hpp"
#include "render/params.hpp"
#include "render/quads.hpp"

namespace kr::render::reference {

struct Vec2d {
  double x = 0;
  double y = 0;
};

struct Vec4d {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;
};

// A texture's texels as floats 0..1: RGBA8 2D textures or RGBA 3D tables.
struct TexelImage {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth = 1;
  std::vector<float> texels;  // 4 floats a texel, x fastest, then y, then z

  Vec4d texel(std::int64_t x, std::int64_t y, std::int64_t z = 0) const;  // clamped to the edge
};

// Linear filtering with clamping at mip level 0, as the compositor's sampler
// does: 2D at texture coordinate t, 3D at (t.x, t.y, t.z) in 0..1.
Vec4d sample_linear(const TexelImage& image, Vec2d t);
Vec4d sample_linear_3d(const TexelImage& image, double x, double y, double z);

// The shader's helpers.
double smoothstep(double lo, double hi, double x);
double sd_round_box(Vec2d p, Vec2d half_size, double radius);
// Interleaved gradient noise at p, in 0..1 (computed in single precision).
double ign(Vec2d p);

// What every mode's fragment stage starts from at one pixel.
struct Fragment {
  const Params& params;
  const TexelImage& tex;  // binding 1
  const TexelImage& lut;  // binding 3
  Vec2d px;               // the unrotated quad point
  Vec2d center;           // c
  Vec2d half_size;        // h
  Vec2d p;                // px - c
  double sd = 0;          // rounded-box distance with the block's radius
  double coverage = 0;    // 1 - smoothstep(-0.5, 0.5, sd)
  Vec2d uv;               // quad coordinates (mirrored when asked)
  Vec2d t;                // texture coordinates
};

// The premultiplied colour the fragment stage returns at `fragment`.
Vec4d shade(const Fragment& fragment);

// A reference frame: premultiplied RGBA8 rows top to bottom, and one flag a
// pixel marking where a quad's edge passes within a 64th of a pixel of the
// pixel's centre, where the GPU's edge rule may decide either way.
struct ReferenceFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> on_edge;
};

// Draws `quads` into a transparent frame of width × height (each at least 1).
// Textures without a handle are the white pixel; tables without a handle are
// the identity of size 2.
Result<ReferenceFrame> render_reference(const std::vector<Quad>& quads, std::uint32_t width, std::uint32_t height);

}  // namespace kr::render::reference

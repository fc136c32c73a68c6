#pragma once
// The quads a frame is drawn with: each background, layer and transition
// becomes uniform blocks with the textures they sample.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/layer.hpp"
#include "render/params.hpp"

namespace kr::render {

// One quad to draw: its uniform block, the texture at binding 1 (none: the
// compositor's white pixel) and the look-up table at binding 3 (none: the
// compositor's identity table).
struct Quad {
  Params params;
  GpuImage texture;
  LutTextureRef lut;
};

// Appends the quads of `layer` in drawing order (shadow first) for a frame
// of `width` × `height`.
void append_layer_quads(std::vector<Quad>& quads, const Layer& layer, std::uint32_t width, std::uint32_t height);

// Appends the quad covering the frame for `background` (none for None).
void append_background_quads(std::vector<Quad>& quads, const FrameBackground& background, std::uint32_t width,
                             std::uint32_t height);

// Appends the quads of `transition` laid over the new frame. `held` is the
// held frame when it is usable for this transition, else empty; without it
// every kind fades from black.
void append_transition_quads(std::vector<Quad>& quads, const FrameTransition& transition, const GpuImage& held,
                             std::uint32_t width, std::uint32_t height);

// Every quad of `scene` in drawing order: background, layers, transition.
std::vector<Quad> frame_quads(const FrameScene& scene, const GpuImage& usable_held);

// Removes from `quads` (in drawing order, for a frame of `width` ×
// `height`) every quad that cannot change the frame: one lying wholly
// outside it, and one whose every pixel a later opaque quad overwrites. A
// quad is opaque where the shader writes alpha 1 and blending therefore
// keeps nothing of what lies under it: a solid of full opacity inside its
// rounded corners, an opaque picture (mode 1) inside its rounded corners, a
// gradient of full opacity over its whole rectangle. Pictures with alpha of
// their own (sprites, overlays, masks) never count as opaque. No quad reads
// the frame being drawn, so the frame drawn from what is left is the same,
// byte for byte, as the frame drawn from all quads.
void drop_covered_quads(std::vector<Quad>& quads, std::uint32_t width, std::uint32_t height);

// The larger of the blocks of pixels `quad` overwrites whole, as
// `drop_covered_quads` counts them (what lay under them is then lost), in
// whole pixels, not cut to the frame; empty (no width or height) for a quad
// that overwrites none.
Rect overwritten_block(const Quad& quad);

// The two blocks of pixels `quad` overwrites whole, as `drop_covered_quads`
// counts them: the band between its left and right corners (every row of
// it), then the band between its top and bottom corners (every column), in
// whole pixels, not cut to the frame; empty ones (no width or height) for a
// quad that overwrites none. A picture or solid without rounded corners
// has its whole pixels in both; a gradient has them in the first alone.
std::array<Rect, 2> overwritten_bands(const Quad& quad);

// True when the shader would write exactly the texture's pixels for `quad`
// in a frame of `width` × `height`: an opaque picture (mode 1, ungraded, not
// mirrored, full alpha, square corners) of an RGBA texture whose pixels
// are all opaque (`GpuImage::opaque`), showing the whole texture at whole
// pixels, at the texture's own size, inside the frame. Each pixel's centre then
// samples the middle of one texel, and the texel's bytes are what the
// shader writes; a copy of the texture gives the same frame.
bool copies_pixel_for_pixel(const Quad& quad, std::uint32_t width, std::uint32_t height);

// The same for a picture with rounded corners: true when the shader would
// write exactly the texture's pixels for `quad` within its two
// `overwritten_bands`, as `copies_pixel_for_pixel` says but for the
// corners. The pixels outside the bands (the four corners, where the edge
// is feathered) are the shader's to draw.
bool copies_inside_pixel_for_pixel(const Quad& quad, std::uint32_t width, std::uint32_t height);

// True when `quad` covers a width × height frame with a planar BT.709
// picture (texture.hpp) of the frame's size, pixel for pixel, as a copy of
// the texture would (see `copies_pixel_for_pixel`): the frame's planar YUV
// is then the picture's own planes wherever nothing is drawn over it.
bool passes_planes_through(const Quad& quad, std::uint32_t width, std::uint32_t height);

// True when a picture at `rect` (output pixels) of its own size can give
// a frame's planar YUV its planes as they are wherever it covers whole
// chroma samples and packed texels: `rect` lies at whole, even pixels and
// is a multiple of 4 pixels wide.
bool planes_fit_at(const Rect& rect);

// For `quad`, a planar BT.709 picture that lands pixel for pixel inside a
// width × height frame (as `copies_inside_pixel_for_pixel` says of RGBA
// pictures) at a place `planes_fit_at`: the part of the frame whose planar
// YUV is the picture's own planes, the band between its top and bottom
// corners narrowed to whole chroma samples and packed texels (steps of 8
// columns and 4 rows). None for any other quad, or when that part is empty.
std::optional<Rect> planes_pass_through_block(const Quad& quad, std::uint32_t width, std::uint32_t height);

// The part of the frame `quad` may write to: its bounding box as drawn (a
// shadow's feather and offset, a sprite's rotation included), not cut to
// the frame.
Rect quad_bounds(const Quad& quad);

}  // namespace kr::render

#pragma once
// The compositor: draws a `FrameScene` into its render target with the one
// composite shader, keeps a held frame for transitions, and reads frames back.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "render/gpu.hpp"
#include "render/layer.hpp"
#include "render/quads.hpp"
#include "render/texture.hpp"
#include "render/yuv420.hpp"

namespace kr::render {

// How the compositor draws a frame's quads. The frame is the same either way.
enum class FrameDrawing {
  // Leaves out the quads that cannot change the frame (`drop_covered_quads`)
  // and copies the pictures that land pixel for pixel
  // (`copies_pixel_for_pixel`) instead of drawing them.
  Shortcuts,
  EveryQuad,  // draws every quad with the shader, for comparing
};

struct PendingYuv420MemoryFrame;

// Owns the pipeline and the GPU objects that live from frame to frame: the
// uniform buffer, the sampler, a white pixel, the identity look-up table, the
// render target and the held frame. Used by one thread at a time, the one
// that owns its GPU; several compositors may share one GPU. Move-only.
class Compositor {
 public:
  Compositor(Compositor&&) noexcept;
  Compositor& operator=(Compositor&&) noexcept;
  ~Compositor();

  const Gpu& gpu() const;
  // Bytes between uniform blocks: 384 rounded up to the GPU's alignment.
  std::uint32_t block_stride() const;
  // The render target (RGBA8, premultiplied, memory row 0 = top), empty
  // before the first frame. Replaced when the frame size changes.
  const GpuImage& target() const;
  // The held frame, empty until a frame was held.
  const GpuImage& held_image() const;
  // The planar YUV frame of the last `convert_frame_to_yuv420` (see
  // yuv420.hpp for its layout), empty before the first.
  const GpuImage& yuv420_image() const;
  // How many frames took their still prefix from the kept copy (see
  // `composite_frame`), for tests and benchmarks.
  std::uint64_t still_copies() const;

  struct State;

 private:
  friend Result<Compositor> compositor_new(const Gpu& gpu);
  friend Result<void> composite_frame(Compositor& compositor, const FrameScene& scene, FrameDrawing drawing);
  friend Result<std::vector<std::uint8_t>> read_back_frame(Compositor& compositor);
  friend bool held_frame_usable(const Compositor& compositor, std::uint64_t held_id);
  friend Result<void> convert_frame_to_yuv420(Compositor& compositor);
  friend void set_yuv420_frames(Compositor& compositor, bool yuv420_only);
  friend Result<std::optional<Yuv420MemoryFrame>> take_yuv420_memory_frame(Compositor& compositor);
  friend std::optional<PendingYuv420MemoryFrame> start_yuv420_memory_frame(Compositor& compositor);
  friend std::uint64_t planes_passed_through(const Compositor& compositor);
  friend std::uint64_t still_yuv_copies(const Compositor& compositor);
// How many frames took the still prefix's YUV so.
std::uint64_t still_yuv_copies(const Compositor& compositor);
  explicit Compositor(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// Builds the shader (one program per shader variant, composite_shader.hpp),
// pipeline state, uniform buffer, sampler, white pixel and identity table.
// Fails when the shader does not build or the GPU refuses.
Result<Compositor> compositor_new(const Gpu& gpu);

// Draws `scene` into the target (re-created when the size changes; a size
// of 0 counts as 1): cleared to transparent black, then the background,
// layers and transition quads in order, in batches of 256 quads (by
// default without those wholly covered by opaque ones above them, and
// copying opaque pictures that land pixel for pixel, see `FrameDrawing`);
// then, when the scene asks for it, copies the result into the held frame.
//
// By default the frame's still prefix (its first quads that draw no
// changing picture: the background, and the solids and shadows right above
// it, such as the screen's drop shadow) is drawn only while it changes:
// once two frames in a row have the same prefix, it is kept in a texture,
// and later frames with that prefix copy it instead of drawing it. The
// frame is the same, byte for byte.
// Does not wait for the GPU. Fails when the frame is larger than the GPU
// allows or the GPU reported an error while the frame was drawn.
Result<void> composite_frame(Compositor& compositor, const FrameScene& scene,
                             FrameDrawing drawing = FrameDrawing::Shortcuts);

// True when a transition naming `held_id` would find its held frame: one is
// held under that id and has the size of the current target.
bool held_frame_usable(const Compositor& compositor, std::uint64_t held_id);

// Converts the target, as drawn so far, into planar YUV 4:2:0 (BT.709,
// limited range) in `yuv420_image()`, re-created when the size changes.
// Does not wait for the GPU. Fails with "nothing rendered" before the first
// frame, when the target's size is not `yuv420_convertible`, or on a GPU
// error.
Result<void> convert_frame_to_yuv420(Compositor& compositor);

// Tells the compositor that its frames are wanted as planar YUV alone (the
// export's). A frame drawn by default then makes its `yuv420_image()`
// itself where it can do so with less work, and `convert_frame_to_yuv420`
// has nothing left to do:
// - when its bottom picture covers it with a planar BT.709 picture of its
//   size (`passes_planes_through`), the picture's planes are taken as they
//   are, and only the part the quads over it reach is drawn and converted;
// - when it repeats the kept still prefix, the prefix's YUV is kept too
//   (converted once), and only the part the other quads reach is drawn
//   over the prefix and converted.
// That part is widened to whole chroma samples and packed texels (steps of
// 8 columns and 4 rows); the RGBA target then holds only it. Frames kept
// as the held frame, and every other frame, are drawn whole as without it.
// The YUV is that of the whole frame converted, byte for byte, but where
// planes passed through: there they are the decoder's own (through RGB and
// back they would be rounded). Off at first.
void set_yuv420_frames(Compositor& compositor, bool yuv420_only);

// A frame wanted so whose bottom picture holds its planes in memory
// (`hold_yuv420_pixels`) is made on the processor: only the rows the
// quads over it reach are written to the GPU, drawn and converted there
// as above (at a size that is not `yuv420_convertible` but has an even
// width and a height that is a multiple of 4, drawn alone and converted on
// the processor when read back), and `take_yuv420_memory_frame` gives the frame as those planes
// with the band of rows drawn over, without `yuv420_image()` (which then
// holds the part drawn alone) or the planes leaving the GPU whole.
//
// The last frame's YUV when it was made from planes in memory so: the
// planes, and the band its other quads reach as converted, read back (it
// waits for the GPU). None for any other frame, and on a second call.
Result<std::optional<Yuv420MemoryFrame>> take_yuv420_memory_frame(Compositor& compositor);

// Such a frame whose band is still on the GPU: its planes and size, the
// band's rows [`frame.top`, `frame.bottom`) (`frame.rows` still empty) and
// the columns [`left`, `right`) drawn over in it, and the YUV texture that
// holds them as converted; or, for a width that the packed YUV layout does
// not fit (`yuv420_convertible`: even widths that are not multiples of 8),
// the RGBA target that holds them as drawn, converted on the processor
// (`rgba_to_yuv420`) when the band is read back.
struct PendingYuv420MemoryFrame {
  Yuv420MemoryFrame frame;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  GpuImage yuv;
  GpuImage rgba;
};

// The same as `take_yuv420_memory_frame` in two steps, so that the band
// can be read back once the GPU has drawn it, without waiting for it:
// `start_yuv420_memory_frame` takes the last frame (none as above) and
// waits for nothing; `finish_yuv420_memory_frame` reads its band back
// (waiting for the GPU where it has not drawn it yet). Frames wanted as YUV
// alone are drawn into two sets of textures in turn, so the next frame may
// be drawn in between, but not the one after it (it would draw into the
// band's texture). A frame whose band is empty waits for nothing at all.
std::optional<PendingYuv420MemoryFrame> start_yuv420_memory_frame(Compositor& compositor);
Result<Yuv420MemoryFrame> finish_yuv420_memory_frame(const Gpu& gpu, PendingYuv420MemoryFrame pending);

// How many frames took their planes from a planar picture so.
std::uint64_t planes_passed_through(const Compositor& compositor);
// How many frames took the still prefix's YUV so.
std::uint64_t still_yuv_copies(const Compositor& compositor);

// Copies the target into memory: width × height × 4 bytes, rows top to
// bottom, RGBA premultiplied, no spare bytes between rows. Waits for the GPU.
// Fails with "nothing rendered" before the first frame, or on a GPU error.
Result<std::vector<std::uint8_t>> read_back_frame(Compositor& compositor);

}  // namespace kr::render

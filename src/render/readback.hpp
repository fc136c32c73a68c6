#pragma once
// Frame read-back that overlaps with drawing: the copy of one frame runs on
// the GPU while the next is composed, through a ring of pixel buffers.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/result.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"

namespace kr::render {

// A frame read back: width × height × 4 bytes, rows top to bottom, RGBA
// premultiplied, no spare bytes between rows.
struct ReadBackFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A ring of `depth` pixel buffers on one compositor's GPU. `start` queues the
// copy of the compositor's current target and returns at once; `finish`
// waits for the oldest queued copy and hands its bytes out, in the order the
// frames were started. Typical use for a stream of frames:
//   composite_frame(c, scene_n); ring.start(c);
//   if (ring.pending() == ring.depth()) consume(ring.finish());
// and `finish` until `pending()` is 0 at the end. Used on the thread that owns
// the GPU; move-only.
class ReadBackRing {
 public:
  explicit ReadBackRing(const Gpu& gpu, std::size_t depth = 3);
  ReadBackRing(ReadBackRing&&) noexcept;
  ReadBackRing& operator=(ReadBackRing&&) noexcept;
  ~ReadBackRing();

  std::size_t depth() const;
  std::size_t pending() const;

  // Queues the copy of the compositor's target. Fails with "nothing rendered"
  // before its first frame, when all buffers are pending, or on a GPU error.
  Result<void> start(const Compositor& compositor);
  // Waits for the oldest pending copy and returns it. Fails when nothing is
  // pending or the GPU fails.
  Result<ReadBackFrame> finish();

  struct Slot;

 private:
  Gpu gpu_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::deque<std::size_t> queued_;  // indices of pending slots, oldest first
  std::size_t next_ = 0;
};

}  // namespace kr::render

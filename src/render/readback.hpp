#pragma once
// Frame read-back for a stream of frames: the copy of one frame may run on
// the GPU while the next is composed, through a ring of pixel buffers, and
// the frames' memory comes from a pool that the consumer gives back to.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/result.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"

namespace kr::render {

// Frame-sized byte buffers handed out again once given back, so that a
// stream of frames neither zero-fills nor faults in fresh memory for every
// frame (8 MB and 2,000 page faults for one 1080p frame). Any thread may
// take and give back.
class PixelBufferPool {
 public:
  // Keeps at most `keep` buffers given back; more are freed.
  explicit PixelBufferPool(std::size_t keep = 8) : keep_(keep) {}
  PixelBufferPool(const PixelBufferPool&) = delete;
  PixelBufferPool& operator=(const PixelBufferPool&) = delete;

  // A buffer of `size` bytes: one given back when there is one (its bytes
  // are whatever they were), else a new one.
  std::vector<std::uint8_t> take(std::size_t size);
  // Keeps `buffer` for a later `take`.
  void give_back(std::vector<std::uint8_t> buffer);
  // How many buffers `take` made anew so far.
  std::uint64_t made() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> spare_;
  std::size_t keep_;
  std::uint64_t made_ = 0;
};

// A frame read back: width × height × 4 bytes, rows top to bottom, RGBA
// premultiplied, no spare bytes between rows.
struct ReadBackFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// How a ring copies a frame out of the GPU.
enum class ReadBackMode {
  // `start` queues a copy into a pixel buffer of the GPU and returns;
  // `finish` maps the buffer and copies the frame out. Where the GPU draws
  // on its own, the copy overlaps with the drawing of the next frames.
  Queued,
  // `start` reads the frame straight into its memory, waiting for the GPU;
  // `finish` hands it out. One copy instead of two, and no slower where the
  // GPU is the processor itself (a software renderer draws a frame only
  // when something waits for it, so a queued copy waits there anyway).
  Direct,
  // The first frames alternate between the two, each timed over the calls
  // that held up the caller (its `start` and its `finish`); the faster by
  // the median then reads back the rest of the stream.
  Measured,
};

// A ring of `depth` frames on one compositor's GPU. `start` takes the copy
// of the compositor's current target; `finish` hands the oldest frame out,
// in the order the frames were started. Typical use for a stream of frames:
//   composite_frame(c, scene_n); ring.start(c);
//   if (ring.pending() == ring.depth()) consume(ring.finish());
// and `finish` until `pending()` is 0 at the end; a consumer done with a
// frame gives its pixels back to `buffers()`, from any thread. The frames
// are the same in every mode. Used on the thread that owns the GPU;
// move-only.
class ReadBackRing {
 public:
  explicit ReadBackRing(const Gpu& gpu, std::size_t depth = 3, ReadBackMode mode = ReadBackMode::Queued);
  ReadBackRing(ReadBackRing&&) noexcept;
  ReadBackRing& operator=(ReadBackRing&&) noexcept;
  ~ReadBackRing();

  std::size_t depth() const;
  std::size_t pending() const;
  // The mode the next `start` uses: Queued or Direct (while a measurement
  // runs, the one it tries next).
  ReadBackMode mode() const;
  // True once a measured ring has chosen its mode (at once for the others).
  bool mode_chosen() const;
  // Where the frames' pixels come from; give them back there.
  const std::shared_ptr<PixelBufferPool>& buffers() const;

  // Takes the copy of the compositor's target. Fails with "nothing
  // rendered" before its first frame, when all `depth` frames are pending,
  // or on a GPU error.
  Result<void> start(const Compositor& compositor);
  // The same for any RGBA8 texture of the ring's GPU, `compositor.yuv420_image()`
  // say: the frame read back holds its width × height × 4 bytes.
  Result<void> start(const GpuImage& image);
  // Returns the oldest pending frame, waiting for its copy. Fails when
  // nothing is pending or the GPU fails.
  Result<ReadBackFrame> finish();

  struct Slot;
  struct Entry;
  struct Trial;

 private:
  Gpu gpu_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::deque<Entry> queued_;  // pending frames, oldest first
  std::size_t next_ = 0;
  std::shared_ptr<PixelBufferPool> buffers_;
  std::unique_ptr<Trial> trial_;  // while a measured ring decides
  ReadBackMode mode_;
};

}  // namespace kr::render

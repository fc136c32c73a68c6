#include "render/readback.hpp"

#include <algorithm>
#include <cstring>

#include "core/log.hpp"
#include "render/gpu_device.hpp"

namespace kr::render {

namespace {

using Clock = std::chrono::steady_clock;

// Frames each mode reads back while a measured ring decides.
constexpr std::size_t kTrialFrames = 6;

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

std::vector<std::uint8_t> PixelBufferPool::take(std::size_t size) {
  std::vector<std::uint8_t> buffer;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    } else {
      ++made_;
    }
  }
  buffer.resize(size);  // nothing to fill when the size is the one it had
  return buffer;
}

void PixelBufferPool::give_back(std::vector<std::uint8_t> buffer) {
  if (buffer.empty()) return;
  std::lock_guard lock(mutex_);
  if (spare_.size() < keep_) spare_.push_back(std::move(buffer));
}

std::uint64_t PixelBufferPool::made() const {
  std::lock_guard lock(mutex_);
  return made_;
}

struct ReadBackRing::Slot {
  Gpu gpu;
  GLuint buffer = 0;
  std::size_t capacity = 0;
  GLsync fence = nullptr;

  explicit Slot(Gpu g) : gpu(std::move(g)) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    const detail::GpuDevice& device = *gpu.device();
    device.release(detail::GlObject::Sync, reinterpret_cast<std::uintptr_t>(fence));
    device.release(detail::GlObject::Buffer, buffer);
  }
};

// A pending frame: a queued copy in a slot, or a frame already read.
struct ReadBackRing::Entry {
  ReadBackMode mode = ReadBackMode::Queued;
  std::size_t slot = 0;   // Queued: the slot holding the copy
  ReadBackFrame frame;    // Direct: the frame; Queued: its size
  Clock::duration held;  // how long its `start` held up the caller
};

// The blocked times of the frames of each mode while a measured ring decides.
struct ReadBackRing::Trial {
  std::vector<double> queued;
  std::vector<double> direct;
  std::size_t started = 0;
};

ReadBackRing::ReadBackRing(const Gpu& gpu, std::size_t depth, ReadBackMode mode)
    : gpu_(gpu), buffers_(std::make_shared<PixelBufferPool>(std::max<std::size_t>(depth, 1) + 4)), mode_(mode) {
  for (std::size_t i = 0; i < std::max<std::size_t>(depth, 1); ++i) slots_.push_back(std::make_unique<Slot>(gpu));
  if (mode == ReadBackMode::Measured) {
    trial_ = std::make_unique<Trial>();
    mode_ = ReadBackMode::Direct;
  }
}
ReadBackRing::ReadBackRing(ReadBackRing&&) noexcept = default;
ReadBackRing& ReadBackRing::operator=(ReadBackRing&&) noexcept = default;
ReadBackRing::~ReadBackRing() = default;

std::size_t ReadBackRing::depth() const { return slots_.size(); }
std::size_t ReadBackRing::pending() const { return queued_.size(); }
ReadBackMode ReadBackRing::mode() const { return mode_; }
bool ReadBackRing::mode_chosen() const { return !trial_; }
const std::shared_ptr<PixelBufferPool>& ReadBackRing::buffers() const { return buffers_; }

Result<void> ReadBackRing::start(const Compositor& compositor) { return start(compositor.target()); }

Result<void> ReadBackRing::start(const GpuImage& target) {
  if (!target) return fail_with("nothing rendered");
  if (queued_.size() == slots_.size())
    return fail_with("Every read-back buffer is in use; finish a frame before starting another.");
  const auto began = Clock::now();
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu_.device()));
  const std::size_t bytes = 4ull * target.width() * target.height();
  Entry entry{.mode = mode_, .slot = next_, .frame = {target.width(), target.height(), {}}};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (mode_ == ReadBackMode::Direct) {
    entry.frame.pixels = buffers_->take(bytes);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGetTextureImage(target.gl_name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes),
                      entry.frame.pixels.data());
  } else {
    Slot& slot = *slots_[next_];
    if (slot.buffer == 0) glCreateBuffers(1, &slot.buffer);
    if (slot.capacity != bytes) {
      glNamedBufferData(slot.buffer, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
      slot.capacity = bytes;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    glGetTextureImage(target.gl_name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes), nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    next_ = (next_ + 1) % slots_.size();
  }
  if (auto checked = detail::take_gl_errors("The frame could not be read back"); !checked) {
    buffers_->give_back(std::move(entry.frame.pixels));
    return fail(checked.error());
  }
  entry.held = Clock::now() - began;
  queued_.push_back(std::move(entry));
  if (trial_) {
    // Alternate while measuring: Direct, Queued, Direct, ...
    mode_ = ++trial_->started % 2 == 0 ? ReadBackMode::Direct : ReadBackMode::Queued;
    if (trial_->started >= 2 * kTrialFrames) mode_ = ReadBackMode::Direct;  // until the trial frames come out
  }
  return {};
}

Result<ReadBackFrame> ReadBackRing::finish() {
  if (queued_.empty()) return fail_with("No frame is being read back.");
  const auto began = Clock::now();
  Entry entry = std::move(queued_.front());
  queued_.pop_front();
  if (entry.mode == ReadBackMode::Queued) {
    KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu_.device()));
    Slot& slot = *slots_[entry.slot];
    GLenum status = GL_TIMEOUT_EXPIRED;
    for (int second = 0; second < 30 && status == GL_TIMEOUT_EXPIRED; ++second)
      status = glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
    glDeleteSync(slot.fence);
    slot.fence = nullptr;
    if (status == GL_WAIT_FAILED) return fail_with("The GPU failed while a frame was read back.");
    if (status == GL_TIMEOUT_EXPIRED) return fail_with("The GPU did not finish reading back a frame in 30 seconds.");
    const void* mapped =
        glMapNamedBufferRange(slot.buffer, 0, static_cast<GLsizeiptr>(slot.capacity), GL_MAP_READ_BIT);
    if (!mapped) {
      (void)detail::take_gl_errors("");
      return fail_with("The read-back buffer could not be mapped.");
    }
    entry.frame.pixels = buffers_->take(slot.capacity);
    std::memcpy(entry.frame.pixels.data(), mapped, slot.capacity);
    glUnmapNamedBuffer(slot.buffer);
    if (auto checked = detail::take_gl_errors("The frame could not be read back"); !checked) {
      buffers_->give_back(std::move(entry.frame.pixels));
      return fail(checked.error());
    }
  }
  if (trial_) {
    const double held = std::chrono::duration<double>(entry.held + (Clock::now() - began)).count();
    (entry.mode == ReadBackMode::Queued ? trial_->queued : trial_->direct).push_back(held);
    if (trial_->queued.size() >= kTrialFrames && trial_->direct.size() >= kTrialFrames) {
      const double queued = median_of(trial_->queued), direct = median_of(trial_->direct);
      mode_ = queued < direct ? ReadBackMode::Queued : ReadBackMode::Direct;
      core::logger("kr_render::readback")
          ->debug("reading frames back {} (median {:.2f} ms queued, {:.2f} ms direct)",
                  mode_ == ReadBackMode::Queued ? "queued" : "directly", queued * 1000, direct * 1000);
      trial_.reset();
    }
  }
  return std::move(entry.frame);
}

}  // namespace kr::render

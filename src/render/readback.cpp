#include "render/readback.hpp"

#include <cstring>

#include "render/gpu_device.hpp"

namespace kr::render {

struct ReadBackRing::Slot {
  Gpu gpu;
  GLuint buffer = 0;
  std::size_t capacity = 0;
  GLsync fence = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  explicit Slot(Gpu g) : gpu(std::move(g)) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    auto bound = detail::ContextScope::enter(*gpu.device());
    if (!bound) return;
    if (fence) glDeleteSync(fence);
    if (buffer) glDeleteBuffers(1, &buffer);
  }
};

ReadBackRing::ReadBackRing(const Gpu& gpu, std::size_t depth) : gpu_(gpu) {
  for (std::size_t i = 0; i < std::max<std::size_t>(depth, 1); ++i) slots_.push_back(std::make_unique<Slot>(gpu));
}
ReadBackRing::ReadBackRing(ReadBackRing&&) noexcept = default;
ReadBackRing& ReadBackRing::operator=(ReadBackRing&&) noexcept = default;
ReadBackRing::~ReadBackRing() = default;

std::size_t ReadBackRing::depth() const { return slots_.size(); }
std::size_t ReadBackRing::pending() const { return queued_.size(); }

Result<void> ReadBackRing::start(const Compositor& compositor) {
  const GpuImage& target = compositor.target();
  if (!target) return fail_with("nothing rendered");
  if (queued_.size() == slots_.size())
    return fail_with("Every read-back buffer is in use; finish a frame before starting another.");
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu_.device()));
  Slot& slot = *slots_[next_];
  const std::size_t bytes = 4ull * target.width() * target.height();
  if (slot.buffer == 0) glCreateBuffers(1, &slot.buffer);
  if (slot.capacity != bytes) {
    glNamedBufferData(slot.buffer, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    slot.capacity = bytes;
  }
  slot.width = target.width();
  slot.height = target.height();
  glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTextureImage(target.gl_name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes), nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  KR_TRY(detail::take_gl_errors("The frame could not be read back"));
  queued_.push_back(next_);
  next_ = (next_ + 1) % slots_.size();
  return {};
}

Result<ReadBackFrame> ReadBackRing::finish() {
  if (queued_.empty()) return fail_with("No frame is being read back.");
  KR_TRY_ASSIGN(auto bound, detail::ContextScope::enter(*gpu_.device()));
  Slot& slot = *slots_[queued_.front()];
  queued_.pop_front();
  GLenum status = GL_TIMEOUT_EXPIRED;
  for (int second = 0; second < 30 && status == GL_TIMEOUT_EXPIRED; ++second)
    status = glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
  glDeleteSync(slot.fence);
  slot.fence = nullptr;
  if (status == GL_WAIT_FAILED) return fail_with("The GPU failed while a frame was read back.");
  if (status == GL_TIMEOUT_EXPIRED) return fail_with("The GPU did not finish reading back a frame in 30 seconds.");
  ReadBackFrame frame{slot.width, slot.height, std::vector<std::uint8_t>(slot.capacity)};
  const void* mapped = glMapNamedBufferRange(slot.buffer, 0, static_cast<GLsizeiptr>(slot.capacity), GL_MAP_READ_BIT);
  if (!mapped) {
    (void)detail::take_gl_errors("");
    return fail_with("The read-back buffer could not be mapped.");
  }
  std::memcpy(frame.pixels.data(), mapped, slot.capacity);
  glUnmapNamedBuffer(slot.buffer);
  KR_TRY(detail::take_gl_errors("The frame could not be read back"));
  return frame;
}

}  // namespace kr::render

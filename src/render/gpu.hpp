#pragma once
// The headless GPU device: an OpenGL 4.5 core context that belongs to no
// window, made through EGL without any display server.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace kr::render {

namespace detail {
struct GpuDevice;
}

// A shared handle of one GPU context. Copies share the context; it lives as
// long as its last user (textures, look-up tables and compositors all hold a
// copy), and the last one frees it on whatever thread drops it. A device may
// be moved to and used from any thread, one thread at a time: every call of
// this library makes the context current on the calling thread for the call
// and lets it go again afterwards, unless the thread holds it current itself
// (`make_current`).
class Gpu {
 public:
  Gpu() = default;

  // True for a handle from `gpu_init`; false for a default-constructed one.
  explicit operator bool() const { return device_ != nullptr; }

  // The largest width or height of a 2D texture, and of a 3D texture.
  std::uint32_t max_texture_size() const;
  std::uint32_t max_3d_texture_size() const;
  // The device's minimum offset alignment of uniform-buffer ranges (>= 1).
  std::uint32_t uniform_offset_alignment() const;
  // The renderer's name as the driver gives it ("llvmpipe (LLVM 15.0.6, 256 bits)").
  const std::string& renderer() const;
  // True when the context runs on a hardware EGL device.
  bool is_hardware() const;

  // Makes the context current on the calling thread and keeps it there, for
  // code that calls GL itself (the calls of this library need no such step).
  // Until `release_current` or the end of the thread no other thread can
  // use the device. Fails when another thread has it current.
  Result<void> make_current() const;
  // Releases the context from the calling thread, when it is current here,
  // so that another thread can take it over.
  void release_current() const;

  // How many GL objects whose last handle went on a thread that could not
  // make the context current wait to be deleted by the next call that makes
  // it current (any thread's). Tests look at it.
  std::size_t objects_handed_over() const;

  // Takes every error the GPU has recorded since the last check; fails with
  // one sentence naming them ("The GPU reported GL_OUT_OF_MEMORY.").
  Result<void> check_errors() const;

  const std::shared_ptr<detail::GpuDevice>& device() const { return device_; }

 private:
  friend Result<Gpu> gpu_init();
  explicit Gpu(std::shared_ptr<detail::GpuDevice> device) : device_(std::move(device)) {}

  std::shared_ptr<detail::GpuDevice> device_;
};

// Creates an independent GPU context: on a hardware EGL device when one is
// listed and works, else on the surfaceless platform (Mesa's software
// renderer where there is no GPU). Needs no X server. Blocks until the
// context exists; it is current on no thread afterwards. May be called from
// any thread, and the device used on any other. Fails with the EGL step and error that
// stopped it.
Result<Gpu> gpu_init();

}  // namespace kr::render

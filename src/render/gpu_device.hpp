#pragma once
// The inside of a `Gpu`, for the files of this library only: the EGL objects
// of one context and the limits read from it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "core/result.hpp"

namespace kr::render::detail {

// The kinds of GL objects this library makes and deletes.
enum class GlObject { Texture, Buffer, Sync, Program, VertexArray, Sampler, Framebuffer };

struct GpuDevice {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  bool hardware = false;
  std::uint32_t max_texture_size = 0;
  std::uint32_t max_3d_texture_size = 0;
  std::uint32_t uniform_offset_alignment = 1;
  std::string renderer;

  GpuDevice() = default;
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;
  ~GpuDevice();

  // Makes the context current on the calling thread unless it already is.
  Result<void> bind() const;

  // Deletes the object `name` (a GLsync's pointer for `Sync`) of this
  // context: at once when the context can be made current on the calling
  // thread, else (another thread holds it, or the thread has another
  // window system's context current) it is handed to the next call of this
  // library that makes the context current, on whatever thread that is. A
  // context that goes first takes its objects with it.
  void release(GlObject kind, std::uintptr_t name) const;
  // Deletes what was handed over; the context must be current here.
  void release_handed_over() const;
  // How many objects wait for the context to be made current.
  std::size_t handed_over_count() const;

 private:
  mutable std::mutex handed_over_mutex_;
  mutable std::vector<std::pair<GlObject, std::uintptr_t>> handed_over_;
  mutable std::atomic<bool> any_handed_over_{false};
};

// What the calling thread has current, kept to be given back later.
struct CurrentBinding {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface draw = EGL_NO_SURFACE;
  EGLSurface read = EGL_NO_SURFACE;

  static CurrentBinding of_this_thread();
  // Makes the kept context current again; without one (or when that
  // fails), leaves the thread with none, releasing from `display`.
  void restore(EGLDisplay display_in_use) const;
};

// Holds a device's context current on the calling thread for one call of
// this library. When the context was not current here already, the scope
// makes it current and, when it ends, gives the thread back the context it
// had before (usually none). So a device is never left current on a thread
// that did not ask for it with `Gpu::make_current`, and any thread can use it
// next. Move-only.
class ContextScope {
 public:
  // Fails when another thread holds the context current.
  static Result<ContextScope> enter(const GpuDevice& device);

  ContextScope(ContextScope&& other) noexcept;
  ContextScope& operator=(ContextScope&&) = delete;
  ContextScope(const ContextScope&) = delete;
  ~ContextScope();

 private:
  ContextScope() = default;

  bool restore_ = false;  // this scope made the context current
  EGLDisplay device_display_ = EGL_NO_DISPLAY;
  CurrentBinding previous_;  // given back at the end
};

// The symbolic name of a GL error code ("GL_OUT_OF_MEMORY").
const char* gl_error_name(GLenum error);
// The symbolic name of an EGL error code ("EGL_BAD_ACCESS").
const char* egl_error_name(EGLint error);

// Drains glGetError; fails with "<what>: the GPU reported GL_X, GL_Y." when
// anything was recorded. `what` starts the sentence.
Result<void> take_gl_errors(const char* what);

// Gives a GL object a label for debuggers, when the label is not empty.
void label_object(GLenum kind, GLuint name, const std::string& label);

}  // namespace kr::render::detail

#include "render/gpu.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "render/gpu_device.hpp"

namespace kr::render {
namespace detail {
namespace {

// EGL hands out one display per platform and device, shared by every
// context on it, and eglTerminate ends them all; so a display is
// terminated only when its last device goes.
// Never destroyed, so that a device held by a static object can still be
// released at exit.
struct DisplayUsers {
  std::mutex mutex;
  std::map<EGLDisplay, int> count;
};
DisplayUsers& display_users() {
  static auto* users = new DisplayUsers;
  return *users;
}

void retain_display(EGLDisplay display) {
  DisplayUsers& users = display_users();
  std::lock_guard lock(users.mutex);
  ++users.count[display];
}

void release_display(EGLDisplay display) {
  DisplayUsers& users = display_users();
  std::lock_guard lock(users.mutex);
  auto it = users.count.find(display);
  if (it == users.count.end() || --it->second > 0) return;
  users.count.erase(it);
  eglTerminate(display);
}

// Releases whatever context is current on a thread when the thread ends:
// EGL keeps a context bound to a thread that has gone, so that no other
// thread could use it again and it could never be freed.
struct ReleaseAtThreadExit {
  ~ReleaseAtThreadExit() {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
      eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
};

void release_at_thread_exit() {
  thread_local ReleaseAtThreadExit release;
  (void)release;
}

std::string egl_failure(std::string_view step) {
  return "The GPU could not be opened: " + std::string(step) + " failed with " +
         egl_error_name(eglGetError()) + ".";
}

}  // namespace

GpuDevice::~GpuDevice() {
  if (display == EGL_NO_DISPLAY) return;
  if (context != EGL_NO_CONTEXT) {
    // A context still current on some thread would only be marked for
    // deletion and live on with its driver threads; no call of this library
    // leaves it current, so here it is current at most on this thread.
    if (eglGetCurrentContext() == context)
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
  release_display(display);
}

Result<void> GpuDevice::bind() const {
  if (eglGetCurrentContext() == context && eglGetCurrentDisplay() == display) return {};
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return {};
  return fail_with(std::string("The GPU context could not be made current on this thread: ") +
                   egl_error_name(eglGetError()) + ".");
}

namespace {

void delete_object(GlObject kind, std::uintptr_t name) {
  const auto id = static_cast<GLuint>(name);
  switch (kind) {
    case GlObject::Texture: glDeleteTextures(1, &id); break;
    case GlObject::Buffer: glDeleteBuffers(1, &id); break;
    case GlObject::Sync: glDeleteSync(reinterpret_cast<GLsync>(name)); break;
    case GlObject::Program: glDeleteProgram(id); break;
    case GlObject::VertexArray: glDeleteVertexArrays(1, &id); break;
    case GlObject::Sampler: glDeleteSamplers(1, &id); break;
    case GlObject::Framebuffer: glDeleteFramebuffers(1, &id); break;
  }
}

}  // namespace

void GpuDevice::release(GlObject kind, std::uintptr_t name) const {
  if (name == 0) return;
  if (auto scope = ContextScope::enter(*this)) {
    delete_object(kind, name);
    return;
  }
  std::lock_guard lock(handed_over_mutex_);
  handed_over_.emplace_back(kind, name);
  any_handed_over_ = true;
}

void GpuDevice::release_handed_over() const {
  if (!any_handed_over_.load(std::memory_order_acquire)) return;
  std::vector<std::pair<GlObject, std::uintptr_t>> objects;
  {
    std::lock_guard lock(handed_over_mutex_);
    objects.swap(handed_over_);
    any_handed_over_ = false;
  }
  for (const auto& [kind, name] : objects) delete_object(kind, name);
}

std::size_t GpuDevice::handed_over_count() const {
  std::lock_guard lock(handed_over_mutex_);
  return handed_over_.size();
}

CurrentBinding CurrentBinding::of_this_thread() {
  CurrentBinding binding;
  binding.context = eglGetCurrentContext();
  if (binding.context != EGL_NO_CONTEXT) {
    binding.display = eglGetCurrentDisplay();
    binding.draw = eglGetCurrentSurface(EGL_DRAW);
    binding.read = eglGetCurrentSurface(EGL_READ);
  }
  return binding;
}

void CurrentBinding::restore(EGLDisplay display_in_use) const {
  if (context != EGL_NO_CONTEXT && eglMakeCurrent(display, draw, read, context)) return;
  eglMakeCurrent(display_in_use, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

Result<ContextScope> ContextScope::enter(const GpuDevice& device) {
  ContextScope scope;
  if (eglGetCurrentContext() == device.context && eglGetCurrentDisplay() == device.display) {
    device.release_handed_over();
    return scope;
  }
  scope.previous_ = CurrentBinding::of_this_thread();
  KR_TRY(device.bind());
  scope.restore_ = true;
  scope.device_display_ = device.display;
  device.release_handed_over();
  return scope;
}

ContextScope::ContextScope(ContextScope&& other) noexcept
    : restore_(std::exchange(other.restore_, false)),
      device_display_(other.device_display_),
      previous_(other.previous_) {}

ContextScope::~ContextScope() {
  if (restore_) previous_.restore(device_display_);
}

const char* gl_error_name(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_CONTEXT_LOST: return "GL_CONTEXT_LOST";
    default: return "an unknown GL error";
  }
}

const char* egl_error_name(EGLint error) {
  switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "an unknown EGL error";
  }
}

Result<void> take_gl_errors(const char* what) {
  std::string names;
  // A lost context can report its error forever; a few are enough.
  for (int i = 0; i < 8; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    if (!names.empty()) names += ", ";
    names += gl_error_name(error);
  }
  if (names.empty()) return {};
  return fail_with(std::string(what) + ": the GPU reported " + names + ".");
}

void label_object(GLenum kind, GLuint name, const std::string& label) {
  if (label.empty()) return;
  GLint max_length = 0;
  glGetIntegerv(GL_MAX_LABEL_LENGTH, &max_length);
  const auto length = static_cast<GLsizei>(
      std::min<std::size_t>(label.size(), static_cast<std::size_t>(std::max(max_length - 1, 0))));
  glObjectLabel(kind, name, length, label.data());
}

namespace {

// Hardware devices first, in the order EGL lists them; Mesa marks its
// software rasteriser with EGL_MESA_device_software.
std::vector<EGLDeviceEXT> hardware_devices() {
  std::vector<EGLDeviceEXT> found;
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") ||
      !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_device"))
    return found;
  EGLint count = 0;
  if (!eglQueryDevicesEXT(0, nullptr, &count) || count <= 0) return found;
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (!eglQueryDevicesEXT(count, devices.data(), &count)) return found;
  devices.resize(static_cast<std::size_t>(count));
  for (EGLDeviceEXT device : devices) {
    const char* extensions = eglQueryDeviceStringEXT(device, EGL_EXTENSIONS);
    const std::string_view list = extensions ? extensions : "";
    if (list.find("EGL_MESA_device_software") == std::string_view::npos) found.push_back(device);
  }
  return found;
}

// Initialises `display` and creates an OpenGL 4.5 core context on it that
// can be current without a surface.
Result<std::shared_ptr<GpuDevice>> open_display(EGLDisplay display, bool hardware) {
  if (display == EGL_NO_DISPLAY) return fail_with(egl_failure("eglGetPlatformDisplay"));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return fail_with(egl_failure("eglInitialize"));
  retain_display(display);
  auto device = std::make_shared<GpuDevice>();
  device->display = display;
  device->hardware = hardware;

  if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context"))
    return fail_with("The GPU could not be opened: the EGL display cannot draw without a surface.");
  if (!eglBindAPI(EGL_OPENGL_API)) return fail_with(egl_failure("eglBindAPI"));

  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
      return fail_with(egl_failure("eglChooseConfig"));
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                               EGL_CONTEXT_MINOR_VERSION, 5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  device->context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (device->context == EGL_NO_CONTEXT) return fail_with(egl_failure("eglCreateContext"));
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, device->context))
    return fail_with(egl_failure("eglMakeCurrent"));
  if (epoxy_gl_version() < 45)
    return fail_with("The GPU could not be opened: its driver offers no OpenGL 4.5 core context.");

  GLint value = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  device->max_texture_size = static_cast<std::uint32_t>(std::max(value, 1));
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &value);
  device->max_texture_size = std::min(device->max_texture_size, static_cast<std::uint32_t>(std::max(value, 1)));
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &value);
  device->max_3d_texture_size = static_cast<std::uint32_t>(std::max(value, 1));
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &value);
  device->uniform_offset_alignment = static_cast<std::uint32_t>(std::max(value, 1));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  device->renderer = renderer ? renderer : "";
  // Pixel rows of 4-byte pixels are tightly packed everywhere in this library.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  return device;
}

}  // namespace
}  // namespace detail

std::uint32_t Gpu::max_texture_size() const { return device_->max_texture_size; }
std::uint32_t Gpu::max_3d_texture_size() const { return device_->max_3d_texture_size; }
std::uint32_t Gpu::uniform_offset_alignment() const { return device_->uniform_offset_alignment; }
const std::string& Gpu::renderer() const { return device_->renderer; }
bool Gpu::is_hardware() const { return device_->hardware; }

Result<void> Gpu::make_current() const {
  KR_TRY(device_->bind());
  detail::release_at_thread_exit();
  device_->release_handed_over();
  return {};
}

std::size_t Gpu::objects_handed_over() const { return device_->handed_over_count(); }

void Gpu::release_current() const {
  if (eglGetCurrentContext() == device_->context)
    eglMakeCurrent(device_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

Result<void> Gpu::check_errors() const {
  KR_TRY_ASSIGN(auto scope, detail::ContextScope::enter(*device_));
  auto taken = detail::take_gl_errors("");
  if (taken) return {};
  // "<what>: the GPU reported ..." with nothing before the colon.
  std::string text = taken.error().text().substr(2);
  text[0] = 'T';
  return fail_with(std::move(text));
}

namespace {

// A context on the first hardware EGL device that works, else on the
// surfaceless platform; current on this thread.
Result<std::shared_ptr<detail::GpuDevice>> open_device() {
  for (EGLDeviceEXT device : detail::hardware_devices()) {
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    auto opened = detail::open_display(display, true);
    if (opened) return opened;
    core::logger("kr_render::gpu")->debug("hardware EGL device skipped: {}", opened.error().text());
  }
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    return fail_with("The GPU could not be opened: EGL offers no surfaceless platform.");
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  return detail::open_display(display, false);
}

}  // namespace

Result<Gpu> gpu_init() {
  // The new context is made current to read its limits, then let go (the
  // thread gets back what it had), so that the handle can be used from any
  // thread, also after this one has ended.
  const auto before = detail::CurrentBinding::of_this_thread();
  auto device = open_device();
  before.restore(device ? (*device)->display : EGL_NO_DISPLAY);
  if (!device) return fail(device.error());
  return Gpu(std::move(*device));
}

}  // namespace kr::render

#pragma once
// The GPU side the rendering benchmarks share: one device for the whole
// run, and the steps around it. A benchmark has no one to tell of a failure,
// so each step says why on standard error and stops the run.

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <epoxy/gl.h>

#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "session/edit_session.hpp"

namespace kr::bench {

// The run's one GPU device, opened on first use without a display server,
// as exports and previews render.
inline const render::Gpu& bench_gpu() {
  static const render::Gpu gpu = [] {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto opened = render::gpu_init();
    if (!opened) std::abort();
    return *opened;
  }();
  return gpu;
}

// The package at `package` opened for editing on `bench_gpu()`.
inline session::EditSession open_bench_session(const std::filesystem::path& package) {
  auto opened = session::open_package(package, bench_gpu());
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().chain().c_str());
    std::abort();
  }
  return std::move(*opened);
}

// A compositor on `bench_gpu()`.
inline render::Compositor new_compositor() {
  auto made = render::compositor_new(bench_gpu());
  if (!made) std::abort();
  return std::move(*made);
}

// Waits until the GPU has done everything asked of it.
inline void gpu_finish() {
  if (!bench_gpu().make_current()) std::abort();
  glFinish();
  bench_gpu().release_current();
}

}  // namespace kr::bench

#pragma once
// For the tests of this library: one headless GPU per test process.

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "render/gpu.hpp"

namespace kr::render::testing {

// The process's GPU, opened on first use with no display server in reach
// (the display variables are put back once it is open, for the live tests
// that run after it in the same process).
inline const Gpu& test_gpu() {
  static const Gpu gpu = [] {
    const test::ScopedEnv no_display("DISPLAY", std::nullopt);
    const test::ScopedEnv no_wayland("WAYLAND_DISPLAY", std::nullopt);
    auto opened = gpu_init();
    if (!opened) {
      ADD_FAILURE() << opened.error().text();
      std::abort();
    }
    return *opened;
  }();
  return gpu;
}

// Holds `gpu` current on this thread for tests that call GL themselves.
class HoldCurrent {
 public:
  explicit HoldCurrent(const Gpu& gpu) : gpu_(gpu) { EXPECT_TRUE(gpu_.make_current()); }
  ~HoldCurrent() { gpu_.release_current(); }
  HoldCurrent(const HoldCurrent&) = delete;
  HoldCurrent& operator=(const HoldCurrent&) = delete;

 private:
  const Gpu& gpu_;
};

}  // namespace kr::render::testing

#pragma once
// For the tests of this library: test pictures, drawing a scene on the test
// GPU, and comparing what the GPU draws with the CPU reference.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "render/compositor.hpp"
#include "render/testing/cpu_reference.hpp"
#include "render/testing/test_gpu.hpp"

namespace kr::render::testing {

using Bytes = std::vector<std::uint8_t>;

// An opaque picture with smooth ramps and a few hard edges, so that both the
// filtering and the placement of texels show in a comparison. `translucent`
// makes alpha rise from left to right (colour premultiplied).
inline GpuImage pattern(std::uint32_t width, std::uint32_t height, bool translucent = false) {
  Bytes pixels;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool block = ((x / 8) + (y / 8)) % 2 == 0;
      const auto a = static_cast<std::uint8_t>(translucent ? 64 + (x * 191) / std::max(width - 1, 1u) : 255);
      const auto premultiplied = [a](unsigned c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
      pixels.push_back(premultiplied((x * 255) / std::max(width - 1, 1u)));
      pixels.push_back(premultiplied((y * 255) / std::max(height - 1, 1u)));
      pixels.push_back(premultiplied(block ? 230 : 40));
      pixels.push_back(a);
    }
  return create_rgba_texture(test_gpu(), width, height, pixels, "pattern").value();
}

// A picture of one colour.
inline GpuImage flat(std::array<std::uint8_t, 4> rgba, std::uint32_t width = 4, std::uint32_t height = 4) {
  Bytes pixels;
  for (std::uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  return create_rgba_texture(test_gpu(), width, height, pixels, "flat").value();
}

inline Compositor new_compositor() {
  auto compositor = compositor_new(test_gpu());
  EXPECT_TRUE(compositor) << compositor.error().text();
  return std::move(compositor).value();
}

inline Bytes draw(Compositor& compositor, const FrameScene& scene) {
  auto drawn = composite_frame(compositor, scene);
  EXPECT_TRUE(drawn) << drawn.error().text();
  auto pixels = read_back_frame(compositor);
  EXPECT_TRUE(pixels) << pixels.error().text();
  return pixels.value_or(Bytes{});
}

inline std::array<int, 4> pixel(const Bytes& frame, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = 4 * (std::size_t{y} * width + x);
  return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
}

inline FrameScene scene_of(std::uint32_t width, std::uint32_t height) {
  FrameScene scene;
  scene.width = width;
  scene.height = height;
  return scene;
}

// How far the GPU may stray from the reference: every channel by at most
// `worst`, and on average over the compared channels of the whole frame by
// at most `mean` (both in 1/255 steps).
struct Tolerance {
  int worst = 2;
  double mean = 255;
};

// Draws `scene` with `compositor` and on the CPU (with the compositor's held
// frame when the transition may use it) and compares them channel by
// channel, leaving out pixels whose centre lies on a quad's edge.
inline ::testing::AssertionResult matches_reference(Compositor& compositor, const FrameScene& scene,
                                                    Tolerance tolerance = {}) {
  const bool usable = scene.transition && scene.transition->held_id &&
                      held_frame_usable(compositor, *scene.transition->held_id);
  // Taken before drawing: a hold in the same frame replaces it.
  const GpuImage held = usable ? compositor.held_image() : GpuImage{};
  const Bytes gpu = draw(compositor, scene);
  auto cpu = reference::render_reference(frame_quads(scene, held), scene.width, scene.height);
  if (!cpu) return ::testing::AssertionFailure() << cpu.error().text();
  if (gpu.size() != cpu->pixels.size()) return ::testing::AssertionFailure() << "sizes differ";
  int worst = 0;
  double total = 0;
  std::size_t differing = 0, compared = 0;
  std::ostringstream first;
  for (std::size_t i = 0; i < gpu.size(); ++i) {
    if (cpu->on_edge[i / 4]) continue;
    ++compared;
    const int diff = std::abs(int(gpu[i]) - int(cpu->pixels[i]));
    worst = std::max(worst, diff);
    total += diff;
    if (diff > tolerance.worst && differing++ == 0)
      first << " first at x " << (i / 4) % scene.width << " y " << (i / 4) / scene.width << " channel " << i % 4
            << ": gpu " << int(gpu[i]) << " cpu " << int(cpu->pixels[i]);
  }
  const double mean = compared ? total / compared : 0;
  if (differing == 0 && mean <= tolerance.mean)
    return ::testing::AssertionSuccess() << "largest difference " << worst << ", mean " << mean;
  return ::testing::AssertionFailure() << differing << " of " << compared << " channels differ by more than "
                                       << tolerance.worst << " (largest " << worst << ", mean " << mean
                                       << ", allowed " << tolerance.mean << ")" << first.str();
}

inline ::testing::AssertionResult matches_reference(const FrameScene& scene, Tolerance tolerance = {}) {
  Compositor compositor = new_compositor();
  return matches_reference(compositor, scene, tolerance);
}

}  // namespace kr::render::testing

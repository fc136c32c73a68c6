// Composing and reading back a typical 1080p frame: gradient background, a
// rounded screen picture with its shadow, a round camera with its shadow and
// two text sprites. Frames per second appear as the "fps" counter.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "render/compositor.hpp"
#include "render/readback.hpp"

namespace {

using namespace kr::render;

GpuImage picture(const Gpu& gpu, std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(4ull * width * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto c = [alpha](unsigned v) { return static_cast<std::uint8_t>((v % 256) * alpha / 255); };
      pixels.insert(pixels.end(), {c(x), c(y), c(x ^ y), alpha});
    }
  return create_rgba_texture(gpu, width, height, pixels, "bench").value();
}

struct Fixture {
  Gpu gpu = gpu_init().value();
  Compositor compositor = compositor_new(gpu).value();
  GpuImage screen = picture(gpu, 1920, 1080, 255);
  std::vector<std::uint8_t> next_screen_frame = std::vector<std::uint8_t>(1920ull * 1080 * 4, 90);
  FrameScene scene;

  Fixture() {
    scene.width = 1920;
    scene.height = 1080;
    FrameBackground::LinearGradient gradient;
    gradient.stops = {{{0.1f, 0.1f, 0.3f, 1}, 0}, {{0.9f, 0.4f, 0.3f, 1}, 1}};
    gradient.end = {1, 1};
    scene.background = gradient;
    LayerShadow shadow{{0, 0, 0, 1}, {0, 12}, 40, 0.5f, 0};
    Layer::Textured screen_layer;
    screen_layer.shadow = shadow;
    screen_layer.texture = screen;
    screen_layer.rect = {96, 54, 1728, 972};
    screen_layer.radius = 16;
    scene.layers.push_back(screen_layer);
    Layer::Camera camera;
    camera.shadow = shadow;
    camera.texture = picture(gpu, 640, 480, 255);
    camera.uv = {0.125, 0, 0.75, 1};
    camera.rect = {1540, 700, 320, 320};
    camera.radius = 160;
    camera.mirror = true;
    scene.layers.push_back(camera);
    for (double y : {860.0, 940.0}) {
      Layer::Overlay text;
      text.texture = picture(gpu, 900, 72, 200);
      text.rect = {120, y, 900, 72};
      scene.layers.push_back(text);
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void report(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CompositeThenReadBack(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    if (!composite_frame(f.compositor, f.scene)) std::abort();
    auto pixels = read_back_frame(f.compositor);
    if (!pixels) std::abort();
    benchmark::DoNotOptimize(pixels->data());
  }
  report(state);
}

// The read-back alone of a frame already composed.
void BM_ReadBackOnly(benchmark::State& state) {
  Fixture& f = fixture();
  if (!composite_frame(f.compositor, f.scene) || !read_back_frame(f.compositor)) std::abort();
  for (auto _ : state) {
    auto pixels = read_back_frame(f.compositor);
    if (!pixels) std::abort();
    benchmark::DoNotOptimize(pixels->data());
  }
  report(state);
}

// Read-back of frame n overlaps with composing frame n + 1 and n + 2.
void overlapped(benchmark::State& state, bool upload_screen) {
  Fixture& f = fixture();
  ReadBackRing ring(f.gpu, 3);
  for (auto _ : state) {
    if (upload_screen && !write_rgba_pixels(f.screen, f.next_screen_frame)) std::abort();
    if (!composite_frame(f.compositor, f.scene) || !ring.start(f.compositor)) std::abort();
    if (ring.pending() == ring.depth()) {
      auto frame = ring.finish();
      if (!frame) std::abort();
      benchmark::DoNotOptimize(frame->pixels.data());
    }
  }
  while (ring.pending() > 0) (void)ring.finish();
  report(state);
}

void BM_CompositeOverlappedReadBack(benchmark::State& state) { overlapped(state, false); }
void BM_UploadCompositeOverlappedReadBack(benchmark::State& state) { overlapped(state, true); }

}  // namespace

BENCHMARK(BM_ReadBackOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeThenReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeOverlappedReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadCompositeOverlappedReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// Composing and reading back a typical 1080p frame: gradient background, a
// rounded screen picture with its shadow, a round camera with its shadow and
// two text sprites. Then the blur: one full-frame blur quad, and a worst-case
// 1080p frame (backdrop blur, three blur masks, a graded camera with a
// look-up table, and a blur transition over a held frame). Frames per second
// appear as the "fps" counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include <epoxy/gl.h>

#include "render/compositor.hpp"
#include "render/lut.hpp"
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

// A warm look-up table of 33 entries per axis.
LutTextureRef warm_lut(const Gpu& gpu) {
  Lut3d lut;
  lut.size = 33;
  for (int b = 0; b < 33; ++b)
    for (int g = 0; g < 33; ++g)
      for (int r = 0; r < 33; ++r)
        lut.data.insert(lut.data.end(), {std::pow(r / 32.0f, 0.85f), g / 32.0f * 0.97f, std::pow(b / 32.0f, 1.2f)});
  return upload_lut_texture(gpu, lut, "warm").value();
}

// The typical frame plus every blur at once, over a held frame.
struct WorstCase {
  FrameScene scene;
  FrameScene blur_only;

  explicit WorstCase(Fixture& f) {
    const GpuImage& screen = f.screen;
    const Rect screen_rect = {96, 54, 1728, 972};
    const auto blur_mask = [&](Rect rect, Rect uv, float blur, float tint, float radius) {
      return Layer{MaskEffect{MaskEffect::Blur{radius, blur, tint, uv, kFullTexture, rect, {0.3f, 0.3f, 0.3f, 1},
                                               screen}}};
    };
    scene = f.scene;  // background, screen, camera, two text sprites
    const auto camera = std::find_if(scene.layers.begin(), scene.layers.end(),
                                     [](const Layer& l) { return std::holds_alternative<Layer::Camera>(l.kind); });
    scene.layers.insert(camera, {blur_mask({200, 150, 420, 90}, {0.06, 0.1, 0.24, 0.09}, 16, 0.5f, 8),
                                 blur_mask({900, 400, 500, 120}, {0.48, 0.36, 0.29, 0.12}, 16, 0.5f, 8),
                                 blur_mask({300, 700, 360, 200}, {0.12, 0.66, 0.21, 0.2}, 16, 0.5f, 8),
                                 blur_mask(screen_rect, kFullTexture, 0.7f * 28 * 1080 / 1000, 0, 16)});
    CameraGrade grade;
    grade.temperature = 0.15f;
    grade.contrast = 1.1f;
    grade.saturation = 1.2f;
    grade.hue_turns = 0.02f;
    grade.lut_mix = 0.8f;
    grade.grain = 0.2f;
    grade.sharpen = 0.3f;
    for (Layer& layer : scene.layers)
      if (auto* cam = std::get_if<Layer::Camera>(&layer.kind)) {
        cam->grade = grade;
        cam->lut = warm_lut(f.gpu);
      }
    scene.transition = FrameTransition{1, 0.5f, 2};

    blur_only.width = 1920;
    blur_only.height = 1080;
    blur_only.layers.push_back(blur_mask({0, 0, 1920, 1080}, kFullTexture, 30, 0, 0));

    // The picture the transition starts from.
    FrameScene held = f.scene;
    held.hold_id = 1;
    if (!composite_frame(f.compositor, held) || !held_frame_usable(f.compositor, 1)) std::abort();
  }
};

WorstCase& worst_case() {
  static WorstCase w(fixture());
  return w;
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

// Composing alone, waiting for the GPU to finish the frame.
void composite_and_finish(benchmark::State& state, const FrameScene& scene) {
  Fixture& f = fixture();
  for (auto _ : state) {
    if (!composite_frame(f.compositor, scene) || !f.gpu.make_current()) std::abort();
    glFinish();
    f.gpu.release_current();
  }
  report(state);
}

void BM_FullFrameBlurQuad(benchmark::State& state) { composite_and_finish(state, worst_case().blur_only); }
void BM_WorstCaseFrame(benchmark::State& state) { composite_and_finish(state, worst_case().scene); }

void BM_WorstCaseFrameThenReadBack(benchmark::State& state) {
  Fixture& f = fixture();
  const FrameScene& scene = worst_case().scene;
  for (auto _ : state) {
    if (!composite_frame(f.compositor, scene)) std::abort();
    auto pixels = read_back_frame(f.compositor);
    if (!pixels) std::abort();
    benchmark::DoNotOptimize(pixels->data());
  }
  report(state);
}
void BM_UploadCompositeOverlappedReadBack(benchmark::State& state) { overlapped(state, true); }

// The export's padded frame of a 1080p recording as the export draws it:
// a still wallpaper with the inset's shadow, the screen scaled into the
// inset with rounded corners, the cursor, and the conversion to planar YUV;
// the screen as an RGBA picture (range 0) or as the decoder's planes (1),
// or as an RGBA picture with the frames wanted as YUV alone (2), which
// keeps the still layers' YUV and converts only the inset; or so with the
// screen decoded at the inset's size (3), the export's way, which copies
// the picture pixel for pixel and draws only its corners; or decoded so as
// planes held in memory (4), which pass through into the frame's YUV but
// for the corners and the cursor's part. "cpu_ms" is the
// process's CPU time a frame, the GPU's threads included.
void BM_PaddedExportFrame(benchmark::State& state) {
  Fixture& f = fixture();
  static const GpuImage wallpaper = picture(f.gpu, 1920, 1080, 255);
  static const GpuImage planes = [&] {
    GpuImage made = create_yuv420_texture(f.gpu, 1920, 1080, PictureFormat::Yuv420Bt709, "bench-planes").value();
    std::vector<std::uint8_t> bytes(1920ull * 1080 * 3 / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(16 + (i * 7 + i / 1920) % 200);
    if (!write_yuv420_pixels(made, bytes)) std::abort();
    return made;
  }();
  static const GpuImage cursor = picture(f.gpu, 48, 48, 200);
  static const GpuImage inset_sized = picture(f.gpu, 1536, 864, 255);
  static const GpuImage inset_planes = [&] {
    GpuImage made = create_yuv420_texture(f.gpu, 1536, 864, PictureFormat::Yuv420Bt709, "bench-inset-planes").value();
    std::shared_ptr<std::uint8_t[]> bytes(new std::uint8_t[1536ull * 864 * 3 / 2]);
    for (std::size_t i = 0; i < 1536ull * 864 * 3 / 2; ++i) bytes[i] = static_cast<std::uint8_t>(16 + (i * 7 + i / 1536) % 200);
    if (!hold_yuv420_pixels(made, std::shared_ptr<const std::uint8_t[]>(bytes))) std::abort();
    return made;
  }();
  FrameScene scene;
  scene.width = 1920;
  scene.height = 1080;
  scene.background = FrameBackground::Image{wallpaper};
  Layer::Textured screen;
  screen.shadow = LayerShadow{{0, 0, 0, 1}, {0, 12}, 40, 0.5f, 0};
  const GpuImage* textures[] = {&f.screen, &planes, &f.screen, &inset_sized, &inset_planes};
  screen.texture = *textures[state.range(0)];
  screen.rect = {192, 108, 1536, 864};
  screen.radius = 17;
  scene.layers.push_back(screen);
  scene.layers.push_back(Layer::Cursor{cursor, {700, 500, 48, 48}, {700, 500}, 0, 1});
  const auto cpu_ms = [] {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  set_yuv420_frames(f.compositor, state.range(0) >= 2);
  const std::uint64_t passed = planes_passed_through(f.compositor), kept = still_yuv_copies(f.compositor);
  double spent = 0;
  for (auto _ : state) {
    const double before = cpu_ms();
    if (!composite_frame(f.compositor, scene) || !convert_frame_to_yuv420(f.compositor) || !f.gpu.make_current())
      std::abort();
    glFinish();
    f.gpu.release_current();
    spent += cpu_ms() - before;
  }
  set_yuv420_frames(f.compositor, false);
  state.counters["cpu_ms"] = spent / double(state.iterations());
  // The share of frames whose planes passed through, and that took the
  // still layers' YUV.
  state.counters["planes_passed"] = double(planes_passed_through(f.compositor) - passed) / double(state.iterations());
  state.counters["still_yuv"] = double(still_yuv_copies(f.compositor) - kept) / double(state.iterations());
  report(state);
}

}  // namespace

BENCHMARK(BM_ReadBackOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeThenReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeOverlappedReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadCompositeOverlappedReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullFrameBlurQuad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorstCaseFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorstCaseFrameThenReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaddedExportFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Text shaping and rasterisation: what a title, caption or key-cap picture
// costs when its key changes.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/text/raster.hpp"
#include "render/text/shaping.hpp"

namespace {

using namespace kr::render;

const char* const kLatin = "The quick brown fox jumps over the lazy dog";
const char* const kMixed = "Hello Мир ⌘⇧ नमस्ते 你好";

void BM_ShapeLatin(benchmark::State& state) {
  const TextFont font = *TextFont::of(FontChoice::SansSerif, 48);
  for (auto _ : state) benchmark::DoNotOptimize(shape_text(font, kLatin).width);
}
BENCHMARK(BM_ShapeLatin);

void BM_ShapeMixedScripts(benchmark::State& state) {
  const TextFont font = *TextFont::of(FontChoice::SansSerif, 48);
  shape_text(font, kMixed);  // fallback faces found once, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(shape_text(font, kMixed).width);
}
BENCHMARK(BM_ShapeMixedScripts);

void BM_RasterizeLine(benchmark::State& state) {
  const auto size = static_cast<float>(state.range(0));
  const TextFont font = *TextFont::of(FontChoice::SansSerif, size);
  const auto w = static_cast<std::uint32_t>(shape_text(font, kLatin).width) + 4;
  const auto h = static_cast<std::uint32_t>(size) + 4;
  std::vector<float> coverage(static_cast<std::size_t>(w) * h);
  for (auto _ : state) {
    std::fill(coverage.begin(), coverage.end(), 0.0f);
    rasterize_text(font, kLatin, 2, 2 + font.ascent(), coverage, w, h);
    benchmark::DoNotOptimize(coverage.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w) * h);
}
BENCHMARK(BM_RasterizeLine)->Arg(48)->Arg(120);

void BM_BoxBlur(benchmark::State& state) {
  const std::uint32_t w = 1600, h = 300;
  std::vector<float> buffer(static_cast<std::size_t>(w) * h, 0.25f);
  for (auto _ : state) {
    box_blur(buffer, w, h, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(w) * h);
}
BENCHMARK(BM_BoxBlur)->Arg(2)->Arg(8);

void BM_DrawTextLayerBlurred(benchmark::State& state) {
  const TextFont font = *TextFont::of(FontChoice::SansSerif, 96);
  TextImage image = TextImage::transparent(2400, 140);
  std::vector<float> mask(static_cast<std::size_t>(image.width) * image.height);
  for (auto _ : state) {
    draw_text_layer(image, mask, font, kLatin, 20, 20 + font.ascent(), Rgba{1, 1, 1, 1}, 1.0f,
                    static_cast<float>(state.range(0)));
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_DrawTextLayerBlurred)->Arg(0)->Arg(12);

}  // namespace

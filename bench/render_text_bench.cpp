// Text shaping and rasterisation: what a title, caption or key-cap picture
// costs when its key changes.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/text/caption_text.hpp"
#include "render/text/key_caps.hpp"
#include "render/text/raster.hpp"
#include "render/text/shaping.hpp"
#include "render/text/text_label.hpp"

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

// A title at 1080p (size 0.08 H) with a subtitle, shadow and one word still
// blurred, as during its entrance.
void BM_RenderTitle(benchmark::State& state) {
  TitleRequest r;
  r.words = {{"Ship", 0, false, 1, 0}, {"faster", 0, false, 1, 0}, {"with", 1, false, 1, 0},
             {"Kestrova", 1, true, 0.6f, 12}};
  r.subtitle_lines = {"Screen recordings that explain themselves"};
  r.color = r.accent_color = r.subtitle_color = Rgba{1, 1, 1, 1};
  r.font_px = 86;
  r.max_width = 1690;
  r.margin = 0.6f * 86;
  r.shadow = true;
  r.align = 1;
  for (auto _ : state) benchmark::DoNotOptimize(render_text_label(r)->pixels.data());
}
BENCHMARK(BM_RenderTitle)->Unit(benchmark::kMillisecond);

// A caption line at 1080p (size 0.05 H), normal box style or highlight style.
void BM_RenderCaption(benchmark::State& state) {
  CaptionText c;
  for (const char* w : {"and", "this", "is", "where", "the", "export", "starts", "again"})
    c.words.push_back({w, 1, 0, true, false});
  c.words[3].active = true;
  c.words[7].alpha = 0.5f;
  c.words[7].rise = 0.5f;
  c.text_color = Rgba{1, 1, 1, 1};
  c.highlight_color = Rgba{0.98f, 0.29f, 0.2f, 1};
  c.font_px = 54;
  c.max_width = 1728;
  const bool highlight = state.range(0) != 0;
  c.background = highlight ? Rgba{0, 0, 0, 0} : Rgba{0, 0, 0, 0.78f};
  c.shadow = c.highlight_box = highlight;
  for (auto _ : state) benchmark::DoNotOptimize(render_caption_text(c)->pixels.data());
}
BENCHMARK(BM_RenderCaption)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderKeyCaps(benchmark::State& state) {
  ShortcutKeys k;
  k.keys = {"⌘", "⇧", "K"};
  k.text_color = Rgba{1, 1, 1, 1};
  k.background = Rgba{0, 0, 0, 0.78f};
  k.key_height = 45.36f;
  k.max_width = 1728;
  for (auto _ : state) benchmark::DoNotOptimize(render_shortcut_keys(k)->pixels.data());
}
BENCHMARK(BM_RenderKeyCaps)->Unit(benchmark::kMillisecond);

}  // namespace

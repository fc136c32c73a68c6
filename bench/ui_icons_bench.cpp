// The icon painter runs every frame for every icon on screen; the shaped
// label's cache hit runs every frame for every label of a complex script.

#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

#include "ui/icons.hpp"
#include "ui/imgui_context.hpp"
#include "ui/shaped_text.hpp"
#include "ui/widget_host.hpp"

namespace {

// A context with a built font atlas and one open window, for the benchmarks.
class BenchGui {
 public:
  BenchGui() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {1280, 800};
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  }
  void begin() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1280, 800});
    ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  }
  void end() {
    ImGui::End();
    ImGui::Render();
  }

 private:
  kr::ui::ImGuiContextOwner owner_;
};

// All 56 icons at 18 points into one draw list: a busy editor frame shows
// about this many.
void BM_PaintAllIcons(benchmark::State& state) {
  BenchGui gui;
  gui.begin();
  ImDrawList list(ImGui::GetDrawListSharedData());
  for (auto _ : state) {
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    for (int i = 0; i < kr::ui::kIconKindCount; ++i) {
      const float x = static_cast<float>(i % 14) * 30;
      const float y = static_cast<float>(i / 14) * 30;
      kr::ui::paint_icon(&list, {x, y}, {x + 18, y + 18}, static_cast<kr::ui::IconKind>(i),
                         IM_COL32(230, 231, 240, 255));
    }
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  }
  gui.end();
  state.SetItemsProcessed(state.iterations() * kr::ui::kIconKindCount);
}
BENCHMARK(BM_PaintAllIcons);

class NullTextures : public kr::ui::TextureStore {
 public:
  ImTextureID upload(const std::uint8_t*, int, int) override {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(7));
  }
  bool update(ImTextureID, const std::uint8_t*, int, int) override { return true; }
  void release(ImTextureID) override {}
};

// A rendered label drawn again from the cache.
void BM_ShapedLabelCacheHit(benchmark::State& state) {
  BenchGui gui;
  NullTextures textures;
  kr::ui::set_texture_store(&textures);
  const char* arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85";
  for (auto _ : state) {
    gui.begin();
    for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(kr::ui::shaped_text_texture(arabic, IM_COL32_WHITE));
    gui.end();
  }
  state.SetItemsProcessed(state.iterations() * 20);
  kr::ui::clear_shaped_text_cache();
  kr::ui::set_texture_store(nullptr);
}
BENCHMARK(BM_ShapedLabelCacheHit);

}  // namespace

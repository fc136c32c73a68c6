// The editor canvas on the one-hour package, in the headless toolkit, the
// texture store counting (no window): a frame that shows the picture without
// rendering it again against an empty toolkit frame; and a frame that
// renders, reads back and refills the picture at 720 and 1080 rows against
// `render_session_frame` and the read-back alone, in the same run. Medians of
// five repetitions; the goals: at most 1 ms more for the still frame, at most
// 1.15 times the render and read-back for the rendering one. And a frame of a
// title moved on the picture against the same frame without the move, the
// picture not rendered again in either (the move's own work: the write, the
// session refresh, the items' areas): at most 4 ms more. And the comparison
// of a played frame with the picture on screen, for a 960 x 540 frame that
// is the same, differs in a caption's band, or differs everywhere.

#include <benchmark/benchmark.h>

#include "render/compositor.hpp"
#include "session/frame_scene.hpp"
#include "app/editor/canvas_rules.hpp"
#include "app/editor/crop_view_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "app/timeline/insert_commands.hpp"
#include "app/layers/canvas_item_rules.hpp"
#include "bench_hour_package.hpp"
#include "studio/editor/editor_canvas.hpp"
#include "studio/editor/preview_picture.hpp"
#include "ui/testing/counting_textures.hpp"
#include "ui/testing/headless_imgui.hpp"

namespace {

using namespace kr;

constexpr app::PointRect kRegion{0, 0, 1200, 700};

app::EditorState& hour_editor() {
  static app::EditorStatePtr editor = bench::open_hour_package_editor("kr-canvas-bench");
  return *editor;
}

// Arg 0: an empty toolkit frame; 1: the canvas without a new render.
void BM_CanvasStillFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  ui::testing::CountingTextures textures;
  ui::set_texture_store(&textures);
  app::EditorState& editor = hour_editor();
  editor.playhead_ms = 1'800'000;
  const bool canvas = state.range(0) != 0;
  const auto frame = [&] {
    imgui.frame([&] {
      if (canvas) studio::editor_canvas(editor, kRegion);
    });
  };
  for (int i = 0; i < 10; ++i) frame();
  const std::uint64_t renders = editor.canvas.renders;
  for (auto _ : state) frame();
  if (canvas && editor.canvas.renders != renders) state.SkipWithError("the still canvas rendered again");
  state.SetLabel(canvas ? "canvas" : "empty frame");
  editor.canvas.texture.reset();
  ui::set_texture_store(nullptr);
}
BENCHMARK(BM_CanvasStillFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Arg 0: rows (720 or 1080); Arg 1: 0 for render and read-back alone, 1 for
// the canvas frame that renders.
void BM_CanvasRenderFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  ui::testing::CountingTextures textures;
  ui::set_texture_store(&textures);
  app::EditorState& editor = hour_editor();
  app::choose_preview_quality(editor, state.range(0) == 720);
  const bool canvas = state.range(1) != 0;
  const auto [width, height] = app::canvas_render_size(editor);
  // The same decode width as the canvas sets.
  editor.session.preview_width = width;
  double t = 1'800'000;
  for (auto _ : state) {
    t += 1000.0 / 60;
    editor.playhead_ms = t;
    if (canvas) {
      imgui.frame([&] { studio::editor_canvas(editor, kRegion); });
    } else {
      auto drawn = session::render_session_frame(editor.session, *editor.compositor, t, width, height);
      auto pixels = render::read_back_frame(*editor.compositor);
      if (!drawn || !pixels) state.SkipWithError("the frame did not render");
      benchmark::DoNotOptimize(pixels);
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string(canvas ? "canvas " : "render+read-back ") + std::to_string(height) + " rows");
  editor.canvas.texture.reset();
  ui::set_texture_store(nullptr);
}
BENCHMARK(BM_CanvasRenderFrame)
    ->Args({720, 0})
    ->Args({720, 1})
    ->Args({1080, 0})
    ->Args({1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Arg 0: the canvas with a selected title, still; 1: the same frame with
// the title moved by the pointer.
void BM_CanvasItemDragFrame(benchmark::State& state) {
  ui::testing::HeadlessImGui imgui({1600, 900});
  ui::testing::CountingTextures textures;
  ui::set_texture_store(&textures);
  app::EditorState& editor = hour_editor();
  app::choose_preview_quality(editor, false);
  editor.playhead_ms = 1'800'000;
  static const std::string title = [&] {
    app::run_insert_command(editor, app::InsertEntry::TitleOverVideo);
    return editor.selected_layer_item.value_or("");
  }();
  const auto frame = [&] { imgui.frame([&] { studio::editor_canvas(editor, kRegion); }); };
  for (int i = 0; i < 3; ++i) frame();
  const bool drag = state.range(0) != 0;
  if (drag) {
    const auto found = editor.session.tracks.item_rects.find(title);
    if (found == editor.session.tracks.item_rects.end()) {
      state.SkipWithError("the title was not drawn");
      return;
    }
    const auto& r = found->second;
    app::begin_canvas_item_drag(editor, {title, {r.x, r.y, r.w, r.h}, true}, {600, 300});
  }
  float x = 600;
  for (auto _ : state) {
    // The picture stays as it is: only the move's own work is measured.
    editor.rendered_preview_time = editor.playhead_ms;
    if (drag) {
      x = x > 700 ? 600 : x + 1;
      imgui.io().MousePos = {x, 300};
      imgui.io().MouseDown[0] = true;
    }
    frame();
  }
  imgui.io().MouseDown[0] = false;
  frame();
  state.SetLabel(drag ? "title moved" : "title still");
  editor.canvas.texture.reset();
  ui::set_texture_store(nullptr);
}
BENCHMARK(BM_CanvasItemDragFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ChangedTexels(benchmark::State& state) {
  constexpr std::uint32_t kWidth = 960, kHeight = 540;
  std::vector<std::uint8_t> before(std::size_t{kWidth} * kHeight * 4);
  for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(i * 31 / 7);
  std::vector<std::uint8_t> now = before;
  const std::size_t row = std::size_t{kWidth} * 4;
  if (state.range(0) == 1)  // a caption's band: 60 rows, the middle half
    for (std::size_t y = 440; y < 500; ++y)
      for (std::size_t x = row / 4; x < row * 3 / 4; ++x) now[y * row + x] ^= 1;
  if (state.range(0) == 2)
    for (std::uint8_t& byte : now) byte ^= 1;
  for (auto _ : state) benchmark::DoNotOptimize(studio::changed_texels(before, now, kWidth, kHeight));
  state.SetLabel(state.range(0) == 0 ? "the same" : state.range(0) == 1 ? "a caption's band" : "everywhere");
}
BENCHMARK(BM_ChangedTexels)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

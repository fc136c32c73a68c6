// The title tools on the one-hour project (200 titles and 10 overlays on
// three lanes, 300 slices): add_title and update_clip through the call guard,
// as the router runs them, each run on the fixture's own lanes (put back
// untimed).

#include <benchmark/benchmark.h>

#include "agent/layers/layer_tools.hpp"
#include "agent/tools/call_guard.hpp"
#include "core/json/json_reader.hpp"
#include "fixtures/agent/one_hour_project.hpp"

namespace {

using kr::agent::ToolContext;

void BM_LayerTool(benchmark::State& state, const char* name, const char* call) {
  ToolContext context = kr::test::one_hour_context();
  const kr::project::JsonMap extra = context.project.scenes.front().extra;
  const kr::core::Json arguments = kr::core::parse_json(call).value();
  for (auto _ : state) {
    auto answer = kr::agent::run_guarded(context, name, [&](ToolContext& c) {
      return *kr::agent::apply_layer_tool(c, name, arguments);
    });
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
    state.PauseTiming();
    context.project.scenes.front().extra = extra;
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_LayerTool, add_title, "add_title",
                  R"({"content": "A *new* step", "start_ms": 1800000, "duration_ms": 4000,
                      "font": "heavy", "color": "#FFAA00"})")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_LayerTool, update_clip, "update_clip",
                  R"({"id": "t100", "start_ms": 1500000, "duration_ms": 60000,
                      "subtitle": "Longer now"})")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// For scale: the guard alone, around a call that changes nothing.
void BM_GuardAlone(benchmark::State& state) {
  ToolContext context = kr::test::one_hour_context();
  for (auto _ : state) {
    auto answer = kr::agent::run_guarded(context, "update_clip", [](ToolContext&) {
      return kr::agent::ToolAnswer(kr::agent::tool_edit(kr::core::Json::object(), "nothing"));
    });
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_GuardAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

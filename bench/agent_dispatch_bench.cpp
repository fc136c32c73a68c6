// What every agent tool call pays beside the tool itself, on a large project:
// the call guard's copies, reading settings with get_config, undoing answers,
// and the overlap check of a new range against a full lane.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "agent/bridge/project_value.hpp"
#include "agent/tools/call_guard.hpp"
#include "agent/tools/dispatch.hpp"
#include "agent/tools/ranges.hpp"
#include "bench_projects.hpp"
#include "core/json/json_reader.hpp"

namespace {

using kr::agent::ToolContext;

ToolContext large_context() {
  ToolContext context;
  context.project = kr::bench::large_project(2000);
  return context;
}

kr::core::Json input(const char* text) { return kr::core::parse_json(text).value(); }

// A guarded call that fails at once: the guard's copies and putting them
// back, for an editing tool and for a reading one.
void BM_GuardedFailedCall(benchmark::State& state, const char* name) {
  ToolContext context = large_context();
  const kr::core::Json seek = input("{}");
  for (auto _ : state) {
    auto answer = kr::agent::run_guarded(
        context, name, [&](ToolContext& c) { return kr::agent::dispatch_tool(c, "seek", seek); });
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK_CAPTURE(BM_GuardedFailedCall, edit, "add_zoom")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_GuardedFailedCall, reading, "seek")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GetConfig(benchmark::State& state, const char* path) {
  ToolContext context = large_context();
  const kr::core::Json call = input(path);
  for (auto _ : state) {
    auto answer = kr::agent::dispatch_tool(context, "get_config", call);
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK_CAPTURE(BM_GetConfig, config_cursor, R"({"path": "/config/cursor"})")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_GetConfig, one_slice, R"({"path": "/scenes/0/slices/1000"})")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Undoing one of 30 answers: one project copy; the list itself copies none.
void BM_UndoAnswers(benchmark::State& state) {
  const auto snapshot = std::make_shared<const kr::project::Project>(kr::bench::large_project(2000));
  const std::vector<std::shared_ptr<const kr::project::Project>> snapshots(30, snapshot);
  const kr::core::Json call = input("{}");
  ToolContext context;
  for (auto _ : state) {
    context.answer_snapshots = snapshots;
    auto answer = kr::agent::dispatch_tool(context, "undo_answers", call);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_UndoAnswers)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A new zoom against 2,000 zooms: the refusal names the one in the way with
// its place on the timeline.
void BM_RangeOverlap(benchmark::State& state) {
  const kr::project::Project project = kr::bench::large_project(2000);
  std::vector<kr::agent::ItemRange> zooms;
  for (const auto& zoom : project.scenes.front().zooms) {
    zooms.push_back({zoom.id, zoom.sourceStartMs, zoom.sourceEndMs});
  }
  const double last = zooms.back().start_ms;
  for (auto _ : state) {
    auto check = kr::agent::check_new_range_overlap(project.scenes, zooms, "zoom", last, last + 600);
    benchmark::DoNotOptimize(check);
  }
}
BENCHMARK(BM_RangeOverlap)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

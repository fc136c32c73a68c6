// The project tools on the one-hour project: the overview of get_project, the
// options of get_options, the transcript (9,000 words) and the activity (400
// typing sections, 3,000 clicks, 100 idle stretches), a cut of three ranges and a speed change, with the
// project's own serialisation beside them for scale.

#include <vector>

#include <benchmark/benchmark.h>

#include "agent/tools/dispatch.hpp"
#include "core/json/json_reader.hpp"
#include "fixtures/agent/one_hour_project.hpp"
#include "project/document/project.hpp"

namespace {

using kr::agent::ToolContext;

kr::core::Json input(const char* text) { return kr::core::parse_json(text).value(); }

void BM_ReadingTool(benchmark::State& state, const char* name) {
  ToolContext context = kr::test::one_hour_context();
  const kr::core::Json none = input("{}");
  for (auto _ : state) {
    auto answer = kr::agent::dispatch_tool(context, name, none);
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK_CAPTURE(BM_ReadingTool, get_project, "get_project")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
// get_project right after an edit: the scene's typed lists are read anew.
void BM_OverviewAfterEdit(benchmark::State& state) {
  ToolContext context = kr::test::one_hour_context();
  const kr::core::Json none = input("{}");
  for (auto _ : state) {
    context.scene_lists.reset();
    auto answer = kr::agent::dispatch_tool(context, "get_project", none);
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_OverviewAfterEdit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReadingTool, get_options, "get_options")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReadingTool, get_transcript, "get_transcript")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ReadingTool, get_activity, "get_activity")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// An edit, each run on the fixture's own slices (put back untimed).
void BM_EditingTool(benchmark::State& state, const char* name, const char* call) {
  ToolContext context = kr::test::one_hour_context();
  const std::vector<kr::project::Slice> slices = context.project.scenes.front().slices;
  const kr::core::Json arguments = input(call);
  for (auto _ : state) {
    auto answer = kr::agent::dispatch_tool(context, name, arguments);
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
    state.PauseTiming();
    context.project.scenes.front().slices = slices;
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_EditingTool, cut_three_ranges, "cut",
                  R"({"ranges": [{"start_ms": 60000, "end_ms": 65000},
                                 {"start_ms": 1200000, "end_ms": 1260000},
                                 {"start_ms": 3000000, "end_ms": 3000500}]})")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_EditingTool, set_speed, "set_speed",
                  R"({"start_ms": 600000, "end_ms": 1800000, "speed": 2})")
    ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SerializeProject(benchmark::State& state) {
  const kr::project::Project project = kr::test::one_hour_project();
  for (auto _ : state) {
    auto document = kr::project::serialize_project(project);
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_SerializeProject)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// The agent's view of a large project: building it and reading it back, as
// every `get_config` and `patch_project` call does, a whole patch of one
// setting, against writing the same document as a package file.

#include <string_view>

#include <benchmark/benchmark.h>

#include "agent/bridge/project_value.hpp"
#include "agent/tools/patch.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/envelope.hpp"
#include "project/document/project.hpp"
#include "bench_projects.hpp"

namespace {

constexpr std::string_view kDates[] = {"createdAt", "updatedAt", "lastSavedAt"};

void BM_ViewRoundTrip(benchmark::State& state) {
  const kr::project::Project project = kr::bench::large_project(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto back = kr::agent::project_from_value(kr::agent::project_to_value(project));
    if (!back) state.SkipWithError(back.error().c_str());
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_ViewRoundTrip)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// patch_project of one setting: the view, one operation, the read-back and
// its checks; next to BM_ViewRoundTrip, which is its floor.
void BM_PatchOneSetting(benchmark::State& state) {
  kr::project::Project project = kr::bench::large_project(static_cast<int>(state.range(0)));
  const kr::core::Json ops =
      kr::core::parse_json(R"([{"op":"replace","path":"/config/cursor/size","value":2}])").value();
  for (auto _ : state) {
    auto answer = kr::agent::patch_project_json(project, *ops.get_ptr<const kr::core::Json::array_t*>());
    if (!answer) state.SkipWithError(answer.error().c_str());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_PatchOneSetting)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ProjectToValue(benchmark::State& state) {
  const kr::project::Project project = kr::bench::large_project(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kr::agent::project_to_value(project));
}
BENCHMARK(BM_ProjectToValue)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The package writer's encoding of the same document (integerized, dates
// annotated, laid out as text); the copy it consumes is made outside the
// timing.
void BM_EncodeDocumentFile(benchmark::State& state) {
  const kr::core::Json document =
      kr::project::serialize_project(kr::bench::large_project(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    kr::core::Json copy = document;
    state.ResumeTiming();
    auto text = kr::core::encode_document_file(std::move(copy), kDates);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_EncodeDocumentFile)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

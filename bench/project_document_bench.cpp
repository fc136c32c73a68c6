// Reading and writing a large project document, as opening and saving a
// long, heavily edited project does.

#include <string>

#include <benchmark/benchmark.h>

#include "core/json/envelope.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "project/package/project_document.hpp"
#include "bench_projects.hpp"

namespace {

using kr::project::Json;

std::string project_text(int items) {
  return kr::core::write_json_pretty(kr::project::serialize_project(kr::bench::large_project(items)));
}

void BM_ParseAndReadProject(benchmark::State& state) {
  const std::string text = project_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto project = kr::project::deserialize_project(*kr::core::parse_json(text));
    benchmark::DoNotOptimize(project);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndReadProject)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ReadProjectValue(benchmark::State& state) {
  const Json value = *kr::core::parse_json(project_text(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto project = kr::project::deserialize_project(value);  // a copy, then moved out of
    benchmark::DoNotOptimize(project);
  }
}
BENCHMARK(BM_ReadProjectValue)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_WriteProjectFile(benchmark::State& state) {
  const std::string text = project_text(static_cast<int>(state.range(0)));
  const auto project = *kr::project::deserialize_project(*kr::core::parse_json(text));
  const std::string_view dates[] = {"createdAt", "updatedAt", "lastSavedAt"};
  for (auto _ : state) {
    auto file = kr::core::encode_document_file(kr::project::serialize_project(project), dates);
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteProjectFile)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Reading a flat (version-3) configuration and project and migrating them,
// as opening an older project does once.

#include <benchmark/benchmark.h>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "project/flat/flat_config.hpp"
#include "project/flat/migrate_config.hpp"
#include "project/package/project_document.hpp"

namespace {

using kr::project::Json;

// The flat fixture project: all seventy settings and a few unknown keys, two
// scenes with every kind of flat entry.
Json flat_document() {
  auto text = kr::core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/flat/project.json");
  return kr::core::read_envelope(*text)->json;
}

Json flat_config_value() { return flat_document()["config"]; }

void BM_ReadFlatConfig(benchmark::State& state) {
  const Json value = flat_config_value();
  for (auto _ : state) {
    auto config = kr::project::deserialize_flat_config(value);  // copies, then moves out
    benchmark::DoNotOptimize(config);
  }
}
BENCHMARK(BM_ReadFlatConfig);

void BM_ReadAndMigrateFlatConfig(benchmark::State& state) {
  const Json value = flat_config_value();
  for (auto _ : state) {
    auto config = kr::project::migrate_flat_config(*kr::project::deserialize_flat_config(value));
    benchmark::DoNotOptimize(config);
  }
}
BENCHMARK(BM_ReadAndMigrateFlatConfig);

// The whole flat road of the project reader: reading, migration of the
// configuration and the scenes' entries, normalisation.
void BM_ReadFlatProject(benchmark::State& state) {
  const Json document = flat_document();
  for (auto _ : state) {
    auto project = kr::project::deserialize_project(document);
    benchmark::DoNotOptimize(project);
  }
}
BENCHMARK(BM_ReadFlatProject);

}  // namespace

// Reading a flat (version-3) configuration and migrating it, as opening an
// older project does once.

#include <benchmark/benchmark.h>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "project/flat/flat_config.hpp"
#include "project/flat/migrate_config.hpp"

namespace {

using kr::project::Json;

// The `config` object of the flat fixture project: all seventy settings and
// a few unknown keys.
Json flat_config_value() {
  auto text = kr::core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/flat/project.json");
  auto envelope = kr::core::read_envelope(*text);
  return envelope->json["config"];
}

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

}  // namespace

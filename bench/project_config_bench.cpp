// Reading and writing the structured editing configuration, as every project
// open and save does.

#include <benchmark/benchmark.h>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "project/config/config.hpp"

namespace {

using kr::project::Json;

std::string config_text() {
  Json value = kr::project::serialize_config(kr::project::default_config());
  value["camera"]["krColorGrade"] = *kr::core::parse_json(R"({"lift": [0, 0, 0, 0], "gamma": [0, 0, 0, 0],
      "gain": [0, 0, 0, 1], "offset": [0, 0, 0, 25], "temperature": 0, "tint": 0,
      "contrast": 1, "pivot": 0.435, "colorBoost": 0, "shadows": 0, "highlights": 0,
      "saturation": 50, "hue": 50})");
  value["krFuture"] = *kr::core::parse_json(R"({"a": [1, 2, 3], "b": {"c": "d"}})");
  return kr::core::write_json_pretty(value);
}

void BM_ReadConfigValue(benchmark::State& state) {
  const Json value = *kr::core::parse_json(config_text());
  for (auto _ : state) {
    auto config = kr::project::deserialize_config(value);  // copies the value, then moves out
    benchmark::DoNotOptimize(config);
  }
}
BENCHMARK(BM_ReadConfigValue);

void BM_ParseAndReadConfig(benchmark::State& state) {
  const std::string text = config_text();
  for (auto _ : state) {
    auto config = kr::project::deserialize_config(*kr::core::parse_json(text));
    benchmark::DoNotOptimize(config);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndReadConfig);

void BM_WriteConfig(benchmark::State& state) {
  const auto config = *kr::project::deserialize_config(*kr::core::parse_json(config_text()));
  for (auto _ : state) {
    Json value = kr::project::serialize_config(config);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_WriteConfig);

}  // namespace

// Read and write throughput of the JSON layer on a 50 MB array of event-like
// objects, with nlohmann's own parser and writer beside it as the reference;
// and one wide object of 100,000 keys, whose repeated-key check must stay
// linear (nlohmann's std::map-based json is the reference there: its
// ordered_json looks keys up one by one).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"

namespace {

const std::string& event_text() {
  static const std::string text = [] {
    std::string s = "[";
    char buf[256];
    for (int i = 0; s.size() < 50u * 1024 * 1024; ++i) {
      const int n = std::snprintf(
          buf, sizeof buf,
          "%s{\"type\":\"%s\",\"x\":%d.%d,\"y\":%d,\"timeMs\":%d.%03d,\"processTimeMs\":%d,"
          "\"button\":\"left\",\"activeModifiers\":[%s],\"keyCode\":%d}",
          i ? "," : "", i % 7 ? "mouseMoved" : "mouseDown", i % 1920, i % 10, i % 1080, i * 16, i % 1000, i * 16 + 3,
          i % 13 ? "" : "\"shift\"", i % 128);
      s.append(buf, static_cast<std::size_t>(n));
    }
    s += "]";
    return s;
  }();
  return text;
}

void BM_ReadOurs(benchmark::State& state) {
  const std::string& text = event_text();
  for (auto _ : state) {
    auto v = kr::core::parse_json(text);
    if (!v) state.SkipWithError(v.error().display().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadNlohmann(benchmark::State& state) {
  const std::string& text = event_text();
  for (auto _ : state) {
    auto v = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_SkipOurs(benchmark::State& state) {
  const std::string& text = event_text();
  for (auto _ : state) {
    kr::core::JsonReader reader(text);
    auto r = reader.skip_value();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WriteOurs(benchmark::State& state) {
  const auto value = kr::core::parse_json(event_text()).value();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = kr::core::write_json_pretty(value);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_WriteNlohmann(benchmark::State& state) {
  const auto value = kr::core::parse_json(event_text()).value();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = value.dump(2);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// {"key-0": 0, "key-1": 1, ...}, 100,000 distinct keys (about 1.7 MB).
const std::string& wide_object_text() {
  static const std::string text = [] {
    std::string s = "{";
    for (int k = 0; k < 100000; ++k) {
      if (k) s += ',';
      s += "\"key-" + std::to_string(k) + "\":" + std::to_string(k);
    }
    s += "}";
    return s;
  }();
  return text;
}

void BM_WideObjectOurs(benchmark::State& state) {
  const std::string& text = wide_object_text();
  for (auto _ : state) {
    auto v = kr::core::parse_json(text);
    if (!v) state.SkipWithError(v.error().display().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WideObjectNlohmann(benchmark::State& state) {
  const std::string& text = wide_object_text();
  for (auto _ : state) {
    auto v = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkipOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideObjectOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideObjectNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

// Reading a one-hour pointer-moves file (about 500k events, 70 MB) with the
// program's event reader (cut into chunks read on several threads), beside
// the same file read through one window on one thread, and nlohmann's parser
// as a reference. Reports events a second (items_per_second), throughput and
// the peak heap in use during one read (the file's text included), as bytes
// and as a multiple of the file size.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "project/recording/event_window.hpp"
#include "project/recording/input_events.hpp"

// Heap accounting for the whole program: bytes in use and their peak.
namespace {
std::atomic<long long> heap_in_use{0};
std::atomic<long long> heap_peak{0};

void* counted_alloc(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const long long now = heap_in_use += static_cast<long long>(malloc_usable_size(p));
  long long peak = heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void counted_free(void* p) {
  if (!p) return;
  heap_in_use -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

// One hour of pointer moves as the recorder writes them: "[", one compact
// event per line, "]". About 139 events a second, some of them drags.
constexpr int kEvents = 500'000;

const std::filesystem::path& moves_file() {
  static const std::filesystem::path path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "kr-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    const std::filesystem::path file = std::filesystem::path(folder) / "mousemoves-0.json";
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> jitter(0, 1);
    std::string text = "[";
    double process_ms = 84213.118734;
    const double unix_offset = 1700000000000.0 - process_ms + 0.4375;
    double x = 960, y = 540;
    for (int i = 0; i < kEvents; ++i) {
      process_ms += 7.2 + jitter(random) * 0.001;
      x = std::clamp(x + (jitter(random) - 0.5) * 24, 0.0, 2559.0);
      y = std::clamp(y + (jitter(random) - 0.5) * 16, 0.0, 1439.0);
      const bool drag = i % 50 >= 45;
      text += i == 0 ? "\n" : ",\n";
      text += R"({"activeModifiers":[],)";
      if (drag) text += R"("button":"left",)";
      text += R"("cursorId":"arrow","processTimeMs":)";
      kr::core::append_json_float(text, process_ms);
      text += drag ? R"(,"type":"mouseDragged","unixTimeMs":)" : R"(,"type":"mouseMoved","unixTimeMs":)";
      kr::core::append_json_float(text, unix_offset + process_ms);
      text += R"(,"x":)";
      kr::core::append_json_float(text, std::round(x));
      text += R"(,"y":)";
      kr::core::append_json_float(text, std::round(y));
      text += "}";
    }
    text += "\n]";
    std::ofstream(file, std::ios::binary) << text;
    std::atexit([] { std::filesystem::remove_all(moves_file().parent_path()); });
    return file;
  }();
  return path;
}

template <class Read>
void run(benchmark::State& state, Read read) {
  const auto size = static_cast<long long>(std::filesystem::file_size(moves_file()));
  long long worst_peak = 0;
  for (auto _ : state) {
    const long long base = heap_in_use.load();
    heap_peak = base;
    auto value = read(moves_file());
    benchmark::DoNotOptimize(value);
    worst_peak = std::max(worst_peak, heap_peak.load() - base);
    state.PauseTiming();  // dropping the result is not part of reading
    { auto dropped = std::move(value); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.SetItemsProcessed(state.iterations() * kEvents);  // events a second
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(worst_peak) / 1e6;
  state.counters["peak_x_file"] = static_cast<double>(worst_peak) / static_cast<double>(size);
}

void BM_read_input_event_file(benchmark::State& state) {
  run(state, [](const std::filesystem::path& path) {
    auto events = kr::project::read_input_event_file(path);
    if (!events || events->size() != kEvents) std::abort();
    return events;
  });
}

void BM_read_events_windowed(benchmark::State& state) {
  run(state, [](const std::filesystem::path& path) {
    auto events = kr::project::recording_detail::read_events_windowed(path, kr::project::recording_detail::kEventWindow);
    if (!events || events->size() != kEvents) std::abort();
    return events;
  });
}

template <class Json>
void BM_nlohmann_parse(benchmark::State& state) {
  run(state, [](const std::filesystem::path& path) {
    auto text = kr::core::read_file(path);
    if (!text) std::abort();
    return Json::parse(*text);
  });
}

}  // namespace

BENCHMARK(BM_read_input_event_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_read_events_windowed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_nlohmann_parse<nlohmann::json>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_nlohmann_parse<nlohmann::ordered_json>)->Unit(benchmark::kMillisecond)->UseRealTime();

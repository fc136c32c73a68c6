// The per-frame and per-take work of the voice features: listing the own
// voices (the my-voice and narration panels do it every frame they show),
// and planning the pieces of a long voice-over take for enhancement.

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/files.hpp"
#include "library/voices/enhance.hpp"
#include "library/voices/my_voice.hpp"

namespace {

namespace fs = std::filesystem;

// Twenty own voices in a private data folder, as a user with many voices has.
struct VoiceFolder {
  fs::path root;
  VoiceFolder() {
    std::string name = (fs::temp_directory_path() / "kr-voices-bench-XXXXXX").string();
    root = ::mkdtemp(name.data());
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    for (int i = 0; i < 20; ++i) {
      const fs::path folder = root / "data" / "kestrova" / "my-voice-local" / ("2025010112000" + std::to_string(100 + i));
      fs::create_directories(folder);
      (void)kr::core::atomic_write(folder / "reference.wav", std::string(44 + 48000, '\0'));
      (void)kr::core::atomic_write(folder / "voice.json",
                                   R"({"name":"Voice )" + std::to_string(i) +
                                       R"(","seconds":12.5,"createdAt":"2025-01-01T12:00:00.)" + std::to_string(100 + i) +
                                       R"(Z"})");
    }
  }
  ~VoiceFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

void BM_ListMyVoices(benchmark::State& state) {
  VoiceFolder folder;
  for (auto _ : state) {
    auto voices = kr::library::list_my_voices();
    benchmark::DoNotOptimize(voices);
  }
}
BENCHMARK(BM_ListMyVoices)->Unit(benchmark::kMicrosecond);

// A ten-minute take of noise: 14 or so pieces, 478 windows searched for each.
void BM_PlanEnhancePieces(benchmark::State& state) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> take(10 * 60 * kr::library::kEnhanceSampleRate);
  for (auto& s : take) s = value(random);
  std::size_t pieces = 0;
  for (auto _ : state) {
    auto plan = kr::library::plan_enhance_chunks(take);
    pieces = plan.size();
    benchmark::DoNotOptimize(plan);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * take.size()));
}
BENCHMARK(BM_PlanEnhancePieces)->Unit(benchmark::kMillisecond);

}  // namespace

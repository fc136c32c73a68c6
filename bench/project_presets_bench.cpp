// Listing the presets folder, as the presets menu does every frame: every
// bundle's meta.json read, parsed and sorted.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "core/files.hpp"
#include "core/json/envelope.hpp"
#include "project/package/project_document.hpp"
#include "project/preset/preset_list.hpp"

namespace {

namespace fs = std::filesystem;

// The golden project's configuration, with a colour grade and extras: a
// full configuration as a real preset holds it.
kr::project::Config full_config() {
  auto file = kr::core::read_file(KR_SOURCE_DIR "/tests/fixtures/project/project-golden.json");
  auto envelope = kr::core::read_envelope(*file);
  auto project = kr::project::deserialize_project(std::move(envelope->json));
  kr::project::Config config = project->config;
  config.camera.krColorGrade = kr::project::ColorGrade{};
  config.extra.emplace_back("krFuture", kr::project::Json::object({{"a", 1}, {"b", "c"}}));
  return config;
}

class PresetsFolder {
 public:
  explicit PresetsFolder(int count)
      : folder_(fs::temp_directory_path() / ("kr-presets-bench-" + std::to_string(::getpid()))) {
    const kr::project::Config config = full_config();
    for (int i = 0; i < count; ++i) {
      kr::project::PresetMeta meta{"4.0.0", {"4.0.4-4926"}, config, "Look " + std::to_string(count - i), {}};
      const fs::path bundle = folder_ / ("Look " + std::to_string(i) + ".kestrovapreset");
      fs::create_directories(bundle / "assets");
      (void)kr::core::atomic_write(bundle / "meta.json", *kr::project::preset_meta_file_text(meta));
    }
  }
  ~PresetsFolder() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  const fs::path& path() const { return folder_; }

 private:
  fs::path folder_;
};

void BM_ListPresets(benchmark::State& state) {
  const PresetsFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto presets = kr::project::list_presets(folder.path());
    if (presets.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("bundles missing");
    benchmark::DoNotOptimize(presets);
  }
}
BENCHMARK(BM_ListPresets)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

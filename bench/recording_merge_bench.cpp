// Joining and shortening rewrite a recording's input event files whole. A
// recording of an hour with a busy mouse holds about 200,000 moves per hour
// at the hooks' usual rate of 60 a second, so the merge of two such files and
// the cut of one run on the join's thread while the user waits. Measured:
// reading one event file of 200,000 moves into values, merging two such
// recordings (moves, clicks and keys, each event moved onto the base clock
// and picture, the cursor indexes deduplicated), and cutting one in half.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "core/json/json_reader.hpp"
#include "recording/input_merge.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::recording;
using kr::core::Json;

constexpr int kMoves = 200000;

struct BenchFolder {
  fs::path path = fs::temp_directory_path() / ("kr_recording_merge_bench_" + std::to_string(::getpid()));
  BenchFolder() { fs::create_directories(path); }
  ~BenchFolder() { fs::remove_all(path); }
};

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A recording folder's metadata and event files as the recorder writes them:
// moves every 16.667 ms from `start`, a click and a key every second.
void write_recording(const fs::path& folder, double start) {
  std::string moves = "[";
  for (int i = 0; i < kMoves; ++i) {
    const double t = start + i * 16.667;
    moves += (i ? ",\n" : "\n");
    moves += R"({"activeModifiers":[],"cursorId":"arrow","processTimeMs":)" + std::to_string(t) +
             R"(,"type":"mouseMoved","unixTimeMs":)" + std::to_string(1.7e12 + t) + R"(,"x":)" +
             std::to_string(100 + i % 1700) + R"(.5,"y":)" + std::to_string(50 + i % 1000) + ".25}";
  }
  write(folder / "mousemoves-0.json", moves + "\n]");
  std::string clicks = "[", keys = "[";
  for (int i = 0; i < kMoves / 60; ++i) {
    const std::string t = std::to_string(start + i * 1000.0);
    clicks += (i ? ",\n" : "\n");
    clicks += R"({"activeModifiers":[],"button":"left","cursorId":"arrow","processTimeMs":)" + t +
              R"(,"type":"mouseDown","unixTimeMs":1700000000000.0,"x":640.0,"y":360.0})";
    keys += (i ? ",\n" : "\n");
    keys += R"({"activeModifiers":["shift"],"character":"a","isARepeat":false,"keyCode":4,"processTimeMs":)" + t +
            R"(,"type":"keyDown","unixTimeMs":1700000000000.0})";
  }
  write(folder / "mouseclicks-0.json", clicks + "\n]");
  write(folder / "keystrokes-0.json", keys + "\n]");
  write(folder / "cursors.json", R"([{"id":"arrow"},{"id":"iBeam"},{"id":"pointingHand"}])");
}

JoinSource source(const fs::path& folder, double start) {
  JoinSource s;
  s.folder = folder;
  s.metadata = *kr::core::parse_json(R"({"recorders":[
      {"id":"channel-0-cursor","type":"cursor","cursorImagesFolder":"cursors","cursorsInfoFile":"cursors.json"},
      {"id":"channel-0-input","type":"input","sessions":[{"processTimeStartMs":)" +
                                     std::to_string(start) + R"(,"mouseMovesFilename":"mousemoves-0.json",
        "mouseClicksFilename":"mouseclicks-0.json","keyStrokesFilename":"keystrokes-0.json"}]}]})");
  s.display_start_ms = start;
  s.display_probe.duration_ms = kMoves * 16.667;
  s.width = 1920;
  s.height = 1080;
  s.bounds_moves = {{0, 0, 0}, {60000, 10, 10}, {120000, 0, 0}};
  return s;
}

struct Recordings {
  BenchFolder folder;
  JoinSource base = source(folder.path / "base", 1000);
  JoinSource appended = source(folder.path / "appended", 5000);
  Recordings() {
    write_recording(base.folder, 1000);
    write_recording(appended.folder, 5000);
  }
};

void BM_ReadEventFile(benchmark::State& state) {
  Recordings recordings;
  for (auto _ : state) {
    auto values = read_json_array_file(recordings.base.folder / "mousemoves-0.json");
    if (!values) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(values->data());
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_ReadEventFile)->Unit(benchmark::kMillisecond);

void BM_MergeInputAndCursors(benchmark::State& state) {
  Recordings recordings;
  JoinedCanvasPlan plan;
  plan.appended_size = {1920, 1080};
  plan.crop_fraction = {1, 1};
  const fs::path work = recordings.folder.path / "work";
  fs::create_directories(work);
  for (auto _ : state) {
    Json metadata = recordings.base.metadata;
    std::vector<Json> added;
    if (!merge_input_and_cursors(recordings.base, recordings.appended, plan, work, metadata, added))
      state.SkipWithError("merge failed");
  }
  state.SetItemsProcessed(state.iterations() * 2 * (kMoves + 2 * kMoves / 60));
}
BENCHMARK(BM_MergeInputAndCursors)->Unit(benchmark::kMillisecond);

void BM_CutInputEvents(benchmark::State& state) {
  Recordings recordings;
  const fs::path trim = recordings.folder.path / "trim";
  fs::create_directories(trim);
  for (auto _ : state) {
    if (!cut_input_events(recordings.base.folder, trim, recordings.base.metadata, kMoves * 16.667 / 2))
      state.SkipWithError("cut failed");
  }
  state.SetItemsProcessed(state.iterations() * (kMoves + 2 * kMoves / 60));
}
BENCHMARK(BM_CutInputEvents)->Unit(benchmark::kMillisecond);

}  // namespace

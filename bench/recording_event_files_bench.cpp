// The input recorder's hot path: every mouse move, click and key the user
// makes becomes one compact object appended to a session's event file. The
// hooks report moves at the mouse's rate (up to 1,000 a second for a gaming
// mouse), so serialising and appending one must cost a small fraction of a
// millisecond. Measured: serialising a move and a key press, appending moves
// to a real file (buffered, written in 8 KiB blocks), and the metadata
// document written at every pause for a long recording of 50 sessions.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "recording/event_files.hpp"
#include "recording/metadata_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::recording;
using kr::project::OptionalText;
using kr::project::SharedText;
using kr::project::TextList;

struct BenchFolder {
  fs::path path = fs::temp_directory_path() / ("kr_recording_events_bench_" + std::to_string(::getpid()));
  BenchFolder() { fs::create_directories(path); }
  ~BenchFolder() { fs::remove_all(path); }
};

InputEvent move_event() {
  InputEvent e;
  e.type = SharedText("mouseMoved");
  e.processTimeMs = 123456.789;
  e.unixTimeMs = 1700000123456.789;
  e.x = 1024.6666666666667;
  e.y = 533.3333333333334;
  e.cursorId = OptionalText("arrow");
  return e;
}

InputEvent key_event() {
  InputEvent e;
  e.type = SharedText("keyDown");
  e.processTimeMs = 123456.789;
  e.unixTimeMs = 1700000123456.789;
  e.activeModifiers = TextList{"shift", "command"};
  e.character = OptionalText("A");
  e.isARepeat = false;
  return e;
}

void serialise(benchmark::State& state, const InputEvent& e) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    append_input_event_json(out, e);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_SerialiseMove(benchmark::State& state) { serialise(state, move_event()); }
void BM_SerialiseKey(benchmark::State& state) { serialise(state, key_event()); }
BENCHMARK(BM_SerialiseMove);
BENCHMARK(BM_SerialiseKey);

void BM_AppendMoves(benchmark::State& state) {
  BenchFolder folder;
  auto file = open_event_file(folder.path / "mousemoves-0.json");
  if (!file) {
    state.SkipWithError("cannot open the event file");
    return;
  }
  InputEvent e = move_event();
  for (auto _ : state) {
    e.processTimeMs += 1;
    if (!append_input_event(*file, e)) state.SkipWithError("append failed");
  }
  state.SetItemsProcessed(state.iterations());
  (void)close_event_file(std::move(*file));
}
BENCHMARK(BM_AppendMoves);

void BM_WriteMetadata50Sessions(benchmark::State& state) {
  BenchFolder folder;
  RecordingDescription d;
  d.version = "kestrova-0.1.65";
  d.bounds = Rect{0, 0, 1920, 1080};
  d.audio_channels = {{"Built-in Microphone", "microphone", 2}, {std::nullopt, "systemAudio", 3}};
  d.camera = CameraChannelDescription{"Integrated Camera", 4};
  d.capture_key_strokes = true;
  for (std::uint64_t n = 0; n < 50; ++n)
    d.sessions.push_back({n, 1000.0 + n * 10000, 9000.5 + n * 10000, 1.7e12 + n * 10000, 1.7e12 + 8000.5 + n * 10000});
  for (auto _ : state) {
    auto written = write_recording_metadata(d, folder.path, kStatePartial);
    if (!written) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteMetadata50Sessions)->Unit(benchmark::kMillisecond);

}  // namespace

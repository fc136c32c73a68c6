// Opening a one-hour package to its first video frame: `open_package` and
// the first frame drawn and read back, beside what the same playlist costs
// the tools alone (ffprobe, then ffmpeg decoding one frame), in alternating
// rounds; and reading the hour's input events on their own. The package
// holds a one-hour recording (640 × 360, 30 fps, with its microphone) whose
// pointer moves were recorded at about 139 a second (half a million
// events), and the large bench project of 3600 slices.
//
// The open should take at most 1.2 times the tools' time. The figures are
// medians of five rounds; "load" is the machine's load average when the
// rounds ended.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "bench_gpu.hpp"
#include "bench_projects.hpp"
#include "bench_rounds.hpp"
#include "core/json/json_writer.hpp"
#include "fixtures/recording_folder.hpp"
#include "media/ffmpeg.hpp"
#include "media/probe.hpp"
#include "media/reader.hpp"
#include "project/document/package_meta.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "project/package/tree_copy.hpp"
#include "project/recording/input_events.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "session/edit_session.hpp"
#include "session/frame_scene.hpp"
#include "session/recorded_cursors.hpp"
#include "session/sources.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using bench::bench_gpu;

constexpr int kRounds = 5;
const kr::test::RecordingSpec kSpec{.session_ms = {3600000},
                                    .width = 640,
                                    .height = 360,
                                    .fps = 30,
                                    .preset = "ultrafast",
                                    .microphone = true,
                                    .input_events = true};

// An hour of pointer moves as the recorder writes them, from the recording's
// start on the recorder's clock: "[", one compact event per line, "]".
void write_dense_moves(const fs::path& file) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> jitter(0, 1);
  std::string text = "[";
  double process_ms = kSpec.process_start_ms;
  const double unix_offset = 1700000000000.0 + 0.4375;
  double x = 320, y = 180;
  for (int i = 0; process_ms < kSpec.process_start_ms + kSpec.session_ms[0] - 10; ++i) {
    process_ms += 7.2 + jitter(random) * 0.001;
    x = std::clamp(x + (jitter(random) - 0.5) * 24, 0.0, 639.0);
    y = std::clamp(y + (jitter(random) - 0.5) * 16, 0.0, 359.0);
    const bool drag = i % 50 >= 45;
    text += i == 0 ? "\n" : ",\n";
    text += R"({"activeModifiers":[],)";
    if (drag) text += R"("button":"left",)";
    text += R"("cursorId":"arrow","processTimeMs":)";
    core::append_json_float(text, process_ms);
    text += drag ? R"(,"type":"mouseDragged","unixTimeMs":)" : R"(,"type":"mouseMoved","unixTimeMs":)";
    core::append_json_float(text, unix_offset + process_ms);
    text += R"(,"x":)";
    core::append_json_float(text, std::round(x));
    text += R"(,"y":)";
    core::append_json_float(text, std::round(y));
    text += "}";
  }
  text += "\n]";
  std::ofstream(file, std::ios::binary) << text;
}

fs::path work_folder() { return fs::temp_directory_path() / "kr_session_open_bench"; }

const fs::path& hour_package() {
  static const fs::path package = [] {
    auto shared = kr::test::shared_recording_folder(kSpec);
    if (!shared) {
      std::fprintf(stderr, "%s\n", shared.error().text().c_str());
      std::abort();
    }
    const fs::path folder = work_folder() / "hour.kestrova";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!project::copy_dir_recursive(*shared, folder / "recording", project::ImportProgress{})) std::abort();
    const fs::path moves = folder / "recording" / "mousemoves-0.json";
    fs::remove(moves, ignored);
    write_dense_moves(moves);
    project::PackageFiles files;
    files.project = kr::bench::large_project(3600);
    files.path = folder;
    files.meta = project::new_package_meta();
    if (!project::save_package(files)) std::abort();
    return folder;
  }();
  return package;
}

fs::path playlist() { return hour_package() / "recording" / kr::test::display_playlist_name(0); }

void report_load(benchmark::State& state) {
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}

void report_rounds(benchmark::State& state, const kr::bench::RoundTimes& times) {
  state.counters["ours_s"] = kr::bench::median(times.ours);
  state.counters["tools_s"] = kr::bench::median(times.direct);
  state.counters["ratio"] = kr::bench::median(times.ratios);
  report_load(state);
}

// The session of the last opening, kept until its input events are read
// (untimed), so that their reading does not run into the next timed call.
std::optional<session::EditSession> g_opened;

// The package opened and its first frame drawn and read back, as the
// editor shows it.
void open_to_first_frame() {
  auto session = session::open_package(hour_package(), bench_gpu(), session::InputEventsRead::Later);
  if (!session) {
    std::fprintf(stderr, "%s\n", session.error().chain().c_str());
    std::abort();
  }
  auto compositor = render::compositor_new(bench_gpu());
  if (!compositor) std::abort();
  if (!session::render_session_frame(*session, *compositor, 0, kSpec.width, kSpec.height)) std::abort();
  if (!render::read_back_frame(*compositor)) std::abort();
  g_opened = std::move(*session);
}

void finish_opening() {
  if (g_opened) session::session_apply_input_events(*g_opened, true);
  g_opened.reset();
}

// ffprobe on the playlist, then ffmpeg decoding its first frame.
void tools_to_first_frame() {
  if (!media::probe_media(playlist())) std::abort();
  auto base = media::ffmpeg_base_command();
  if (!base) std::abort();
  platform::Command command =
      media::reader_command(*base, {.input = playlist()}, media::InputOrigin::Foreign, 30, kSpec.width, kSpec.height);
  command.args.insert(command.args.end() - 1, {"-frames:v", "1"});
  auto out = platform::run_to_completion(command);
  if (!out || !out->status.success() || out->stdout_bytes.size() != std::size_t{kSpec.width} * kSpec.height * 4)
    std::abort();
}

void BM_OpenHourToFirstFrame(benchmark::State& state) {
  hour_package();
  bench_gpu();
  open_to_first_frame();  // the first opening warms the caches
  finish_opening();
  for (auto _ : state)
    report_rounds(state,
                  kr::bench::alternating_rounds(kRounds, open_to_first_frame, tools_to_first_frame, finish_opening));
}
BENCHMARK(BM_OpenHourToFirstFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Each step of an opening on its own, medians of five: the package's files
// read (project, metadata, markers), the screen's probe, locating the
// recording with that probe, the recorded cursors, the input events (off the
// path to the first frame: a job started after it), the whole opening, and
// the first frame drawn and read back. The figures say which steps the first
// frame waits for; the probe and the first frame are the tools' own work.
void BM_OpeningSteps(benchmark::State& state) {
  hour_package();
  bench_gpu();
  auto time_step = [](auto&& work) {
    std::vector<double> seconds;
    for (int round = 0; round < kRounds; ++round) seconds.push_back(kr::bench::seconds_of(work));
    return kr::bench::median(seconds);
  };
  auto package = project::read_package_files(hour_package());
  if (!package) std::abort();
  auto display = session::display_media_file(*package);
  if (!display) std::abort();
  auto sources = session::locate_recording_sources(*package);
  if (!sources) std::abort();
  for (auto _ : state) {
    state.counters["package_files_s"] = time_step([&] {
      if (!project::read_package_files(hour_package())) std::abort();
    });
    state.counters["probe_s"] = time_step([&] {
      if (!media::probe_media(*display, media::InputOrigin::Foreign)) std::abort();
    });
    auto probe = media::probe_media(*display, media::InputOrigin::Foreign);
    state.counters["locate_s"] = time_step([&] {
      if (!session::locate_recording_sources(*package, probe)) std::abort();
    });
    state.counters["cursors_s"] = time_step([&] {
      (void)session::load_recorded_cursors(bench_gpu(), project::package_recording_dir(*package));
    });
    state.counters["events_s"] = time_step([&] {
      if (!session::load_session_input_timeline(*sources, *package)) std::abort();
    });
    std::vector<double> open;
    for (int round = 0; round < kRounds; ++round) {
      std::optional<session::EditSession> opened;
      open.push_back(kr::bench::seconds_of([&] {
        auto session = session::open_package(hour_package(), bench_gpu(), session::InputEventsRead::Later);
        if (!session) std::abort();
        opened = std::move(*session);
      }));
    }
    state.counters["open_s"] = kr::bench::median(open);
    auto compositor = render::compositor_new(bench_gpu());
    if (!compositor) std::abort();
    std::vector<double> first_frame;
    for (int round = 0; round < kRounds; ++round) {
      auto session = session::open_package(hour_package(), bench_gpu(), session::InputEventsRead::Later);
      if (!session) std::abort();
      first_frame.push_back(kr::bench::seconds_of([&] {
        if (!session::render_session_frame(*session, *compositor, 0, kSpec.width, kSpec.height)) std::abort();
        if (!render::read_back_frame(*compositor)) std::abort();
      }));
      session::session_apply_input_events(*session, true);
    }
    state.counters["first_frame_s"] = kr::bench::median(first_frame);
  }
  report_load(state);
}
BENCHMARK(BM_OpeningSteps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The hour's pointer moves read on their own.
void BM_ReadHourOfMoves(benchmark::State& state) {
  const fs::path moves = hour_package() / "recording" / "mousemoves-0.json";
  std::vector<double> seconds;
  for (auto _ : state)
    for (int round = 0; round < kRounds; ++round)
      seconds.push_back(kr::bench::seconds_of([&] {
        auto events = project::read_input_event_file(moves);
        if (!events || events->size() < 400'000) std::abort();
      }));
  const double size = double(fs::file_size(moves));
  state.counters["file_MB"] = size / 1e6;
  state.counters["median_s"] = kr::bench::median(seconds);
  state.counters["MB_per_s"] = size / 1e6 / kr::bench::median(seconds);
  report_load(state);
}
BENCHMARK(BM_ReadHourOfMoves)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// From the start request to the first segment on disk: `start_recording` of
// a display-only recording of the whole screen at 60 fps, against a bare
// `ffmpeg -f x11grab` with the recorder's own output arguments,
// started in the same run. Both are timed to the HLS init segment
// ("-0000.mp4") and to the first media segment ("-0001.m4s"). Rounds
// alternate recorder, peer, peer, recorder; the counters are medians of the
// rounds.
//
// Needs an X server ($DISPLAY, e.g. `Xvfb :97 -screen 0 1280x720x24`) and
// the default ffmpeg.
//
// Counters: init_ms and peer_init_ms, segment_ms and peer_segment_ms, and
// their ratios init_vs_peer and segment_vs_peer (1 = no cost of our own).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "media/writer.hpp"
#include "platform/displays.hpp"
#include "recording/capture_targets.hpp"
#include "recording/display_recorder.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/recording_controller.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kr::recording;

constexpr int kRounds = 5;

struct Times {
  double init_ms = 0;
  double segment_ms = 0;
};

// Waits until the init segment and then the first media segment exist.
Times wait_for_segments(const fs::path& folder, Clock::time_point start) {
  Times times;
  const auto limit = start + std::chrono::seconds(30);
  while (Clock::now() < limit) {
    if (times.init_ms == 0 && fs::exists(folder / "channel-1-display-0-0000.mp4"))
      times.init_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (fs::exists(folder / "channel-1-display-0-0001.m4s")) {
      times.segment_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return times;
}

Times run_recorder(const fs::path& folder, const CaptureSource& source, benchmark::State& state) {
  fs::remove_all(folder);
  RecordingConfig config;
  config.source = source;
  config.output_dir = folder;
  config.version = "kestrova-bench";
  config.fps = 60;
  const auto start = Clock::now();
  auto controller = start_recording(config);
  if (!controller) {
    state.SkipWithError(controller.error().display().c_str());
    return {};
  }
  const Times times = wait_for_segments(folder, start);
  cancel_recording(std::move(*controller));
  return times;
}

Times run_peer(const fs::path& folder, const DisplayCaptureSettings& settings, benchmark::State& state) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto start = Clock::now();
  // The peer grabs with x11grab itself, into the recorder's output arguments.
  const DisplayRegion& region = settings.region;
  std::vector<std::string> args = {"-y", "-f", "x11grab", "-draw_mouse", "0", "-framerate",
                                   std::to_string(settings.fps), "-probesize", "32", "-video_size",
                                   std::to_string(region.width) + "x" + std::to_string(region.height), "-i",
                                   settings.x_display + "+" + std::to_string(region.x) + "," +
                                       std::to_string(region.y)};
  // x11grab gives the screen's RGB, which the recorder's grabber converts
  // itself: the peer converts it in ffmpeg.
  args.insert(args.end(), {"-vf", std::string(kr::media::kBt709Conversion)});
  for (std::string& a : display_output_args(settings, video_encoder_name(), 0)) args.push_back(std::move(a));
  auto child = spawn_ffmpeg(std::move(args), folder, RecorderLog(), "peer", {.takes_commands = true});
  if (!child) {
    state.SkipWithError(child.error().display().c_str());
    return {};
  }
  const Times times = wait_for_segments(folder, start);
  (void)quit_ffmpeg(std::move(*child));
  return times;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartToFirstSegment(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X server in $DISPLAY");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / "kr_controller_start_bench";
  // The peer grabs what the recorder's plan for the whole primary screen grabs.
  CaptureSources sources;
  sources.displays = kr::platform::system_displays().list_displays();
  if (sources.displays.empty()) {
    state.SkipWithError("no display");
    return;
  }
  const CaptureSource source = CaptureSource::Display{sources.displays.front().id};
  auto plan = plan_display(source, sources);
  if (!plan) {
    state.SkipWithError(plan.error().display().c_str());
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const DisplayCaptureSettings settings{display,
                                        display_region(plan->bounds, plan->scale, sources.displays.front().pixels),
                                        plan->width_px, plan->height_px, 60, 0.85};
  std::vector<double> init, peer_init, segment, peer_segment;
  auto add = [](std::vector<double>& init_list, std::vector<double>& segment_list, Times times) {
    init_list.push_back(times.init_ms);
    segment_list.push_back(times.segment_ms);
  };
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2 == 0) {
        add(init, segment, run_recorder(folder, source, state));
        add(peer_init, peer_segment, run_peer(folder, settings, state));
      } else {
        add(peer_init, peer_segment, run_peer(folder, settings, state));
        add(init, segment, run_recorder(folder, source, state));
      }
    }
  }
  state.counters["init_ms"] = median(init);
  state.counters["peer_init_ms"] = median(peer_init);
  state.counters["segment_ms"] = median(segment);
  state.counters["peer_segment_ms"] = median(peer_segment);
  state.counters["init_vs_peer"] = median(init) / median(peer_init);
  state.counters["segment_vs_peer"] = median(segment) / median(peer_segment);
  fs::remove_all(folder);
}
BENCHMARK(BM_StartToFirstSegment)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

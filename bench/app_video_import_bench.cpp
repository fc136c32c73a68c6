// Importing a video as a new project against the same ffmpeg conversion run
// alone: what the import adds (probes, folders, metadata, the package) must
// stay small beside ffmpeg's own work.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "bench_rounds.hpp"
#include "platform/process.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/video_probe.hpp"
#include "recording/video_to_recording.hpp"
#include "session/package_preview.hpp"
#include "app/jobs/open_project.hpp"

namespace {

namespace fs = std::filesystem;

bool run_ffmpeg(std::vector<std::string> args, const fs::path& working) {
  auto program = kr::recording::ffmpeg_path();
  if (!program) return false;
  kr::platform::Command command(*program);
  command.args = std::move(args);
  command.working_dir = working;
  auto out = kr::platform::run_to_completion(command, {.time_limit = std::chrono::minutes(10)});
  return out && out->status.success();
}

void BM_ImportVideoAgainstFfmpegAlone(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("kr-import-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path video = root / "Sixty.mp4";
  if (!run_ffmpeg({"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60",
                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "60", "-c:v", "libx264",
                   "-preset", "ultrafast", "-g", "120", "-pix_fmt", "yuv420p", "-c:a", "aac", video.string()},
                  root))
    return state.SkipWithError("could not make the video");
  auto probe = kr::recording::ffprobe_json(video);
  if (!probe) return state.SkipWithError("could not probe the video");
  const kr::app::JobFolders folders{root / "Recordings", root / "Projects"};

  int round = 0;
  kr::bench::RoundTimes times;
  std::vector<double> cleanup;
  for (auto _ : state) {
    times = kr::bench::alternating_rounds(
        3,
        [&] {
          kr::app::JobProgress progress;
          auto package = kr::app::import_video_file(video, progress, std::nullopt, folders);
          // The preview image renders on its own thread after the import
          // returned; waiting for it and clearing up are not the import's time.
          cleanup.push_back(kr::bench::seconds_of([&] {
            if (!package) return;
            while (kr::session::preview_in_progress(*package)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fs::remove_all(*package);
          }));
        },
        [&] {
          const fs::path out = root / ("alone-" + std::to_string(round++));
          fs::create_directories(out);
          run_ffmpeg(kr::recording::video_to_recording_args(video, *probe, kr::recording::kVideoImportQuality), out);
          fs::remove_all(out);
        });
  }
  for (std::size_t i = 0; i < times.ours.size() && i < cleanup.size(); ++i) times.ours[i] -= cleanup[i];
  state.counters["import_ms"] = kr::bench::median(times.ours) * 1000;
  state.counters["ffmpeg_ms"] = kr::bench::median(times.direct) * 1000;
  state.counters["ratio"] = kr::bench::median(times.ours) / kr::bench::median(times.direct);
  fs::remove_all(root);
}
BENCHMARK(BM_ImportVideoAgainstFfmpegAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Frames per second of the video frame reader on a 1080p H.264 HLS recording,
// beside ffmpeg decoding the same file with the same filters straight to
// /dev/null (no transfer at all), and beside the same decoder writing into a
// pipe that is only drained (the transfer alone, the floor of any reader);
// and a seek to 20 s of a 30 s recording: the editor's reader's open (with
// the probe kept from the file's first open) and first frame, on the
// playlist and on the same video as one MP4 file, against plain
// `ffmpeg -ss 20 -i seek.mp4 -frames:v 1` writing one RGBA frame, in
// alternating rounds (medians of five), and the seek's steps one by one.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_rounds.hpp"
#include "media/ffmpeg.hpp"
#include "media/probe.hpp"
#include "media/reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kr::media;

constexpr double kFps = 30;
constexpr int kSeconds = 10;

// A 1080p recording as the program keeps it: fMP4 segments of 2 s behind a
// playlist. Made once, removed at exit.
fs::path g_recording_dir;

const fs::path& recording() {
  static const fs::path playlist = [] {
    const fs::path dir = fs::temp_directory_path() / ("kr_media_bench_" + std::to_string(::getpid()));
    g_recording_dir = dir;
    fs::create_directories(dir);
    const fs::path path = dir / "screen.m3u8";
    kr::platform::Command command = ffmpeg_command_for("/usr/bin/ffmpeg");
    command.args_from({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", std::to_string(kSeconds).c_str(),
                       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "60", "-f", "hls",
                       "-hls_segment_type", "fmp4", "-hls_time", "2", "-hls_playlist_type", "vod"});
    command.arg(path.string());
    auto out = kr::platform::run_to_completion(command);
    if (!out || !out->status.success()) {
      std::fprintf(stderr, "making the recording failed\n");
      std::exit(1);
    }
    std::atexit([] { fs::remove_all(g_recording_dir); });
    return path;
  }();
  return playlist;
}

const ReaderOptions kOptions{.fps = kFps, .origin = InputOrigin::OwnRecording};

void BM_VideoReader(benchmark::State& state) {
  const fs::path& input = recording();
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto reader = VideoReader::open(input, kOptions);
    if (!reader) {
      state.SkipWithError(reader.error().display().c_str());
      return;
    }
    while (true) {
      auto frame = reader->next_frame();
      if (!frame) {
        state.SkipWithError(frame.error().display().c_str());
        return;
      }
      if (!*frame) break;
      benchmark::DoNotOptimize((*frame)->data.get());
      ++frames;
    }
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["frames"] = double(frames) / double(state.iterations());
}

void BM_PlainFfmpegToDevNull(benchmark::State& state) {
  const fs::path& input = recording();
  auto base = ffmpeg_base_command();
  if (!base) {
    state.SkipWithError("ffmpeg not found");
    return;
  }
  kr::platform::Command command = reader_command(*base, {.input = input}, kOptions.origin, kFps, 1920, 1080);
  command.args.back() = "/dev/null";
  command.args.insert(command.args.begin(), "-y");
  for (auto _ : state) {
    auto out = kr::platform::run_to_completion(command);
    if (!out || !out->status.success()) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
  }
  const double frames = double(state.iterations()) * kFps * kSeconds;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The same decoder writing into a pipe that is drained into one reused
// buffer: the cost of the pipe itself, below which no reader can go.
void BM_PipeDrainedIntoOneBuffer(benchmark::State& state) {
  const fs::path& input = recording();
  auto base = ffmpeg_base_command();
  if (!base) {
    state.SkipWithError("ffmpeg not found");
    return;
  }
  kr::platform::Command command = reader_command(*base, {.input = input}, kOptions.origin, kFps, 1920, 1080);
  command.stdout_mode = kr::platform::Stdio::Pipe;
  std::vector<std::byte> buffer(std::size_t{1920} * 1080 * 4);
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto child = kr::platform::Process::spawn(command);
    if (!child) {
      state.SkipWithError("ffmpeg did not start");
      return;
    }
    while (true) {
      auto n = child->read_stdout_full(buffer);
      if (!n || *n < buffer.size()) break;
      ++frames;
    }
    (void)child->wait();
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// A 30 s 1080p30 video made once as the program's playlist form and as one
// MP4 file with the same encoding.
struct SeekFiles {
  fs::path playlist;
  fs::path mp4;
  MediaInfo playlist_probe;
  MediaInfo mp4_probe;
};

const SeekFiles& seek_files() {
  static const SeekFiles files = [] {
    recording();  // makes the folder, removed at exit
    SeekFiles f{g_recording_dir / "seek.m3u8", g_recording_dir / "seek.mp4", {}, {}};
    for (const fs::path& out : {f.playlist, f.mp4}) {
      kr::platform::Command command = ffmpeg_command_for("/usr/bin/ffmpeg");
      command.args_from({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "30", "-c:v", "libx264",
                         "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "60"});
      if (out.extension() == ".m3u8")
        command.args_from({"-f", "hls", "-hls_segment_type", "fmp4", "-hls_time", "2", "-hls_playlist_type", "vod"});
      command.arg(out.string());
      auto made = kr::platform::run_to_completion(command);
      if (!made || !made->status.success()) std::exit(1);
    }
    auto a = probe_media(f.playlist);
    auto b = probe_media(f.mp4);
    if (!a || !b) std::exit(1);
    f.playlist_probe = *a;
    f.mp4_probe = *b;
    return f;
  }();
  return files;
}

constexpr double kSeekMs = 20000;
constexpr std::size_t kFullFrame = std::size_t{1920} * 1080 * 4;

// The plain command the seek is measured against: ffmpeg's own choices, one
// RGBA frame of the MP4 file at 20 s on its standard output.
kr::platform::Command plain_ffmpeg_seek_command() {
  auto base = ffmpeg_base_command();
  if (!base) std::exit(1);
  base->args_from({"-ss", "20", "-i"});
  base->arg(seek_files().mp4.string());
  base->args_from({"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  return *base;
}

// Runs `command` to its end; exits unless it succeeded with `bytes` bytes
// on its standard output (none to skip the check).
void run_seek_command(const kr::platform::Command& command, std::optional<std::size_t> bytes) {
  auto out = kr::platform::run_to_completion(command);
  if (!out || !out->status.success() || (bytes && out->stdout_bytes.size() != *bytes)) {
    std::fprintf(stderr, "%s failed\n", command.display().c_str());
    std::exit(1);
  }
}

// The options of the editor's readers (`session::video_file_readers`) for
// the frame at 20 s: half a frame before it, two frames read ahead, tuned
// for the first frame.
ReaderOptions seek_options() {
  return {.fps = kFps, .start_ms = kSeekMs - 500 / kFps, .read_ahead = 2, .quick_start = true};
}

// The reader of the editor, opened with the probe kept from the file's
// first open (`probe_media_once`), until its first frame has arrived. The
// reader is put into `open` so that its end (the decoder killed) falls
// outside the time.
void reader_seek(const fs::path& input, std::optional<VideoReader>& open) {
  auto reader = VideoReader::open(input, seek_options());
  if (!reader) std::exit(1);
  auto frame = reader->next_frame();
  if (!frame || !*frame || (*frame)->size_bytes() != kFullFrame) std::exit(1);
  open.emplace(std::move(*reader));
}

void seek_rounds(benchmark::State& state, const fs::path& input) {
  if (!probe_media_once(input)) return state.SkipWithError("no probe");  // the session's first open
  const kr::platform::Command plain = plain_ffmpeg_seek_command();
  std::optional<VideoReader> open;
  for (auto _ : state) {
    const auto times = kr::bench::alternating_rounds(
        5, [&] { reader_seek(input, open); }, [&] { run_seek_command(plain, kFullFrame); }, [&] { open.reset(); });
    state.counters["ours_ms"] = 1000 * kr::bench::median(times.ours);
    state.counters["ffmpeg_ss_ms"] = 1000 * kr::bench::median(times.direct);
    state.counters["ratio"] = kr::bench::median(times.ratios);  // ours over ffmpeg's: at most 1 is as fast
  }
}

void BM_SeekTo20sPlaylist(benchmark::State& state) { seek_rounds(state, seek_files().playlist); }
void BM_SeekTo20sMp4(benchmark::State& state) { seek_rounds(state, seek_files().mp4); }
BENCHMARK(BM_SeekTo20sPlaylist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SeekTo20sMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Where the seek to 20 s of the MP4 file spends its time, each step a median
// of 5 rounds that take the steps in turns (the order rotating every round):
// the probe the kept one saves ("probe_ms"), ffmpeg's start and end alone
// ("spawn_ms": "-version"), the plain command ("plain_ms"), the reader's
// command untuned ("ours_untuned_ms": our filter and stream choices, one
// frame), tuned ("ours_tuned_ms") and tuned with the decoder's planar YUV,
// which skips the RGBA conversion ("ours_tuned_yuv_ms"), and the reader
// itself: its open ("reader_open_ms", the probe kept) and the whole seek to
// its first frame ("reader_first_frame_ms").
void BM_SeekTo20sSteps(benchmark::State& state) {
  const fs::path& mp4 = seek_files().mp4;
  const MediaInfo& probe = seek_files().mp4_probe;
  auto base = ffmpeg_base_command();
  if (!base || !probe_media_once(mp4)) return state.SkipWithError("no ffmpeg");
  kr::platform::Command version = *base;
  version.arg("-version");
  const SeekPlan seek{.input = mp4, .input_seek_ms = kSeekMs, .described_by_headers = true};
  const auto one_frame = [](kr::platform::Command command) {
    command.args.insert(command.args.end() - 1, {"-frames:v", "1"});
    return command;
  };
  const kr::platform::Command untuned =
      one_frame(reader_command(*base, seek, InputOrigin::Foreign, kFps, 1920, 1080, false));
  const kr::platform::Command tuned =
      one_frame(reader_command(*base, seek, InputOrigin::Foreign, kFps, 1920, 1080, true));
  const kr::platform::Command tuned_yuv = one_frame(reader_command(*base, seek, InputOrigin::Foreign, kFps, 1920,
                                                                   1080, true, PixelFormat::Yuv420pBt601));
  const kr::platform::Command plain = plain_ffmpeg_seek_command();
  double open_s = 0;
  std::optional<VideoReader> open;
  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<double> seconds;
  };
  std::vector<Step> steps = {
      {"probe_ms", [&] { (void)probe_media(mp4); }, {}},
      {"spawn_ms", [&] { run_seek_command(version, std::nullopt); }, {}},
      {"plain_ms", [&] { run_seek_command(plain, kFullFrame); }, {}},
      {"ours_untuned_ms", [&] { run_seek_command(untuned, kFullFrame); }, {}},
      {"ours_tuned_ms", [&] { run_seek_command(tuned, kFullFrame); }, {}},
      {"ours_tuned_yuv_ms", [&] { run_seek_command(tuned_yuv, kFullFrame * 3 / 8); }, {}},
      {"reader_first_frame_ms",
       [&] {
         const auto started = std::chrono::steady_clock::now();
         auto reader = VideoReader::open(mp4, seek_options(), probe);
         if (!reader) std::exit(1);
         open_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
         auto frame = reader->next_frame();
         if (!frame || !*frame) std::exit(1);
         open.emplace(std::move(*reader));
       },
       {}},
  };
  std::vector<double> opens;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round)
      for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[(i + std::size_t(round)) % steps.size()];
        step.seconds.push_back(kr::bench::seconds_of(step.run));
        if (open) {
          opens.push_back(open_s);
          open.reset();
        }
      }
  }
  for (const Step& step : steps) state.counters[step.name] = 1000 * kr::bench::median(step.seconds);
  state.counters["reader_open_ms"] = 1000 * kr::bench::median(opens);
}
BENCHMARK(BM_SeekTo20sSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_PlainFfmpegToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VideoReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PipeDrainedIntoOneBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainFfmpegToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VideoReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PipeDrainedIntoOneBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

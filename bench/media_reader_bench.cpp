// Frames per second of the video frame reader on a 1080p H.264 HLS recording,
// beside ffmpeg decoding the same file with the same filters straight to
// /dev/null (no transfer at all), and beside the same decoder writing into a
// pipe that is only drained (the transfer alone, the floor of any reader);
// and a seek to 20 s of a 30 s recording: the reader's open (with the probe
// at hand, as the editor's sources hold it) and first frame, on the playlist
// and on the same video as one MP4 file, against plain `ffmpeg -ss` decoding
// one frame of the MP4 file, in alternating rounds (medians of five).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_rounds.hpp"
#include "media/ffmpeg.hpp"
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

void reader_seek(const fs::path& input, const MediaInfo& probe) {
  const ReaderOptions options{.fps = kFps, .start_ms = kSeekMs - 500 / kFps, .read_ahead = 2};
  auto reader = VideoReader::open(input, options, probe);
  if (!reader) std::exit(1);
  auto frame = reader->next_frame();
  if (!frame || !*frame) std::exit(1);
}

void plain_ffmpeg_seek() {
  auto base = ffmpeg_base_command();
  if (!base) std::exit(1);
  kr::platform::Command command = reader_command(*base, {.input = seek_files().mp4, .input_seek_ms = kSeekMs},
                                                 InputOrigin::Foreign, kFps, 1920, 1080);
  command.args.insert(command.args.end() - 1, {"-frames:v", "1"});
  auto out = kr::platform::run_to_completion(command);
  if (!out || !out->status.success() || out->stdout_bytes.size() != std::size_t{1920} * 1080 * 4) std::exit(1);
}

void seek_rounds(benchmark::State& state, const fs::path& input, const MediaInfo& probe) {
  for (auto _ : state) {
    const auto times = kr::bench::alternating_rounds(5, [&] { reader_seek(input, probe); }, plain_ffmpeg_seek);
    state.counters["ours_ms"] = 1000 * kr::bench::median(times.ours);
    state.counters["ffmpeg_ss_ms"] = 1000 * kr::bench::median(times.direct);
    state.counters["ratio"] = kr::bench::median(times.ratios);  // ours over ffmpeg's: at most 1 is as fast
  }
}

void BM_SeekTo20sPlaylist(benchmark::State& state) {
  seek_rounds(state, seek_files().playlist, seek_files().playlist_probe);
}
void BM_SeekTo20sMp4(benchmark::State& state) { seek_rounds(state, seek_files().mp4, seek_files().mp4_probe); }
BENCHMARK(BM_SeekTo20sPlaylist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SeekTo20sMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_PlainFfmpegToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VideoReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PipeDrainedIntoOneBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainFfmpegToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VideoReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PipeDrainedIntoOneBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

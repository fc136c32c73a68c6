// The export against the plain ffmpeg command a user could run instead, on
// the same 60 s 1080p30 recording (with its microphone; HEVC and ProRes on
// a 15 s one made the same way) in the same run:
// - the default look (the whole display fills the frame, the cursor drawn)
//   against `ffmpeg -i <recording>` encoded with the export's own video and
//   audio settings, for each codec: H.264 (the default MP4), HEVC, ProRes
//   4444 (also with its frames made into the encoder's planes on the GPU)
//   and VP9 at 1080p30;
// - the GIF (the export panel's GIF choices: 480p at 15 frames a second,
//   the best compression level) against the same palette filter graph on
//   the recording brought to that rate and size;
// - the padded look (the wallpaper, the screen inset by a tenth with rounded
//   corners and the drop shadow) against one filter graph that scales the
//   wallpaper over the frame, scales the screen into the inset, cuts its
//   corners with a mask, lays a blurred shadow under it and overlays them,
//   with the same encoder settings.
// In the default look each frame is the screen with the cursor over it, so
// that the ProRes and GIF exports hand their encoders the screen's decoded
// planes with the cursor's rows drawn into them, which the encoders convert
// as they convert the recording's planes for the plain commands.
// Both sides run in alternating rounds (KR_BENCH_ROUNDS, 5 by default), so
// that they see the same machine; the counters are the medians of each side
// in wall-clock seconds and CPU-seconds (this process's and its waited-for
// children's user + system time), their ratios (export over ffmpeg), and
// the machine's load average over the last minute when the rounds ended.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_export.hpp"
#include "bench_rounds.hpp"
#include "core/files.hpp"
#include "export/export_records.hpp"
#include "export/export_worker.hpp"
#include "fixtures/recording_folder.hpp"
#include "media/audio_mix.hpp"
#include "media/ffmpeg.hpp"
#include "media/writer.hpp"
#include "platform/process.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "project/package/tree_copy.hpp"
#include "render/image.hpp"
#include "session/assets.hpp"
#include "session/edit_session.hpp"
#include "session/package_create.hpp"
#include "session/screen_layers.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using bench::cpu_seconds;

constexpr double kFps = 30;
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr double kQuality = 0.75;
constexpr double kPadding = 0.1;
constexpr double kCornerRadius = 16;  // layout units, the default styles' radius

// The slow encoders (HEVC, ProRes 4444, which takes ten times H.264's CPU
// time) export a quarter of that: a 15 s recording made the same way, so
// that five rounds fit in a sitting.
const kr::test::RecordingSpec kShortSpec = [] {
  kr::test::RecordingSpec spec = bench::kExportRecording;
  spec.session_ms = {15000};
  return spec;
}();
enum class Take : std::uint8_t { Whole, Short };

fs::path work_folder() { return fs::temp_directory_path() / "kr_export_ffmpeg_bench"; }

[[noreturn]] void stop_run(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::abort();
}

fs::path make_shared_recording(const kr::test::RecordingSpec& spec) {
  auto shared = kr::test::shared_recording_folder(spec);
  if (!shared) stop_run(shared.error().text());
  return *shared;
}

const fs::path& shared_recording(Take take = Take::Whole) {
  static const fs::path whole = make_shared_recording(bench::kExportRecording);
  if (take == Take::Whole) return whole;
  static const fs::path short_one = make_shared_recording(kShortSpec);
  return short_one;
}

// A package made from a copy of the recording as the recording screen makes
// one, in `name` under the work folder; `restyle` changes its configuration.
fs::path make_package(const std::string& name, const std::function<void(project::Config&)>& restyle,
                      Take take = Take::Whole) {
  const fs::path root = work_folder() / name;
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (!project::copy_dir_recursive(shared_recording(take), root / "Display", project::ImportProgress{}))
    stop_run("the recording could not be copied");
  auto made = session::create_package(root / "Display", {.title = "Display", .projects_dir = root / "projects"});
  if (!made) stop_run(made.error().chain());
  if (restyle) {
    auto files = project::read_package_files(made->path);
    if (!files) stop_run("the package could not be read");
    restyle(files->project.config);
    if (!project::save_package(*files)) stop_run("the package could not be saved");
  }
  return made->path;
}

const fs::path& default_package() {
  static const fs::path package = make_package("default", {});
  return package;
}

const fs::path& short_package() {
  static const fs::path package = make_package("short", {}, Take::Short);
  return package;
}

const fs::path& padded_package() {
  static const fs::path package = make_package("padded", [](project::Config& config) {
    config.output.paddingRatio01 = kPadding;
    config.styles.screenBorderRadius = kCornerRadius;
  });
  return package;
}

// The export panel's GIF choices: 480p at 15 frames a second, at the best
// compression level's quality; the frames' width follows from the output's
// 16:9 shape as the export computes it.
constexpr double kGifFps = 15;
constexpr std::uint32_t kGifHeight = 480;
constexpr double kGifQuality = 0.95;
const std::uint32_t kGifWidth = export_::export_output_size(16, 9, kGifHeight).width;

// The export job with the sound, as the export panel starts it: `kind` at
// 1080p30, or the GIF at its own rate and size.
void run_export(const fs::path& package, const fs::path& output, export_::OutputKind kind,
                const export_::ExportWorkerOptions& options = {}) {
  const bool gif = kind == export_::OutputKind::Gif;
  auto exported = bench::run_export_job(package, output, gif ? kGifFps : kFps, gif ? kGifQuality : kQuality,
                                        gif ? kGifHeight : kHeight, kind, options);
  if (!exported) stop_run(exported.error());
}

media::VideoCodec codec_of(export_::OutputKind kind) {
  switch (kind) {
    case export_::OutputKind::H264: return media::VideoCodec::H264;
    case export_::OutputKind::Hevc: return media::VideoCodec::Hevc;
    case export_::OutputKind::ProRes: return media::VideoCodec::ProRes;
    case export_::OutputKind::Gif: return media::VideoCodec::Gif;
    case export_::OutputKind::WebM: return media::VideoCodec::WebM;
  }
  return media::VideoCodec::H264;
}

// The export's own video codec options at 1080p30. For the codecs that take
// YUV 4:2:0 the conversion filter goes: the commands below give the encoder
// the recording's BT.709 YUV 4:2:0 themselves. ProRes keeps it, as a user
// converting the recording into ProRes 4444 with BT.709 tags needs it too.
std::vector<std::string> export_codec_args(media::VideoCodec codec = media::VideoCodec::H264) {
  media::WriterSettings settings;
  settings.fps = kFps;
  settings.quality = kQuality;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.codec = codec;
  std::vector<std::string> args = media::video_codec_args(settings, media::choose_encoders(codec));
  const auto filter = std::find(args.begin(), args.end(), "-vf");
  if (filter != args.end() && media::codec_takes_yuv420p(codec)) args.erase(filter, filter + 2);
  return args;
}

void run_ffmpeg(const std::vector<std::string>& args) {
  auto command = media::ffmpeg_base_command();
  if (!command) stop_run("ffmpeg is not installed");
  command->args.insert(command->args.end(), args.begin(), args.end());
  auto ran = platform::run_to_completion(std::move(*command));
  if (!ran) stop_run("ffmpeg did not run: " + ran.error().message());
  if (!ran->status.success()) stop_run("ffmpeg failed: " + ran->stderr_bytes);
}

std::vector<std::string> recording_inputs(Take take = Take::Whole) {
  const fs::path& recording = shared_recording(take);
  const fs::path playlist = recording / kr::test::display_playlist_name(0);
  std::vector<std::string> args = {"-y"};
  for (std::string& option : media::input_file_options(playlist, media::InputOrigin::OwnRecording))
    args.push_back(std::move(option));
  args.insert(args.end(), {"-i", playlist.string(), "-i", (recording / kr::test::microphone_file_name(0)).string()});
  return args;
}

// The export's sound: AAC at 192 kb/s (Opus at 160 kb/s for WebM) and
// 48 kHz, in stereo (left to itself ffmpeg would keep the microphone's one
// channel, and encode half the sound the export does).
std::vector<std::string> audio_args(media::VideoCodec codec = media::VideoCodec::H264) {
  if (codec == media::VideoCodec::WebM) return {"-c:a", "libopus", "-b:a", "160k", "-ar", "48000", "-ac", "2"};
  return {"-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-ac", "2"};
}

// `ffmpeg -i <recording>` into `codec` at the export's settings and quality,
// tagged as the export tags (the recording is BT.709 YUV 4:2:0 already).
std::vector<std::string> plain_transcode_args(const fs::path& output, media::VideoCodec codec = media::VideoCodec::H264,
                                              Take take = Take::Whole) {
  std::vector<std::string> args = recording_inputs(take);
  args.insert(args.end(), {"-map", "0:v", "-map", "1:a"});
  for (std::string& a : export_codec_args(codec)) args.push_back(std::move(a));
  for (std::string& a : audio_args(codec)) args.push_back(std::move(a));
  args.push_back(output.string());
  return args;
}

// The recording brought to the GIF's rate and size and through the
// export's own palette graph, without sound.
std::vector<std::string> plain_gif_args(const fs::path& output) {
  media::WriterSettings settings;
  settings.fps = kGifFps;
  settings.quality = kGifQuality;
  settings.width = kGifWidth;
  settings.height = kGifHeight;
  settings.codec = media::VideoCodec::Gif;
  std::vector<std::string> codec = media::video_codec_args(settings, {});
  const auto filter = std::find(codec.begin(), codec.end(), "-vf");
  if (filter == codec.end()) stop_run("the GIF has no palette graph");
  filter[1] = "fps=" + std::to_string(int(kGifFps)) + ",scale=" + std::to_string(kGifWidth) + ":" +
              std::to_string(kGifHeight) + "," + filter[1];
  std::vector<std::string> args = recording_inputs();
  args.insert(args.end(), {"-map", "0:v"});
  for (std::string& a : codec) args.push_back(std::move(a));
  args.insert(args.end(), {"-t", "60", output.string()});
  return args;
}

std::string even(double pixels) { return std::to_string(std::int64_t(std::lround(pixels / 2)) * 2); }
std::string whole(double pixels) { return std::to_string(std::lround(pixels)); }

// A width × height picture of a rounded rectangle inset by `margin` with
// corners of `radius`: `inside` where it covers, `outside` elsewhere (both
// RGBA), written as a PNG.
void write_rounded_png(const fs::path& path, std::uint32_t width, std::uint32_t height, double margin, double radius,
                       std::array<std::uint8_t, 4> inside, std::array<std::uint8_t, 4> outside) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  const double hx = width / 2.0 - margin, hy = height / 2.0 - margin;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double px = std::abs(x + 0.5 - width / 2.0), py = std::abs(y + 0.5 - height / 2.0);
      const double qx = px - hx + radius, qy = py - hy + radius;
      const double sd = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
      const double cover = std::clamp(0.5 - sd, 0.0, 1.0);
      for (int c = 0; c < 4; ++c)
        rgba[(std::size_t{y} * width + x) * 4 + c] =
            std::uint8_t(std::lround(outside[c] + (double(inside[c]) - outside[c]) * cover));
    }
  auto png = render::encode_png_rgba(rgba, width, height);
  if (!png) stop_run("a PNG could not be made");
  if (!core::atomic_write(path, std::string(png->begin(), png->end()))) stop_run("a PNG could not be written");
}

// One filter graph doing what the padded look draws, at the package's own
// geometry: the wallpaper scaled to cover the frame, the screen scaled into
// its rectangle with the corners cut by a mask, the blurred shadow under it.
std::vector<std::string> plain_filter_graph_args(const fs::path& output) {
  session::EditSession session = [] {
    auto gpu = render::gpu_init();
    if (!gpu) stop_run("no GPU");
    auto opened = session::open_package(padded_package(), *gpu);
    if (!opened) stop_run(opened.error().chain());
    return std::move(*opened);
  }();
  const double k = kHeight / 1000.0;
  const project::Rect& screen = session.output_layout.layout.screen;
  const project::Config& config = session.package.project.config;
  const auto shadow = session::frame_shadow(config.styles.shadow, k);
  if (!shadow) stop_run("the padded package has no shadow");
  const std::string sw = even(screen.width * k), sh = even(screen.height * k);
  const double radius = config.styles.screenBorderRadius * k;
  const double margin = std::ceil(shadow->blur * 3);  // room for the blur around the shadow
  const auto system = config.styles.background.systemName;
  const auto wallpaper = session::background_image_path(session::asset_roots(), system.value_or(""));
  if (!wallpaper) stop_run("the wallpaper is not among the assets");

  const fs::path mask = work_folder() / "corner-mask.png", shadow_png = work_folder() / "shadow.png";
  write_rounded_png(mask, std::uint32_t(std::stol(sw)), std::uint32_t(std::stol(sh)), 0, radius, {255, 255, 255, 255},
                    {0, 0, 0, 255});
  write_rounded_png(shadow_png, std::uint32_t(std::stol(sw) + 2 * margin), std::uint32_t(std::stol(sh) + 2 * margin),
                    margin, radius, {0, 0, 0, std::uint8_t(std::lround(255 * shadow->opacity))}, {0, 0, 0, 0});

  const std::string frame = std::to_string(kWidth) + ":" + std::to_string(kHeight);
  const std::string at = whole(screen.x * k) + ":" + whole(screen.y * k);
  const std::string shadow_at = whole(screen.x * k + shadow->offset.x - margin) + ":" +
                                whole(screen.y * k + shadow->offset.y - margin);
  // Each still is worked on once and then repeated (the loop filter), as a
  // user who knows ffmpeg writes it; repeated stills cost only the overlays.
  const std::string repeat = ",loop=loop=-1:size=1";
  const std::string graph =
      "[2:v]scale=" + frame + ":force_original_aspect_ratio=increase:out_color_matrix=bt709:out_range=tv,crop=" +
      frame + ",format=yuv420p" + repeat + "[wall];[4:v]format=gbrap,gblur=sigma=" + std::to_string(shadow->blur / 2) +
      repeat + "[shadow];[wall][shadow]overlay=" + shadow_at + "[under];[0:v]scale=" + sw + ":" + sh +
      ",format=yuva420p[screen];[3:v]format=gray" + repeat +
      "[mask];[screen][mask]alphamerge[cut];[under][cut]overlay=" + at + ":shortest=1,format=yuv420p[v]";
  std::vector<std::string> args = recording_inputs();
  for (const fs::path& still : {*wallpaper, mask, shadow_png})
    args.insert(args.end(), {"-framerate", "30", "-i", still.string()});
  args.insert(args.end(), {"-filter_complex", graph, "-map", "[v]", "-map", "1:a"});
  for (std::string& a : export_codec_args()) args.push_back(std::move(a));
  for (std::string& a : audio_args()) args.push_back(std::move(a));
  args.insert(args.end(), {"-t", "60", output.string()});
  return args;
}

int rounds() {
  const char* text = std::getenv("KR_BENCH_ROUNDS");
  const int n = text ? std::atoi(text) : 5;
  return std::max(n, 1);
}

// Alternating rounds of the export of `package` as `kind` and of ffmpeg
// with `args`.
void export_against_ffmpeg(benchmark::State& state, const char* look, const fs::path& package,
                           const std::vector<std::string>& args,
                           export_::OutputKind kind = export_::OutputKind::H264,
                           const export_::ExportWorkerOptions& options = {}) {
  const fs::path ours = work_folder() / ("export." + std::string(export_::output_kind_extension(kind)));
  std::vector<double> our_cpu, their_cpu;
  const auto timed = [](std::vector<double>& cpu, const auto& work) {
    return [&cpu, &work] {
      const double before = cpu_seconds();
      work();
      cpu.push_back(cpu_seconds() - before);
    };
  };
  const auto export_once = [&] { run_export(package, ours, kind, options); };
  const auto ffmpeg_once = [&] { run_ffmpeg(args); };
  bench::RoundTimes times;
  for (auto _ : state)
    times = bench::alternating_rounds(rounds(), timed(our_cpu, export_once), timed(their_cpu, ffmpeg_once));
  const double wall = bench::median(times.ours), their_wall = bench::median(times.direct);
  const double cpu = bench::median(our_cpu), ffmpeg_cpu = bench::median(their_cpu);
  state.counters["export_wall_s"] = wall;
  state.counters["ffmpeg_wall_s"] = their_wall;
  state.counters["wall_ratio"] = wall / their_wall;
  state.counters["export_cpu_s"] = cpu;
  state.counters["ffmpeg_cpu_s"] = ffmpeg_cpu;
  state.counters["cpu_ratio"] = cpu / ffmpeg_cpu;
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load"] = load[0];
  std::printf("%s: export %.1f s, %.0f CPU-s; ffmpeg %.1f s, %.0f CPU-s; ratio wall %.2f, CPU %.2f (load %.1f)\n",
              look, wall, cpu, their_wall, ffmpeg_cpu, wall / their_wall, cpu / ffmpeg_cpu, load[0]);
  std::error_code ignored;
  fs::remove(ours, ignored);
}

void BM_DefaultLookAgainstTranscode(benchmark::State& state) {
  export_against_ffmpeg(state, "default look", default_package(), plain_transcode_args(work_folder() / "ffmpeg.mp4"));
}
BENCHMARK(BM_DefaultLookAgainstTranscode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The default look in another codec against the same transcode into it,
// of the whole recording or of the short one.
void codec_against_transcode(benchmark::State& state, const char* look, export_::OutputKind kind, Take take,
                             const export_::ExportWorkerOptions& options = {}) {
  const std::string extension(export_::output_kind_extension(kind));
  export_against_ffmpeg(state, look, take == Take::Whole ? default_package() : short_package(),
                        plain_transcode_args(work_folder() / ("ffmpeg." + extension), codec_of(kind), take), kind,
                        options);
}

void BM_HevcAgainstTranscode(benchmark::State& state) {
  codec_against_transcode(state, "HEVC (15 s)", export_::OutputKind::Hevc, Take::Short);
}
BENCHMARK(BM_HevcAgainstTranscode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ProResAgainstTranscode(benchmark::State& state) {
  codec_against_transcode(state, "ProRes (15 s)", export_::OutputKind::ProRes, Take::Short);
}
BENCHMARK(BM_ProResAgainstTranscode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ProRes with its frames made into the encoder's planes on the GPU, which
// the export does by default on a hardware GPU alone.
void BM_ProResGpuPlanesAgainstTranscode(benchmark::State& state) {
  codec_against_transcode(state, "ProRes, planes on the GPU (15 s)", export_::OutputKind::ProRes, Take::Short,
                          {.prores_planes_on_gpu = true});
}
BENCHMARK(BM_ProResGpuPlanesAgainstTranscode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_WebMAgainstTranscode(benchmark::State& state) {
  codec_against_transcode(state, "WebM", export_::OutputKind::WebM, Take::Whole);
}
BENCHMARK(BM_WebMAgainstTranscode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_GifAgainstPaletteGraph(benchmark::State& state) {
  export_against_ffmpeg(state, "GIF", default_package(), plain_gif_args(work_folder() / "ffmpeg.gif"),
                        export_::OutputKind::Gif);
}
BENCHMARK(BM_GifAgainstPaletteGraph)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PaddedLookAgainstFilterGraph(benchmark::State& state) {
  export_against_ffmpeg(state, "padded look", padded_package(), plain_filter_graph_args(work_folder() / "ffmpeg.mp4"));
}
BENCHMARK(BM_PaddedLookAgainstFilterGraph)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

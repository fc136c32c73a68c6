// The package preview of a 60 s 1080p60 recording with a camera, against
// its parts measured alone: opening the package, the warm-up decode of the
// screen through the video reader, and drawing one frame; and the editor's
// preview of a 60 s recording with an automatic zoom: a frame after a seek
// (to a time seen before, to a time not shown before, and to a new time
// right after an edit), and a frame while playing. A seek should cost at
// most three frames while playing. And the screen decoded in the background
// as the editor has it: a click's first picture and exact frame, and a drag
// of the playhead (its frames' calls, the pictures it shows a second, the
// release's exact frame).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "bench_gpu.hpp"
#include "bench_rounds.hpp"
#include "fixtures/recording_folder.hpp"
#include "media/reader.hpp"
#include "project/package/tree_copy.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "session/background_decoder.hpp"
#include "session/edit_session.hpp"
#include "session/session_queries.hpp"
#include "session/frame_motion.hpp"
#include "session/frame_scene.hpp"
#include "session/package_create.hpp"
#include "session/package_preview.hpp"

namespace {

using namespace kr;
namespace fs = std::filesystem;
using bench::bench_gpu;

const kr::test::RecordingSpec& kSpec = kr::test::kMinuteOfFullHdRecording;

// A package made by package creation in the temporary folder `folder` around
// a copy of the shared generated recording of `spec`.
fs::path made_package(const kr::test::RecordingSpec& spec, const char* folder, bool auto_zoom) {
  auto shared = kr::test::shared_recording_folder(spec);
  if (!shared) std::abort();
  const fs::path root = fs::temp_directory_path() / folder;
  std::error_code ignored;
  fs::remove_all(root, ignored);
  const project::ImportProgress progress;
  if (!project::copy_dir_recursive(*shared, root / "Display", progress)) std::abort();
  auto made = session::create_package(
      root / "Display", {.title = "Display", .projects_dir = root / "projects", .auto_zoom = auto_zoom});
  if (!made) std::abort();
  return made->path;
}

const fs::path& bench_package() {
  static const fs::path package = made_package(kSpec, "kr_session_preview_bench", false);
  return package;
}

constexpr std::uint32_t kWidth = 960;
constexpr std::uint32_t kHeight = 540;
constexpr double kTime = 6000;

void BM_RenderPackagePreview(benchmark::State& state) {
  bench_package();  // made once, outside the measured loop
  for (auto _ : state)
    if (!session::render_package_preview(bench_package())) state.SkipWithError("the preview failed");
}
BENCHMARK(BM_RenderPackagePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenPackage(benchmark::State& state) {
  bench_package();
  for (auto _ : state) benchmark::DoNotOptimize(session::open_package(bench_package(), bench_gpu()));
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The screen's frames of the warm-up's two seconds, decoded at the size the
// preview draws.
void BM_WarmUpDecode(benchmark::State& state) {
  const fs::path screen = bench_package() / "recording" / kr::test::display_playlist_name(0);
  for (auto _ : state) {
    auto reader = media::VideoReader::open(
        screen, {.fps = 60, .max_width = kWidth, .start_ms = kTime - 2000, .origin = media::InputOrigin::OwnRecording});
    if (!reader) state.SkipWithError("the reader did not open");
    while (reader) {
      auto frame = reader->next_frame();
      if (!frame || !*frame || (*frame)->time_ms >= kTime) break;
    }
  }
}
BENCHMARK(BM_WarmUpDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame drawn by a session that has reached the frame time.
void BM_OneSessionFrame(benchmark::State& state) {
  auto session = session::open_package(bench_package(), bench_gpu());
  auto compositor = render::compositor_new(bench_gpu());
  if (!session || !compositor) return state.SkipWithError("no session");
  for (double t = kTime - 2000; t < kTime; t += 1000.0 / 60) (void)session::build_frame_scene(*session, t, kWidth, kHeight);
  for (auto _ : state) {
    if (!session::render_session_frame(*session, *compositor, kTime, kWidth, kHeight)) state.SkipWithError("no frame");
    benchmark::DoNotOptimize(render::read_back_frame(*compositor));
  }
}
BENCHMARK(BM_OneSessionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times all over the recording, visited in turn: every frame is a seek.
constexpr double kSeekTimes[] = {5000, 50000, 20000, 35000, 10000, 55000, 25000, 40000};

// The editor's screen decoded in the background, as the program has it,
// once its key-frame strip is made; `wait_for_news` waits for the decoder's
// next repaint (a frame decoded) for at most a second.
struct BackgroundScreen {
  std::optional<session::EditSession> session;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t repaints = 0;

  BackgroundScreen() {
    auto opened = session::open_package(bench_package(), bench_gpu());
    if (!opened) return;
    session.emplace(std::move(*opened));
    session::session_decode_in_background(*session, [this] {
      {
        std::lock_guard lock(mutex);
        ++repaints;
      }
      changed.notify_all();
    });
    session->screen.width_limit = kWidth;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!session->screen.background->strip().finished() && std::chrono::steady_clock::now() < deadline)
      wait_for_news();
  }
  std::uint64_t news() {
    std::lock_guard lock(mutex);
    return repaints;
  }
  void wait_for_news() {
    std::unique_lock lock(mutex);
    const std::uint64_t seen = repaints;
    changed.wait_for(lock, std::chrono::seconds(1), [&] { return repaints != seen; });
  }
  bool ask(double t) { return session::source_frame_at(session->screen, bench_gpu(), t).has_value(); }
};

using Milliseconds = std::chrono::duration<double, std::milli>;

// A click at a time not shown before: how long the frame's call takes and
// how far from the time the picture it shows lies, then how long until the
// exact frame is shown (asked again on every repaint, as the window does).
// The times are random over the whole minute (the same ones on every run),
// so that they fall anywhere between two key frames; medians and the
// slowest of the clicks.
void BM_BackgroundJump(benchmark::State& state) {
  BackgroundScreen screen;
  if (!screen.session) return state.SkipWithError("no session");
  std::mt19937 random(155);
  std::uniform_real_distribution<double> anywhere(0, 59000);
  std::vector<double> call_ms, apart_ms, exact_ms;
  for (auto _ : state) {
    const double t = anywhere(random);
    const auto start = std::chrono::steady_clock::now();
    if (!screen.ask(t)) state.SkipWithError("no frame");
    call_ms.push_back(Milliseconds(std::chrono::steady_clock::now() - start).count());
    if (screen.session->screen.held) apart_ms.push_back(std::fabs(screen.session->screen.held->time_ms - t));
    while (screen.session->screen.awaiting_exact) {
      screen.wait_for_news();
      if (!screen.ask(t)) state.SkipWithError("no frame");
    }
    exact_ms.push_back(Milliseconds(std::chrono::steady_clock::now() - start).count());
  }
  if (call_ms.empty() || apart_ms.empty()) return;
  state.counters["first_call_ms"] = bench::median(call_ms);
  state.counters["first_apart_ms"] = bench::median(apart_ms);
  state.counters["exact_ms"] = bench::median(exact_ms);
  state.counters["exact_slowest_ms"] = *std::max_element(exact_ms.begin(), exact_ms.end());
}
BENCHMARK(BM_BackgroundJump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(16);

// Playing across a cut: the frame before the cut shown, then the first
// frame after it, a jump of 20 s in the recording, from the request to its
// exact frame; with the decoders kept at the cuts ahead (Arg 1) or without
// (Arg 0). Medians of the cuts.
void BM_BackgroundPlayAcrossCut(benchmark::State& state) {
  BackgroundScreen screen;
  if (!screen.session) return state.SkipWithError("no session");
  session::MediaSource& source = screen.session->screen;
  const bool positioned = state.range(0) != 0;
  std::vector<double> exact_ms;
  double before = 3000;
  for (auto _ : state) {
    const double after = before + 20000;
    source.width_limit = kWidth;
    session::background_position_readers(source, positioned ? std::vector<double>{after} : std::vector<double>{});
    while (!screen.ask(before) || source.awaiting_exact) screen.wait_for_news();
    // The decoder kept at the cut has had the time of the piece before it.
    const auto positioned_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (positioned && source.background->positioned_readers() == 0 &&
           std::chrono::steady_clock::now() < positioned_by)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    if (!screen.ask(after)) state.SkipWithError("no frame");
    while (source.awaiting_exact) {
      screen.wait_for_news();
      if (!screen.ask(after)) state.SkipWithError("no frame");
    }
    exact_ms.push_back(Milliseconds(std::chrono::steady_clock::now() - start).count());
    before = before > 30000 ? 3000 : before + 4100;
  }
  if (!exact_ms.empty()) state.counters["cut_exact_ms"] = bench::median(exact_ms);
}
BENCHMARK(BM_BackgroundPlayAcrossCut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// Dragging the playhead at 2 s of video a second for 3 s, one frame every
// 1/60 s: the longest frame's call and the different pictures shown a
// second; then the release's exact frame at full size.
void BM_BackgroundDrag(benchmark::State& state) {
  BackgroundScreen screen;
  if (!screen.session) return state.SkipWithError("no session");
  double longest_ms = 0, pictures_per_s = 0, release_ms = 0;
  double from = 4000;
  for (auto _ : state) {
    std::set<const std::uint8_t*> pictures;
    screen.session->screen.width_limit = session::kScrubWidth;
    const auto start = std::chrono::steady_clock::now();
    double t = from;
    for (int frame = 0; frame < 180; ++frame) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * frame));
      t += 2000.0 / 60;
      const auto asked = std::chrono::steady_clock::now();
      if (!screen.ask(t)) state.SkipWithError("no frame");
      longest_ms = std::max(longest_ms, Milliseconds(std::chrono::steady_clock::now() - asked).count());
      if (screen.session->screen.held) pictures.insert(screen.session->screen.held->data.get());
    }
    pictures_per_s += double(pictures.size()) / 3.0;
    screen.session->screen.width_limit = kWidth;
    const auto released = std::chrono::steady_clock::now();
    do {
      if (!screen.ask(t)) state.SkipWithError("no frame");
      if (screen.session->screen.awaiting_exact) screen.wait_for_news();
    } while (screen.session->screen.awaiting_exact);
    release_ms += Milliseconds(std::chrono::steady_clock::now() - released).count();
    from = from > 40000 ? 4000 : t + 3000;
  }
  const double n = double(state.iterations());
  state.counters["longest_call_ms"] = longest_ms;
  state.counters["pictures_per_s"] = pictures_per_s / n;
  state.counters["release_exact_ms"] = release_ms / n;
}
BENCHMARK(BM_BackgroundDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same recording without a camera but with input events, made into a
// package with automatic zooms as the recording screen does.
const kr::test::RecordingSpec kZoomSpec{.session_ms = {60000},
                                        .width = 1920,
                                        .height = 1080,
                                        .fps = 60,
                                        .preset = "ultrafast",
                                        .input_events = true};

const fs::path& zoom_package() {
  static const fs::path package = made_package(kZoomSpec, "kr_session_preview_seek_bench", true);
  return package;
}


struct SeekPreview {
  std::optional<session::EditSession> session;
  std::optional<render::Compositor> compositor;
  SeekPreview() {
    auto opened = session::open_package(zoom_package(), bench_gpu());
    auto made = render::compositor_new(bench_gpu());
    if (opened) session.emplace(std::move(*opened));
    if (made) compositor.emplace(std::move(*made));
  }
  bool draw(double t) {
    if (!session::render_session_frame(*session, *compositor, t, kWidth, kHeight)) return false;
    benchmark::DoNotOptimize(render::read_back_frame(*compositor));
    return true;
  }
};

// A frame sought to: each time has been shown once before.
void BM_PreviewSeek(benchmark::State& state) {
  SeekPreview preview;
  if (!preview.session || !preview.compositor) return state.SkipWithError("no session");
  for (double t : kSeekTimes) preview.draw(t);
  std::size_t next = 0;
  for (auto _ : state)
    if (!preview.draw(kSeekTimes[next++ % std::size(kSeekTimes)])) state.SkipWithError("no frame");
}
BENCHMARK(BM_PreviewSeek)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame sought to at a time not shown before: the times of the seeks
// above, a few frames on each round, with no frame kept from earlier jumps.
void BM_PreviewSeekNewTime(benchmark::State& state) {
  SeekPreview preview;
  if (!preview.session || !preview.compositor) return state.SkipWithError("no session");
  for (double t : kSeekTimes) preview.draw(t);
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    preview.session->screen.shown = {};
    const double t = kSeekTimes[next % std::size(kSeekTimes)] + double(1 + next / std::size(kSeekTimes)) * 70.0;
    ++next;
    state.ResumeTiming();
    if (!preview.draw(t)) state.SkipWithError("no frame");
  }
}
BENCHMARK(BM_PreviewSeekNewTime)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame sought to right after an edit: nothing of the motion before is
// kept, and the times lie far from the start of the recording.
void BM_PreviewSeekAfterEdit(benchmark::State& state) {
  SeekPreview preview;
  if (!preview.session || !preview.compositor) return state.SkipWithError("no session");
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!session::session_refresh(*preview.session)) state.SkipWithError("no refresh");
    state.ResumeTiming();
    if (!preview.draw(next++ % 2 ? 55000 : 50000)) state.SkipWithError("no frame");
  }
}
BENCHMARK(BM_PreviewSeekAfterEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The motion alone of a frame sought to right after an edit, far from the
// start of the recording: the springs are stepped from where nothing of
// before counts any more.
void BM_MotionSeekAfterEdit(benchmark::State& state) {
  SeekPreview preview;
  if (!preview.session) return state.SkipWithError("no session");
  session::EditSession& session = *preview.session;
  const session::FramePoint point = session::frame_point(session, 55000);
  for (auto _ : state) {
    session.motion_cache = {};
    benchmark::DoNotOptimize(session::frame_motion_at(session, 55000, point));
  }
}
BENCHMARK(BM_MotionSeekAfterEdit)->Unit(benchmark::kMicrosecond);

// A frame while playing at 60 frames a second.
void BM_PreviewPlayFrame(benchmark::State& state) {
  SeekPreview preview;
  if (!preview.session || !preview.compositor) return state.SkipWithError("no session");
  double t = 20000;
  // The seek to the start is not part of playing.
  if (!preview.draw(t)) return state.SkipWithError("no frame");
  t += 1000.0 / 60;
  for (auto _ : state) {
    if (!preview.draw(t)) state.SkipWithError("no frame");
    t += 1000.0 / 60;
  }
}
BENCHMARK(BM_PreviewPlayFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include "session/package_preview.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/path_locks.hpp"
#include "project/package/package_files.hpp"
#include "project/package_folder.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "render/image.hpp"
#include "session/edit_session.hpp"
#include "session/frame_scene.hpp"

namespace kr::session {

namespace fs = std::filesystem;

namespace {

// One frame of a 60 per second video.
constexpr double kWarmUpStepMs = 1000.0 / 60.0;
constexpr double kWarmUpMs = 2000;

struct PreviewTable {
  std::mutex mutex;
  // The renders running, by `core::path_lock_key` of their package.
  std::map<std::string, std::int64_t> running;
  // Told whenever the last running render ends.
  std::condition_variable idle;
  // One lock per package that a render holds from opening to writing, so
  // two renders of a package never interleave.
  core::PathLocks render_locks;
};

PreviewTable& table() {
  static PreviewTable* instance = new PreviewTable;
  return *instance;
}

SessionError render_error(const std::string& context, std::string text) {
  return SessionError::message(std::move(text)).with_context(context);
}

void adjust_count(const std::string& key, std::int64_t step) {
  PreviewTable& t = table();
  std::lock_guard guard(t.mutex);
  const std::int64_t count = t.running[key] + step;
  if (count < 1) {
    t.running.erase(key);
  } else {
    t.running[key] = count;
  }
  if (t.running.empty()) t.idle.notify_all();
}

// The render ends under the key it started with, whatever became of the
// folder meanwhile.
void preview_thread_main(fs::path package, std::string key) {
  if (auto rendered = render_package_preview(package); !rendered)
    core::logger("kr_session::preview")
        ->warn("QuickLook preview for {} failed: {}", core::path_display(package), rendered.error().chain());
  adjust_count(key, -1);
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> preview_size(double width, double height) {
  double wide = std::round(width * kPreviewHeight / height);
  if (!std::isfinite(wide)) wide = std::isnan(wide) ? 0 : (wide > 0 ? 4294967295.0 : 0);
  wide = std::clamp(wide, 0.0, 4294967295.0);
  const auto even = static_cast<std::uint32_t>(wide) & ~std::uint32_t{1};
  return {even, kPreviewHeight};
}

double preview_time_ms(double length_ms) {
  return std::min(std::max(0.1 * length_ms, 1000.0), std::max(length_ms - 100, 0.0));
}

void adjust_preview_count(const fs::path& package, std::int64_t step) {
  adjust_count(core::path_lock_key(package), step);
}

bool wait_for_package_previews(std::chrono::milliseconds limit) {
  PreviewTable& t = table();
  std::unique_lock guard(t.mutex);
  return t.idle.wait_for(guard, limit, [&] { return t.running.empty(); });
}

bool preview_in_progress(const fs::path& package) {
  const std::string key = core::path_lock_key(package);
  PreviewTable& t = table();
  std::lock_guard guard(t.mutex);
  return t.running.contains(key);
}

void spawn_package_preview(const fs::path& package) {
  std::string key = core::path_lock_key(package);
  adjust_count(key, +1);
  try {
    core::spawn_named("quicklook-preview", [package, key] { preview_thread_main(package, key); }).detach();
  } catch (const std::system_error&) {
    adjust_count(key, -1);
  }
}

Result<void, SessionError> render_package_preview(const fs::path& package) {
  const core::PathLocks::Hold serial(table().render_locks, package);

  auto gpu = render::gpu_init();
  if (!gpu) return fail(render_error("creating the GPU device", gpu.error().message));
  KR_TRY_ASSIGN(EditSession session, open_package(package, *gpu));
  auto compositor = render::compositor_new(*gpu);
  if (!compositor) return fail(render_error("creating the compositor", compositor.error().message));

  const project::Rect& canvas = session.output_layout.layout.canvas;
  const auto [width, height] = preview_size(canvas.width, canvas.height);
  const double time = preview_time_ms(session.segments.output_length_ms());

  // The springs, the face tracker and the forward-reading decoders reach the
  // frame time the way playback does; nothing of this is composited.
  // Counted, not summed up to the time: a time so large that adding a step
  // no longer changes it would never be reached.
  const double warm_from = std::max(time - kWarmUpMs, 0.0);
  const int warm_frames = std::isfinite(time) ? static_cast<int>(std::ceil((time - warm_from) / kWarmUpStepMs)) : 0;
  for (int i = 0; i < warm_frames; ++i) {
    const double t = warm_from + i * kWarmUpStepMs;
    auto scene = build_frame_scene(session, t, width, height);
    if (!scene) return fail(std::move(scene.error()).with_context("building a warm-up frame"));
  }
  if (auto drawn = render_session_frame(session, *compositor, time, width, height); !drawn)
    return fail(std::move(drawn.error()).with_context("drawing the preview frame"));
  auto pixels = render::read_back_frame(*compositor);
  if (!pixels) return fail(render_error("reading the preview frame back", pixels.error().message));

  // Deleted or moved while it rendered: nothing to write into.
  if (!project::is_project_package(package)) return {};

  auto folder = project::package_subfolder_io(package, "QuickLook");
  if (!folder) return fail(SessionError(std::move(folder.error())));
  auto png = render::encode_png_rgba(*pixels, width, height);
  if (!png) return fail(render_error("encoding the preview image", png.error().message));
  const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto written = core::atomic_write(*folder / "Preview.png", bytes, project::package_file_mode(package)); !written)
    return fail(SessionError(std::move(written.error())));
  return {};
}

}  // namespace kr::session

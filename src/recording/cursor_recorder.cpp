#include "recording/cursor_recorder.hpp"

#include <cstdio>
#include <system_error>

#include "core/files.hpp"
#include "core/private_files.hpp"
#include "recording/folder_json.hpp"
#include "recording/input_merge.hpp"
#include "recording/worker_thread.hpp"
#include "render/image.hpp"

namespace kr::recording {

namespace fs = std::filesystem;
using core::Json;

std::uint64_t cursor_content_hash(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string custom_cursor_id(std::uint64_t hash) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("custom-") + digits;
}

CursorStore::CursorStore(fs::path folder, RecorderLog log, double scale)
    : folder_(std::move(folder)), log_(std::move(log)), scale_(scale) {}

std::vector<project::CursorInfo> CursorStore::entries() const {
  std::lock_guard lock(saved_lock_);
  return entries_;
}

Result<void, RecordingError> write_cursors_json(const fs::path& folder, const std::vector<project::CursorInfo>& entries) {
  std::vector<Json> values;
  values.reserve(entries.size());
  for (const auto& entry : entries) {
    Json value = Json::object();
    value["id"] = entry.id;
    value["hotSpot"] = Json{{"x", recording_json_number(entry.hotSpot.x)}, {"y", recording_json_number(entry.hotSpot.y)}};
    value["standardSize"] = Json{{"width", recording_json_number(entry.standardSize.width)},
                                 {"height", recording_json_number(entry.standardSize.height)}};
    value["systemCursor"] = entry.systemCursor;
    for (const auto& [key, extra] : entry.extra)
      if (!value.contains(key)) value[key] = extra;
    values.push_back(recording_integerize_json_numbers(std::move(value)));
  }
  return write_json_array_file(folder / kCursorsFile, values);
}

Result<SavedCursor, RecordingError> save_cursor_image(CursorStore& store, std::string_view id, bool system_cursor,
                                                      const platform::CursorImage& image, std::uint64_t hash) {
  std::lock_guard lock(store.saved_lock_);
  if (auto known = store.ids_by_hash_.find(hash); known != store.ids_by_hash_.end())
    return SavedCursor{known->second, false};
  for (const auto& entry : store.entries_)
    if (entry.id == id) return SavedCursor{std::string(id), false};
  store.ids_by_hash_.emplace(hash, std::string(id));

  auto png = render::encode_png_rgba(image.rgba, image.width, image.height);
  if (!png) return fail(RecordingError::capture("cursor " + std::string(id) + ": png encode failed"));
  const fs::path png_path = store.folder_ / kCursorImagesFolder / (std::string(id) + ".png");
  const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto written = core::atomic_write(png_path, bytes, core::kPrivateFileMode); !written)
    return fail(RecordingError::io(png_path, written.error().text()));

  project::CursorInfo entry;
  entry.id = std::string(id);
  entry.hotSpot = {image.hotspot_x / store.scale_, image.hotspot_y / store.scale_};
  entry.standardSize = {image.width / store.scale_, image.height / store.scale_};
  entry.systemCursor = system_cursor;
  store.entries_.push_back(std::move(entry));
  KR_TRY(write_cursors_json(store.folder_, store.entries_));
  return SavedCursor{std::string(id), true};
}

CursorServices CursorServices::system() { return {platform::system_cursors(), platform::system_displays()}; }

void poll_cursor_once(CursorPollState& state, platform::CursorWatcher& watcher, const CursorChangeNotifier& notifier) {
  const auto handle = watcher.shown_cursor();
  if (!handle || *handle == 0 || handle == state.last_handle) return;
  std::optional<std::string> id;
  {
    std::lock_guard lock(state.cache_lock);
    if (auto cached = state.ids_by_handle.find(*handle); cached != state.ids_by_handle.end()) id = cached->second;
  }
  if (!id) {
    const auto image = watcher.shown_cursor_image(*handle);
    if (!image) {
      state.last_handle = handle;
      return;
    }
    const std::uint64_t hash = cursor_content_hash(image->rgba);
    const std::string proposed = custom_cursor_id(hash);
    const RecorderLog& log = state.store->log();
    if (auto saved = save_cursor_image(*state.store, proposed, false, *image, hash)) {
      // Only a picture written now is news; one known already (under this id
      // or another) is not logged again.
      if (saved->saved_now) log_notice(log, "CursorRecorder", "Saved new cursor image. id=" + proposed);
      id = std::move(saved->id);
    } else {
      log_warning(log, "CursorRecorder", "Could not save cursor " + proposed + ": " + saved.error().display());
      id = proposed;
    }
    std::lock_guard lock(state.cache_lock);
    if (state.ids_by_handle.size() > kCursorHandleCacheLimit) state.ids_by_handle.clear();
    state.ids_by_handle.emplace(*handle, *id);
  }
  bool changed = false;
  {
    std::lock_guard lock(state.current_lock);
    if (state.current_id != *id) {
      state.current_id = *id;
      changed = true;
    }
  }
  if (changed) notifier(*id);
  state.last_handle = handle;
}

namespace {

void cursor_poll_thread(CursorPollState& state, platform::CursorWatcher& watcher, const CursorChangeNotifier& notifier,
                        std::chrono::nanoseconds period) {
  using Clock = std::chrono::steady_clock;
  auto base = Clock::now();
  while (!state.stop.load(std::memory_order_acquire)) {
    const auto target = base + period;
    poll_cursor_once(state, watcher, notifier);
    const auto now = Clock::now();
    if (now < target) {
      std::this_thread::sleep_until(target);
      base = target;
    } else {
      base = now;  // a late tick starts the schedule anew: no burst of catch-up ticks
    }
  }
}

// The theme's picture of a standard cursor; the built-in arrow stands in
// for a missing arrow, so a machine without a theme still records.
std::optional<platform::CursorImage> system_cursor_image(const platform::CursorService& cursors,
                                                         const SystemCursor& cursor) {
  auto image = cursors.theme_cursor(cursor.x_name);
  if (!image && cursor.id == "arrow") image = platform::builtin_arrow_cursor();
  return image;
}

std::string scale_text(double scale) {
  // As a float is shown in the log: 1.5, 2, 1.25.
  char text[32];
  std::snprintf(text, sizeof text, "%g", scale);
  return text;
}

// Saves the theme's standard cursors into the store; false when none could
// be saved. A stop waits for it, so that a short take keeps them too.
bool preload_system_cursors(CursorPollState& state, const platform::CursorService& cursors) {
  CursorStore& store = *state.store;
  const RecorderLog& log = store.log();
  std::size_t loaded = 0;
  for (const SystemCursor& cursor : kSystemCursors) {
    const auto image = system_cursor_image(cursors, cursor);
    if (!image) continue;
    ++loaded;
    auto saved = save_cursor_image(store, cursor.id, true, *image, cursor_content_hash(image->rgba));
    if (!saved)
      log_warning(log, "CursorRecorder",
                  "Could not save cursor " + std::string(cursor.id) + ": " + saved.error().display());
  }
  const std::size_t saved = store.entries().size();
  if (saved == 0) {
    log_error(log, "CursorRecorder", "Could not render any system cursor; the cursor's pictures are not recorded.");
    return false;
  }
  log_notice(log, "CursorRecorder",
             "Preloaded system cursors. loaded=" + std::to_string(loaded) + " saved=" + std::to_string(saved) +
                 " scale=" + scale_text(store.scale()));
  return true;
}

void end_preload(CursorPollState& state) {
  {
    std::lock_guard lock(state.preload_lock);
    state.preloaded = true;
  }
  state.preload_done.notify_all();
}

}  // namespace

CursorRecorder::~CursorRecorder() { stop_cursor_recorder(*this); }

Result<CursorRecorder, RecordingError> start_cursor_recorder(const fs::path& folder, RecorderLog log,
                                                             CursorChangeNotifier notifier,
                                                             const CursorServices& services) {
  const fs::path images = folder / kCursorImagesFolder;
  if (auto made = core::create_private_folders(images); !made) return fail(RecordingError::io(images, made.error()));

  double scale = 1.0;
  for (const auto& monitor : services.displays.list_displays())
    if (monitor.primary) {
      scale = monitor.scale;
      break;
    }
  auto state = std::make_shared<CursorPollState>();
  state->store = std::make_shared<CursorStore>(folder, log, scale);

  CursorRecorder recorder;
  recorder.state_ = state;
  std::shared_ptr<platform::CursorWatcher> watcher;
  if (auto watching = services.cursors.watch_cursor()) {
    watcher = std::move(*watching);
  } else {
    log_warning(log, "CursorRecorder", "Could not watch the cursor: " + watching.error());
  }
  // The standard pictures are saved on the poll thread before it polls: on a
  // busy computer that takes seconds, which the recording's start must not
  // wait for. Until then the pointer's events carry "arrow".
  auto thread = spawn_worker_thread("kr-cursor-poll", [state, watcher, cursors = &services.cursors,
                                                       notifier = std::move(notifier), period = services.poll_period] {
    const bool preloaded = preload_system_cursors(*state, *cursors);
    end_preload(*state);
    if (preloaded && watcher) cursor_poll_thread(*state, *watcher, notifier, period);
  });
  if (!thread) return fail(thread.error());
  recorder.poll_ = std::move(*thread);
  return recorder;
}

void wait_for_cursor_preload(const CursorRecorder& recorder) {
  if (!recorder.state_) return;
  CursorPollState& state = *recorder.state_;
  std::unique_lock lock(state.preload_lock);
  state.preload_done.wait(lock, [&] { return state.preloaded; });
}

void stop_cursor_recorder(CursorRecorder& recorder) {
  if (recorder.state_) recorder.state_->stop.store(true, std::memory_order_release);
  if (recorder.poll_.joinable()) recorder.poll_.join();
}

}  // namespace kr::recording

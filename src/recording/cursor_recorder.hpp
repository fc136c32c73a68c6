#pragma once
// The cursor recorder: every distinct cursor picture shown while a recording
// runs, saved once as "cursors/<id>.png" in the recording folder and listed
// in "cursors.json", and each change of the shown cursor told to the input
// recorder, so that its pointer events carry the picture's id.
//
// At start the theme's standard cursors are saved under fixed names
// (`kSystemCursors`); any other picture is "custom-" and the 16 lower-case
// hex digits of the FNV-1a hash of its RGBA bytes. A picture is known by its
// bytes: an application cursor that looks exactly like a standard one gets
// the standard one's name. The thread "kr-cursor-poll" looks at the cursor
// 60 times a second; a cursor that did not change costs no request to the
// desktop (platform/cursors.hpp), and a handle seen before is not read again.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "platform/cursors.hpp"
#include "platform/displays.hpp"
#include "project/recording/cursor_index.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_config.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

inline constexpr std::string_view kCursorImagesFolder = "cursors";
inline constexpr std::string_view kCursorsFile = "cursors.json";
inline constexpr std::chrono::nanoseconds kCursorPollPeriod{16'667'000};
// The handle cache is emptied before an insertion beyond this many entries.
inline constexpr std::size_t kCursorHandleCacheLimit = 256;

// A standard cursor: its id in the recording and its X cursor name.
struct SystemCursor {
  std::string_view id;
  std::string_view x_name;
};

// The standard cursors saved at start, in this order.
inline constexpr std::array<SystemCursor, 14> kSystemCursors = {{
    {"arrow", "left_ptr"},
    {"iBeam", "xterm"},
    {"pointingHand", "hand2"},
    {"crosshair", "crosshair"},
    {"resizeLeftRight", "sb_h_double_arrow"},
    {"resizeUpDown", "sb_v_double_arrow"},
    {"windowResizeNorthWestSouthEast", "bottom_right_corner"},
    {"windowResizeNorthEastSouthWest", "bottom_left_corner"},
    {"openHand", "fleur"},
    {"operationNotAllowed", "crossed_circle"},
    {"busyButClickable", "left_ptr_watch"},
    {"wait", "watch"},
    {"help", "question_arrow"},
    {"upArrow", "sb_up_arrow"},
}};

// The 64-bit FNV-1a hash of `bytes`, byte by byte.
std::uint64_t cursor_content_hash(std::span<const std::uint8_t> bytes);

// "custom-" and `hash` as exactly 16 lower-case hex digits.
std::string custom_cursor_id(std::uint64_t hash);

// What `save_cursor_image` did: the id the picture is known by, and whether
// this call saved it (false when it was known already).
struct SavedCursor {
  std::string id;
  bool saved_now = false;
};

// The saved pictures of one recording. Shared by the start operation and
// the poll thread; every member is behind a lock.
class CursorStore {
 public:
  // `folder` is the recording folder; `scale` divides hot spots and sizes.
  CursorStore(std::filesystem::path folder, RecorderLog log, double scale);
  CursorStore(const CursorStore&) = delete;
  CursorStore& operator=(const CursorStore&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const RecorderLog& log() const { return log_; }
  double scale() const { return scale_; }

  // The entries saved so far, in order.
  std::vector<project::CursorInfo> entries() const;

 private:
  friend Result<SavedCursor, RecordingError> save_cursor_image(CursorStore& store, std::string_view id,
                                                                      bool system_cursor,
                                                                      const platform::CursorImage& image,
                                                                      std::uint64_t hash);
  std::filesystem::path folder_;
  RecorderLog log_;
  double scale_ = 1.0;
  mutable std::mutex saved_lock_;  // the content map and the entries
  std::unordered_map<std::uint64_t, std::string> ids_by_hash_;
  std::vector<project::CursorInfo> entries_;
};

// Registers a picture and returns the id it is known by: the id it was
// saved under when a picture with `hash` (or an entry named `id`) exists,
// writing nothing; otherwise `id`, after writing "cursors/<id>.png" (an
// 8-bit RGBA PNG, replacing a file of that name), appending the entry (hot
// spot and size divided by the scale) and rewriting "cursors.json". The
// picture counts as known from the start even when a later step fails.
// Errors: Capture "cursor <id>: png encode failed"; Io with the PNG's path;
// Io with the path of cursors.json (the entry stays and is written with the
// next picture; the previous file stays in place).
Result<SavedCursor, RecordingError> save_cursor_image(CursorStore& store, std::string_view id, bool system_cursor,
                                                      const platform::CursorImage& image, std::uint64_t hash);

// Writes `folder`/cursors.json anew through a temporary file: "[", a line
// break, each entry as compact JSON (keys sorted, whole numbers as integers)
// separated by "," and a line break, then a line break and "]".
Result<void, RecordingError> write_cursors_json(const std::filesystem::path& folder,
                                                const std::vector<project::CursorInfo>& entries);

// What the recorder asks of the system; tests pass fakes.
struct CursorServices {
  const platform::CursorService& cursors;
  const platform::DisplayService& displays;  // the primary monitor's scale
  std::chrono::nanoseconds poll_period = kCursorPollPeriod;

  static CursorServices system();
};

// What the poll thread keeps, shared with the controller for stopping.
struct CursorPollState {
  std::shared_ptr<CursorStore> store;
  std::mutex cache_lock;
  std::unordered_map<std::uint64_t, std::string> ids_by_handle;
  std::mutex current_lock;
  std::string current_id = "arrow";
  std::optional<std::uint64_t> last_handle;  // the poll thread's alone
  std::atomic<bool> stop{false};
  // Set once the standard cursors have been saved, or could not be.
  std::mutex preload_lock;
  std::condition_variable preload_done;
  bool preloaded = false;
};

// One look at the cursor: a new handle is looked up in the cache, else its
// picture is read, hashed and saved (a picture that cannot be read is only
// remembered as the last handle); a changed id is reported to `notifier`.
void poll_cursor_once(CursorPollState& state, platform::CursorWatcher& watcher, const CursorChangeNotifier& notifier);

// The controller's handle of a running cursor recorder. Move-only; dropping
// it stops it.
class CursorRecorder {
 public:
  CursorRecorder(CursorRecorder&&) noexcept = default;
  CursorRecorder& operator=(CursorRecorder&&) = delete;
  ~CursorRecorder();

  const std::shared_ptr<CursorPollState>& state() const { return state_; }

 private:
  friend Result<CursorRecorder, RecordingError> start_cursor_recorder(const std::filesystem::path&, RecorderLog,
                                                                      CursorChangeNotifier, const CursorServices&);
  friend void stop_cursor_recorder(CursorRecorder& recorder);
  friend void wait_for_cursor_preload(const CursorRecorder& recorder);
  CursorRecorder() = default;
  std::shared_ptr<CursorPollState> state_;
  std::thread poll_;
};

// Creates "cursors" in `folder` (Io with its path), takes the primary
// monitor's scale (1 without one) and starts "kr-cursor-poll" (Io at
// "thread" when it cannot), which first saves the theme's standard cursors
// (the built-in arrow stands in for a theme without "left_ptr"; a failed
// save is logged as the warning "Could not save cursor <id>: <error>"),
// logs the notice "Preloaded system cursors. loaded=<n> saved=<n>
// scale=<scale>", and then polls. It does so beside the recording, since on
// a busy computer the pictures take seconds: until then every id is "arrow".
// When nothing could be saved it logs the error "Could not render any system
// cursor; …" and ends, dropping `notifier` unused. A desktop whose cursor
// cannot be watched is logged as a warning and leaves the ids at "arrow".
Result<CursorRecorder, RecordingError> start_cursor_recorder(
    const std::filesystem::path& folder, RecorderLog log, CursorChangeNotifier notifier,
    const CursorServices& services = CursorServices::system());

// Blocks until the poll thread has saved the standard cursors (or found
// that it cannot).
void wait_for_cursor_preload(const CursorRecorder& recorder);

// Sets the stop flag and joins the poll thread, which ends after its tick.
// Repeating it does nothing.
void stop_cursor_recorder(CursorRecorder& recorder);

}  // namespace kr::recording

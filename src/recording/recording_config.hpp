#pragma once
// What the recording screen hands the recorder (`RecordingConfig`), the two
// clocks every recorded time is measured in, and the callable through which
// the cursor recorder tells the input recorder which cursor is showing.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/jobs.hpp"
#include "recording/capture_source.hpp"

namespace kr::recording {

struct RecordingConfig {
  std::filesystem::path output_dir;               // the recording folder to create and fill
  std::vector<std::uint32_t> excluded_window_ids;  // windows kept out of the capture
  std::string version;                            // "kestrova-0.1.65": the log and `ravazavizireVersion`
  std::optional<std::string> microphone;          // the microphone to record, by name; none: no microphone
  std::optional<std::string> camera;              // the camera to record, by name; none: no camera
  // A Window take's window (its id): its own picture is recorded, following
  // it, in the frame of `source` (the window's rectangle when it started).
  std::optional<std::uint32_t> window_id;
  CaptureSource source = CaptureSource::Display{};
  double quality = 0.85;                          // encoder quality factor; 0.85 is neutral
  std::uint32_t fps = 60;                         // frames per second; never 0
  bool system_audio = false;                      // record the system's sound
  bool capture_key_strokes = false;               // the input recorder also records keys
  bool record_input = false;                      // record input events and cursor images
  bool exclude_finder_desktop_icons = false;      // copied into the metadata
};

// The process clock: milliseconds since the process start instant, a
// monotonic reading taken once per process (the application marks it at
// start-up; the first reading of the clock marks it otherwise).
void mark_process_start();
std::chrono::steady_clock::time_point process_start_instant();
double process_time_ms();
// Milliseconds from `start` to `now`; 0 when `now` is earlier.
double process_time_ms_between(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);

// Unix time in milliseconds from the system's wall clock; 0 before 1970.
double unix_time_ms();
double unix_time_ms_at(std::chrono::system_clock::time_point time);

// The input recorder's message that a new cursor shows.
struct CursorChanged {
  std::string id;  // a system cursor's name or "custom-" and a hash (cursors.json)
};

// Calls send one CursorChanged to the input recorder; a failed send (the
// input recorder has stopped) is ignored.
class CursorChangeNotifier {
 public:
  explicit CursorChangeNotifier(std::function<void(CursorChanged)> send) : send_(std::move(send)) {}

  void operator()(std::string_view id) const {
    if (send_) send_(CursorChanged{std::string(id)});
  }
  // Sends once and lets go of the channel.
  void notify_once(std::string_view id) && {
    (*this)(id);
    send_ = nullptr;
  }

 private:
  std::function<void(CursorChanged)> send_;
};

// The notifier over a sender of the input recorder's channel, whose message
// type can be made from a CursorChanged.
template <class Message>
CursorChangeNotifier cursor_change_notifier(core::Sender<Message> sender) {
  return CursorChangeNotifier(
      [sender = std::move(sender)](CursorChanged change) { (void)sender.send(Message(std::move(change))); });
}

}  // namespace kr::recording

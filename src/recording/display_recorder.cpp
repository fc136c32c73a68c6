#include "recording/display_recorder.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>
#include <cstdlib>
#include <limits>

#include "media/ffmpeg.hpp"
#include "recording/debug_form.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/grab_stream.hpp"
#include "recording/recover_recording.hpp"
#include "recording/worker_thread.hpp"

namespace kr::recording {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kChannelBase = "channel-1-display";

// While the encoder is behind, a fresh grab joins the full queue (and the
// waiting frame in the thinnest place is dropped) once the newest waiting
// frame is this old, or one and a half times the encoder's recent time per
// frame when that is longer (at most `kFreshGrabLongest`): an encoder that
// keeps taking frames, however slowly, is fed one fresh grab per frame it
// takes, evenly spaced, and only one that stalls has its waiting frames
// thinned.
constexpr auto kFreshGrab = std::chrono::milliseconds(100);
// Frames of at least this many bytes are lent to the encoder's pipe
// (`FfmpegChild::lend_stdin`) instead of copied into it.
constexpr std::size_t kLendFrameBytes = 64 * 1024;
// The least time between two frames' times, which is the nominal frame
// length the encoder is given ("-r 1000").
constexpr std::uint64_t kShortestFrameUs = 1000;
constexpr auto kFreshGrabLongest = std::chrono::milliseconds(200);

// round(value) as i64, half away from zero, saturating; NaN gives 0.
std::int64_t round_to_i64(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // 2^63 is exactly representable; everything at or above it saturates.
  if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// A side of the region: rounded, held to u32, even, at least 2.
std::uint32_t region_side(double points, double scale) {
  double pixels = std::round(points * scale);
  if (!(pixels >= 0)) pixels = 0;  // NaN too
  pixels = std::min(pixels, 4294967295.0);
  const auto side = static_cast<std::uint32_t>(pixels) & ~std::uint32_t{1};
  return side < 3 ? 2 : side;
}

// The log's form of a float: "1.5", and "1" rather than "1.0".
std::string log_number(double value) {
  std::string text = debug_float(value);
  if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

// Window ids are 32-bit handles widened with their sign.
platform::WindowHandle window_handle(std::uint32_t id) {
  return static_cast<platform::WindowHandle>(static_cast<std::int64_t>(static_cast<std::int32_t>(id)));
}

std::string region_text(const DisplayRegion& region) {
  return "(" + std::to_string(region.x) + ", " + std::to_string(region.y) + ", " + std::to_string(region.width) +
         ", " + std::to_string(region.height) + ")";
}

}  // namespace

DisplayRegion display_region(const Rect& bounds, double scale, const platform::Rect& monitor) {
  DisplayRegion region;
  region.x = round_to_i64(bounds.x * scale);
  region.y = round_to_i64(bounds.y * scale);
  region.width = region_side(bounds.width, scale);
  region.height = region_side(bounds.height, scale);
  // Wrapping is harmless here: the offsets only reach the log.
  region.offset_x = static_cast<std::int64_t>(static_cast<std::uint64_t>(region.x) -
                                              static_cast<std::uint64_t>(round_to_i64(monitor.x)));
  region.offset_y = static_cast<std::int64_t>(static_cast<std::uint64_t>(region.y) -
                                              static_cast<std::uint64_t>(round_to_i64(monitor.y)));
  return region;
}

std::uint64_t display_bitrate(std::uint32_t width_px, std::uint32_t height_px, double quality) {
  return capture_bitrate(width_px, height_px, quality);
}

std::vector<std::string> display_input_args(const DisplayCaptureSettings&) {
  // The stream's header says everything: no probing, so that the encoder
  // takes the first frame at once.
  return {"-y", "-f", "matroska", "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:0"};
}

std::vector<std::string> display_output_args(const DisplayCaptureSettings& settings, std::string_view encoder,
                                             std::uint64_t session) {
  // The grabber hands BT.709 limited-range YUV already, as the stream is
  // tagged: only a size that differs is scaled.
  std::vector<std::string> args;
  if (settings.region.width != settings.width_px || settings.region.height != settings.height_px) {
    args = {"-vf", "scale=" + std::to_string(settings.width_px) + ":" + std::to_string(settings.height_px) +
                       ":flags=bicubic"};
  }
  // Every frame keeps its grab time, in the stream's microseconds: a frame
  // the recorder dropped leaves a gap, never a copy of the one before, and
  // two frames never share a time. ffmpeg gives each frame the nominal
  // length of its frame rate; the segmenter takes a segment's last frame at
  // that length, so it must be no longer than the time to the next frame,
  // which is a millisecond at least.
  args.insert(args.end(), {"-fps_mode", "passthrough", "-enc_time_base", "-1", "-r", "1000"});
  const std::uint64_t bitrate = display_bitrate(settings.width_px, settings.height_px, settings.quality);
  std::vector<std::string> encoding = h264_encoder_args(kChannelBase, bitrate, encoder, session);
  if (encoder == "libx264") {
    // The low-latency tuning encodes each frame in slices, one frame at a
    // time, which keeps only a few cores busy: at 1080p60 it falls behind
    // even on a quiet machine. Frame threads and the faster preset keep up
    // (on a busy computer the faster preset keeps a third more frames);
    // without B-frames every frame is written in order, and the video's
    // first frame is its time 0.
    const auto tune = std::find(encoding.begin(), encoding.end(), "-tune");
    if (tune != encoding.end() && tune + 1 != encoding.end()) encoding.erase(tune, tune + 2);
    const auto preset = std::find(encoding.begin(), encoding.end(), "-preset");
    if (preset != encoding.end() && preset + 1 != encoding.end()) *(preset + 1) = "superfast";
    const auto profile = std::find(encoding.begin(), encoding.end(), "-profile:v");
    encoding.insert(profile, {"-bf", "0"});
  }
  for (std::string& a : encoding) args.push_back(std::move(a));
  return args;
}

std::vector<std::string> display_capture_args(const DisplayCaptureSettings& settings, std::string_view encoder,
                                              std::uint64_t session) {
  std::vector<std::string> args = display_input_args(settings);
  for (std::string& a : display_output_args(settings, encoder, session)) args.push_back(std::move(a));
  return args;
}

std::optional<std::string> no_composite_notice(bool own_windows_show, bool window_place_recorded) {
  if (!own_windows_show && !window_place_recorded) return std::nullopt;
  std::string text = "This X server has no Composite extension, so ";
  if (own_windows_show) text += "the program's own windows show in the recording";
  if (own_windows_show && window_place_recorded) text += ", and ";
  if (window_place_recorded) text += "the window's place on the screen is recorded with whatever covers it";
  return text + ".";
}

std::size_t grab_queue_frames(std::size_t frame_bytes, std::uint32_t fps) {
  const std::size_t by_memory = frame_bytes == 0 ? kGrabQueueBytes : kGrabQueueBytes / frame_bytes;
  return std::max<std::size_t>(2, std::min<std::size_t>(by_memory, 2 * std::size_t{fps}));
}

DisplayCaptureServices DisplayCaptureServices::system() {
  const char* display = std::getenv("DISPLAY");
  return {platform::system_displays(), platform::system_windows(), display != nullptr ? display : ""};
}

Result<std::unique_ptr<DisplayRecorder>, RecordingError> create_display_recorder(
    const RecordingConfig& config, const DisplayPlan& plan, const platform::Display& display, RecorderLog log,
    const DisplayCaptureServices& services) {
  if (display.id != plan.display_id) {
    return fail(RecordingError::invalid_config("display " + std::to_string(plan.display_id) + " not found"));
  }
  if (services.x_display.empty()) return fail(RecordingError::invalid_config("no X display is set (DISPLAY)"));

  DisplayCaptureSettings settings;
  settings.x_display = services.x_display;
  settings.region = display_region(plan.bounds, display.scale, display.pixels);
  settings.width_px = plan.width_px;
  settings.height_px = plan.height_px;
  settings.fps = std::max<std::uint32_t>(config.fps, 1);
  settings.quality = config.quality;

  std::shared_ptr<const platform::ScreenGrabberService> grabbers = services.grabbers;
  if (!grabbers) grabbers = platform::x11_screen_grabber_service(services.x_display);
  std::unique_ptr<DisplayRecorder> recorder(new DisplayRecorder(plan, CaptureBackend::X11Grab{}, std::move(settings),
                                                                std::move(log), services.windows,
                                                                std::move(grabbers)));
  bool exclusion_unsupported = false;
  for (std::uint32_t id : config.excluded_window_ids) {
    const platform::WindowHandle handle = window_handle(id);
    auto excluded = services.windows.set_excluded_from_capture(handle, true);
    if (excluded) recorder->excluded_windows_.push_back(handle);
    else exclusion_unsupported = true;
  }
  recorder->scene_.hidden_windows = recorder->excluded_windows_;
  log_notice(recorder->log_, kDisplayRecorderSource,
             debug_text(recorder->backend_) + " region=" + region_text(recorder->settings_.region) +
                 " monitorOffset=(" + std::to_string(recorder->settings_.region.offset_x) + ", " +
                 std::to_string(recorder->settings_.region.offset_y) + ") scale=" + log_number(display.scale) +
                 " excludedWindows=" + std::to_string(recorder->excluded_windows_.size()) +
                 " plan=" + debug_text(plan));
  bool window_unsupported = false;
  if (config.window_id) {
    if (recorder->grabbers_->windows_apart()) {
      recorder->scene_.window = window_handle(*config.window_id);
      log_notice(recorder->log_, kDisplayRecorderSource,
                 "Recording the window " + std::to_string(*config.window_id) + " itself, wherever it moves.");
    } else {
      window_unsupported = true;
    }
  }
  recorder->capture_notice_ = no_composite_notice(exclusion_unsupported, window_unsupported);
  if (recorder->capture_notice_) log_warning(recorder->log_, kDisplayRecorderSource, *recorder->capture_notice_);
  return recorder;
}

// One session: the grabbing thread puts frames into the queue by the
// clock, the encoding thread takes them out into the encoder's input.
struct DisplaySession {
  struct Frame {
    std::vector<std::byte> pixels;
    std::chrono::steady_clock::time_point grabbed;
  };

  DisplaySession(FfmpegChild encoder, std::unique_ptr<platform::ScreenGrabber> screen)
      : child(std::move(encoder)), grabber(std::move(screen)) {}

  FfmpegChild child;
  std::unique_ptr<platform::ScreenGrabber> grabber;
  std::chrono::steady_clock::time_point origin;  // the first grab
  std::chrono::steady_clock::duration period;
  std::size_t capacity = 2;
  std::filesystem::path folder;
  std::string file_prefix;  // "channel-1-display-<n>"

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Frame> queue;                // oldest first
  std::chrono::steady_clock::time_point last_taken;  // the grab of the frame the encoder took last
  std::optional<std::chrono::steady_clock::time_point> last_take_at;  // when the encoder took it
  std::chrono::steady_clock::duration take_interval{};  // its recent time per frame
  std::vector<std::vector<std::byte>> free_buffers;
  // Frames lent to the encoder's pipe that it may still be reading, with
  // the count of bytes handed over when each was; they go with the session,
  // after the encoder has ended.
  struct Lent {
    std::vector<std::byte> pixels;
    std::uint64_t end = 0;
  };
  std::deque<Lent> lent;
  std::uint64_t handed = 0;  // bytes handed to the encoder after its header
  bool stop_grabbing = false;
  bool stop_encoding = false;
  bool encoding_ended = false;  // the encoding thread has returned
  std::optional<std::string> grab_failure;
  std::optional<std::error_code> write_failure;
  std::uint64_t written = 0;
  std::atomic<std::uint64_t> dropped{0};
  std::uint64_t late_slots = 0;  // of `dropped`: slots the grabs themselves passed
  std::uint64_t grabs = 1;       // the first one included
  std::chrono::steady_clock::duration grabbing_time{};  // spent in grabs
  // The longest time from one grab's start to the next one's.
  std::chrono::steady_clock::duration longest_between_grabs{};
  std::atomic<double> last_drop_ms{-1};
  // When the encoder had taken its first frame, and the longest time it
  // took for one frame (from the end of the frame before), with the end of
  // that frame: where the video's stretches without frames come from.
  std::optional<std::chrono::steady_clock::time_point> first_taken;
  std::chrono::steady_clock::duration slowest_take{};
  std::chrono::steady_clock::time_point slowest_take_end{};
  std::chrono::steady_clock::time_point previous_taken{};
  // Set once the poll found the encoder or grabber dead.
  std::optional<RecordingError> ended_early;

  std::thread grabbing;
  std::thread encoding;

  // A buffer to grab into: a free one, else the oldest waiting frame's,
  // which is dropped. Called with `mutex` held.
  std::vector<std::byte> take_buffer(std::size_t bytes) {
    if (!free_buffers.empty()) {
      std::vector<std::byte> buffer = std::move(free_buffers.back());
      free_buffers.pop_back();
      return buffer;
    }
    if (queue.size() >= capacity) {
      std::vector<std::byte> buffer = std::move(queue.front().pixels);
      queue.pop_front();
      count_drops(1);
      return buffer;
    }
    return std::vector<std::byte>(bytes);
  }

  // Makes room for a frame grabbed at `newest`: drops the waiting frame
  // whose neighbours lie closest together (the frame the encoder took last
  // before the first, `newest` after the last), so that the frames kept
  // through a stall of the encoder stay spread over it. Called with `mutex`
  // held and the queue full.
  void drop_thinnest(std::chrono::steady_clock::time_point newest) {
    std::size_t thinnest = 0;
    auto narrowest = std::chrono::steady_clock::duration::max();
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const auto before = i == 0 ? last_taken : queue[i - 1].grabbed;
      const auto after = i + 1 == queue.size() ? newest : queue[i + 1].grabbed;
      if (after - before < narrowest) {
        narrowest = after - before;
        thinnest = i;
      }
    }
    free_buffers.push_back(std::move(queue[thinnest].pixels));
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(thinnest));
    count_drops(1);
  }

  // Keeps the encoder's recent time per frame, from the instant it takes
  // frame after frame. Called with `mutex` held.
  void note_take(std::chrono::steady_clock::time_point now) {
    if (last_take_at) {
      const auto interval = now - *last_take_at;
      take_interval = take_interval == std::chrono::steady_clock::duration::zero()
                          ? interval
                          : (take_interval * 4 + interval) / 5;
    }
    last_take_at = now;
  }

  // How old the newest waiting frame of a full queue gets before a fresh
  // grab joins it (`kFreshGrab`). Called with `mutex` held.
  std::chrono::steady_clock::duration fresh_grab_age() const {
    const std::chrono::steady_clock::duration paced = take_interval * 3 / 2;
    return std::clamp<std::chrono::steady_clock::duration>(paced, kFreshGrab, kFreshGrabLongest);
  }

  void count_drops(std::uint64_t frames) {
    dropped.fetch_add(frames, std::memory_order_relaxed);
    last_drop_ms.store(process_time_ms(), std::memory_order_relaxed);
  }

  void grab_loop() {
    const std::size_t bytes = grabber->frame_bytes();
    std::uint64_t slot = 1;
    auto previous_grab = origin;
    std::unique_lock lock(mutex);
    while (true) {
      const auto due = origin + period * static_cast<std::int64_t>(slot);
      if (changed.wait_until(lock, due, [&] { return stop_grabbing; })) return;
      if (queue.size() >= capacity && queue.back().grabbed + fresh_grab_age() > due) {
        // The encoder is behind and the newest waiting frame is fresh: this
        // slot is skipped without a grab, which would only take the
        // processor from the encoder. An older one gives its place to a
        // fresh grab (the oldest waiting frame is dropped), so that no
        // stretch of the video lacks a frame for long.
        count_drops(1);
        ++slot;
        continue;
      }
      std::vector<std::byte> buffer = take_buffer(bytes);
      lock.unlock();
      const auto grabbed = std::chrono::steady_clock::now();
      longest_between_grabs = std::max(longest_between_grabs, grabbed - previous_grab);
      previous_grab = grabbed;
      auto done = grabber->grab(buffer);
      grabbing_time += std::chrono::steady_clock::now() - grabbed;
      ++grabs;
      // A grab that ends within a later slot's time grabs that slot at once,
      // late (its frame keeps the time it was grabbed at); only slots whose
      // whole time has passed are skipped, and later grabs stay on their
      // times.
      const auto after = std::chrono::steady_clock::now();
      const auto now_slot = static_cast<std::uint64_t>((after - origin) / period);
      const std::uint64_t next = std::max(slot + 1, now_slot);
      if (next > slot + 1) {
        count_drops(next - slot - 1);
        late_slots += next - slot - 1;
      }
      slot = next;
      lock.lock();
      if (!done) {
        grab_failure = done.error().text();
        changed.notify_all();
        return;
      }
      if (queue.size() >= capacity) drop_thinnest(grabbed);
      queue.push_back({std::move(buffer), grabbed});
      changed.notify_all();
    }
  }

  void encode_loop() {
    const std::size_t bytes = grabber->frame_bytes();
    // Frames are lent to the encoder's pipe, not copied into it, once they
    // are larger than a few pages.
    const std::size_t pipe_bytes = bytes >= kLendFrameBytes ? child.stdin_pipe_capacity() : 0;
    std::optional<std::uint64_t> last_us;
    std::unique_lock lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return !queue.empty() || stop_encoding; });
      if (queue.empty()) {
        encoding_ended = true;
        changed.notify_all();
        return;
      }
      Frame frame = std::move(queue.front());
      queue.pop_front();
      last_taken = frame.grabbed;
      note_take(std::chrono::steady_clock::now());
      lock.unlock();
      // Microseconds after the first grab, each at least the nominal frame
      // length the encoder is told of after the one before.
      std::uint64_t us = static_cast<std::uint64_t>(std::max<std::int64_t>(
          0, std::chrono::duration_cast<std::chrono::microseconds>(frame.grabbed - origin).count()));
      if (last_us && us < *last_us + kShortestFrameUs) us = *last_us + kShortestFrameUs;
      last_us = us;
      const auto header = grab_frame_header(us, bytes);
      auto sent = child.write_stdin(std::span<const std::byte>(header));
      if (sent && pipe_bytes > 0) sent = child.lend_stdin(std::span<const std::byte>(frame.pixels));
      else if (sent) sent = child.write_stdin(std::span<const std::byte>(frame.pixels));
      handed += header.size() + bytes;
      const auto taken = std::chrono::steady_clock::now();
      lock.lock();
      if (!first_taken) {
        first_taken = taken;
      } else if (taken - previous_taken > slowest_take) {
        slowest_take = taken - previous_taken;
        slowest_take_end = taken;
      }
      previous_taken = taken;
      if (pipe_bytes > 0) {
        // A lent frame is free again once more than the pipe holds has been
        // handed over after it: the encoder has read all of it then.
        lent.push_back({std::move(frame.pixels), handed});
        while (!lent.empty() && lent.front().end + pipe_bytes <= handed) {
          free_buffers.push_back(std::move(lent.front().pixels));
          lent.pop_front();
        }
      } else {
        free_buffers.push_back(std::move(frame.pixels));
      }
      if (!sent) {
        write_failure = sent.error();
        // Nothing more reaches the encoder: what waits is dropped.
        count_drops(queue.size());
        for (Frame& rest : queue) free_buffers.push_back(std::move(rest.pixels));
        queue.clear();
        stop_encoding = true;
        stop_grabbing = true;
        encoding_ended = true;
        changed.notify_all();
        return;
      }
      ++written;
      changed.notify_all();
    }
  }

  // " The encoder took its first frame <n> ms after the first grab, and
  // one frame in <n> ms at most (ending <n> ms after the first grab)."
  // Called once the encoding thread has ended.
  std::string encoder_timing() const {
    if (!first_taken) return " The encoder took no frame.";
    auto ms = [](std::chrono::steady_clock::duration d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    std::string text = " The encoder took its first frame " + ms(*first_taken - origin) + " ms after the first grab";
    if (slowest_take > std::chrono::steady_clock::duration::zero())
      text += ", and one frame in " + ms(slowest_take) + " ms at most (ending " + ms(slowest_take_end - origin) +
              " ms after the first grab)";
    return text + ".";
  }

  // The size of the session's files: it grows while the encoder writes.
  std::uint64_t files_size() const {
    std::uint64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(file_prefix + "-") && !name.starts_with(file_prefix + ".")) continue;
      const auto size = entry.file_size(error);
      if (!error) total += size;
    }
    return total;
  }
};

DisplayRecorder::DisplayRecorder(DisplayPlan plan, CaptureBackend backend, DisplayCaptureSettings settings,
                                 RecorderLog log, const platform::WindowService& windows,
                                 std::shared_ptr<const platform::ScreenGrabberService> grabbers)
    : plan_(std::move(plan)), backend_(backend), settings_(std::move(settings)), log_(std::move(log)),
      windows_(&windows), grabbers_(std::move(grabbers)) {}

DisplayRecorder::~DisplayRecorder() { shutdown_display_recorder(*this); }

std::optional<std::string> DisplayRecorder::last_error() const {
  std::lock_guard lock(error_mutex_);
  return last_error_;
}

std::uint64_t DisplayRecorder::frames_dropped() const {
  std::uint64_t total = dropped_before_.load(std::memory_order_relaxed);
  std::lock_guard lock(session_mutex_);
  if (session_) total += session_->dropped.load(std::memory_order_relaxed);
  return total;
}

std::optional<double> DisplayRecorder::last_drop_ms() const {
  std::lock_guard lock(session_mutex_);
  double at = last_drop_before_;
  if (session_) at = std::max(at, session_->last_drop_ms.load(std::memory_order_relaxed));
  if (at < 0) return std::nullopt;
  return at;
}

void DisplayRecorder::remember_failure(const RecordingError& error) {
  std::lock_guard lock(error_mutex_);
  last_error_ = error.display();
}

namespace {

RecordingError grab_error(std::string_view sentence) {
  return RecordingError::capture(std::string(kDisplayRecorderSource) + ": " + std::string(sentence));
}

}  // namespace

Result<std::unique_ptr<platform::ScreenGrabber>> DisplayRecorder::open_grabber() const {
  const DisplayRegion& r = settings_.region;
  return grabbers_->open_grabber({r.x, r.y, r.width, r.height}, scene_);
}

void DisplayRecorder::open_grabber_ahead() {
  {
    std::lock_guard lock(session_mutex_);
    if (grabber_) return;
  }
  auto grabber = open_grabber();
  if (!grabber) return;
  std::lock_guard lock(session_mutex_);
  if (!grabber_) grabber_ = std::move(*grabber);
}

Result<DisplaySessionEnd, RecordingError> DisplayRecorder::stop_session(std::unique_ptr<DisplaySession> session) {
  {
    std::lock_guard lock(session->mutex);
    session->stop_grabbing = true;
    session->changed.notify_all();
  }
  if (session->grabbing.joinable()) session->grabbing.join();
  {
    std::unique_lock lock(session->mutex);
    session->stop_encoding = true;
    session->changed.notify_all();
    // The frames grabbed go to the encoder before its input closes, for as
    // long as it takes them.
    std::uint64_t written = session->written;
    auto last_progress = std::chrono::steady_clock::now();
    while (!session->queue.empty() && !session->encoding_ended) {
      waiting_->store(session->queue.size(), std::memory_order_relaxed);
      session->changed.wait_for(lock, std::chrono::milliseconds(100));
      const auto now = std::chrono::steady_clock::now();
      if (session->written != written) {
        written = session->written;
        last_progress = now;
      } else if (now - last_progress >= stall_deadline_) {
        log_warning(log_, kDisplayRecorderSource, "The encoder took no frame for a while; it is stopped.");
        session->child.kill_now();
        last_progress = now;
      }
    }
  }
  if (session->encoding.joinable()) session->encoding.join();
  waiting_->store(0, std::memory_order_relaxed);
  DisplaySessionEnd end;
  end.frames = session->written;
  end.dropped = session->dropped.load(std::memory_order_relaxed);
  log_notice(log_, kDisplayRecorderSource,
             "Grabbed " + std::to_string(session->grabs) + " frames in " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(session->grabbing_time).count()) +
                 " ms, at most " +
                 std::to_string(
                     std::chrono::duration_cast<std::chrono::milliseconds>(session->longest_between_grabs).count()) +
                 " ms apart; skipped " + std::to_string(session->late_slots) + " slots the grabs passed and " +
                 std::to_string(end.dropped - session->late_slots) + " the encoder could not take." +
                 session->encoder_timing());
  {
    std::lock_guard lock(session_mutex_);
    dropped_before_.fetch_add(end.dropped, std::memory_order_relaxed);
    last_drop_before_ = std::max(last_drop_before_, session->last_drop_ms.load(std::memory_order_relaxed));
  }
  // A grabber that still reads the screen serves the next session.
  if (!session->grab_failure) {
    std::lock_guard lock(session_mutex_);
    if (!grabber_) grabber_ = std::move(session->grabber);
  }
  session->grabber.reset();
  DisplaySession* raw = session.get();
  auto stopped = finish_ffmpeg_while_progressing(std::move(session->child), [raw] { return raw->files_size(); },
                                                 stall_deadline_);
  // The segments say how long they are; ffmpeg's playlist may not.
  const std::string playlist = session->file_prefix + ".m3u8";
  if (stopped && playlist_finished(session->folder / playlist)) {
    if (auto restated = restate_playlist_lengths(session->folder, playlist); !restated)
      log_warning(log_, kDisplayRecorderSource,
                  "The playlist's segment lengths could not be stated anew: " + restated.error().display());
  }
  // A failure found earlier is the session's failure.
  if (session->ended_early) return fail(std::move(*session->ended_early));
  if (session->grab_failure) return fail(grab_error(*session->grab_failure));
  if (!stopped) return fail(std::move(stopped.error()));
  return end;
}

namespace {

// An encoder of session `session` in `folder` that has its stream's header
// and waits for the first frame.
Result<FfmpegChild, RecordingError> start_encoder(const DisplayCaptureSettings& settings, const RecorderLog& log,
                                                  std::uint64_t session, const std::filesystem::path& folder) {
  KR_TRY_ASSIGN(FfmpegChild child, spawn_ffmpeg(display_capture_args(settings, video_encoder_name(), session), folder,
                                                log, std::string(kDisplayRecorderSource), {.takes_commands = false}));
  const std::string header = grab_stream_header(settings.region.width, settings.region.height, settings.fps);
  if (auto sent = child.write_stdin(header); !sent) {
    log_warning(log, kDisplayRecorderSource, "The encoder did not take the stream: " + sent.error().message());
  }
  return child;
}

}  // namespace

Result<void, RecordingError> prepare_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                     const std::filesystem::path& folder) {
  recorder.open_grabber_ahead();
  {
    std::lock_guard lock(recorder.session_mutex_);
    if (recorder.prepared_ && recorder.prepared_->session == session && recorder.prepared_->folder == folder) return {};
  }
  KR_TRY_ASSIGN(FfmpegChild child, start_encoder(recorder.settings_, recorder.log_, session, folder));
  std::optional<DisplayRecorder::PreparedEncoder> earlier;
  {
    std::lock_guard lock(recorder.session_mutex_);
    earlier = std::exchange(recorder.prepared_, DisplayRecorder::PreparedEncoder{session, folder, std::move(child)});
  }
  if (earlier) (void)kill_ffmpeg(std::move(earlier->child));
  return {};
}

Result<double, RecordingError> begin_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                     const std::filesystem::path& folder) {
  const DisplayCaptureSettings& settings = recorder.settings_;
  std::optional<DisplayRecorder::PreparedEncoder> prepared;
  {
    std::lock_guard lock(recorder.session_mutex_);
    prepared = std::exchange(recorder.prepared_, std::nullopt);
  }
  // The encoder prepared for this session is taken; one prepared for
  // another is stopped.
  std::optional<FfmpegChild> ready;
  if (prepared && prepared->session == session && prepared->folder == folder) ready.emplace(std::move(prepared->child));
  else if (prepared) (void)kill_ffmpeg(std::move(prepared->child));
  std::unique_ptr<platform::ScreenGrabber> open;
  {
    std::lock_guard lock(recorder.session_mutex_);
    open = std::move(recorder.grabber_);
  }
  auto grabber = open ? Result<std::unique_ptr<platform::ScreenGrabber>>(std::move(open)) : recorder.open_grabber();
  if (!grabber) {
    if (ready) (void)kill_ffmpeg(std::move(*ready));
    return fail(grab_error(grabber.error().text()));
  }
  if (!ready) {
    KR_TRY_ASSIGN(FfmpegChild child, start_encoder(settings, recorder.log_, session, folder));
    ready.emplace(std::move(child));
  }
  FfmpegChild child = std::move(*ready);
  auto state = std::make_unique<DisplaySession>(std::move(child), std::move(*grabber));
  state->period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / settings.fps));
  state->capacity = grab_queue_frames(state->grabber->frame_bytes(), settings.fps);
  state->folder = folder;
  state->file_prefix = std::string(kChannelBase) + "-" + std::to_string(session);

  // The first frame is grabbed here: its time is the video's time 0.
  std::vector<std::byte> first(state->grabber->frame_bytes());
  state->origin = std::chrono::steady_clock::now();
  if (auto grabbed = state->grabber->grab(first); !grabbed) {
    (void)kill_ffmpeg(std::move(state->child));
    return fail(grab_error(grabbed.error().text()));
  }
  state->queue.push_back({std::move(first), state->origin});

  DisplaySession* raw = state.get();
  auto encoding = spawn_worker_thread("display-encode", [raw] { raw->encode_loop(); });
  if (!encoding) {
    (void)kill_ffmpeg(std::move(state->child));
    return fail(encoding.error());
  }
  state->encoding = std::move(*encoding);
  auto grabbing = spawn_worker_thread("display-grab", [raw] { raw->grab_loop(); });
  if (!grabbing) {
    (void)recorder.stop_session(std::move(state));
    return fail(grabbing.error());
  }
  state->grabbing = std::move(*grabbing);

  const double origin_ms =
      std::chrono::duration<double, std::milli>(state->origin - process_start_instant()).count();
  std::unique_ptr<DisplaySession> earlier;
  {
    std::lock_guard lock(recorder.session_mutex_);
    earlier = std::exchange(recorder.session_, std::move(state));
  }
  if (earlier) (void)recorder.stop_session(std::move(earlier));
  return origin_ms;
}

Result<DisplaySessionEnd, RecordingError> end_display_session(DisplayRecorder& recorder) {
  std::unique_ptr<DisplaySession> session;
  {
    std::lock_guard lock(recorder.session_mutex_);
    session = std::exchange(recorder.session_, nullptr);
  }
  if (!session) return DisplaySessionEnd{};
  auto stopped = recorder.stop_session(std::move(session));
  if (!stopped) recorder.remember_failure(stopped.error());
  return stopped;
}

void shutdown_display_recorder(DisplayRecorder& recorder) {
  std::unique_ptr<DisplaySession> session;
  {
    std::lock_guard lock(recorder.session_mutex_);
    session = std::exchange(recorder.session_, nullptr);
  }
  if (session) (void)recorder.stop_session(std::move(session));
  std::optional<DisplayRecorder::PreparedEncoder> prepared;
  {
    std::lock_guard lock(recorder.session_mutex_);
    prepared = std::exchange(recorder.prepared_, std::nullopt);
  }
  if (prepared) (void)kill_ffmpeg(std::move(prepared->child));
  {
    std::lock_guard lock(recorder.session_mutex_);
    recorder.grabber_.reset();
  }
  for (platform::WindowHandle handle : recorder.excluded_windows_) {
    (void)recorder.windows_->set_excluded_from_capture(handle, false);
  }
  recorder.excluded_windows_.clear();
}

std::optional<std::string> poll_display_recorder(DisplayRecorder& recorder) {
  {
    std::lock_guard lock(recorder.session_mutex_);
    DisplaySession* session = recorder.session_.get();
    if (session && !session->ended_early) {
      std::optional<RecordingError> failure;
      {
        std::lock_guard state(session->mutex);
        if (session->grab_failure) failure = grab_error(*session->grab_failure);
      }
      // A look that fails tells nothing about the encoder; the session end
      // will wait for it properly.
      auto status = session->child.try_wait();
      if (!failure && status && *status) {
        auto judged = ffmpeg_exit_result(kDisplayRecorderSource, **status);
        failure = judged ? RecordingError::capture(std::string(kDisplayRecorderSource) +
                                                   ": ffmpeg stopped encoding before the session ended")
                         : std::move(judged.error());
      }
      if (failure) {
        log_error(recorder.log_, kDisplayRecorderSource, failure->display());
        recorder.remember_failure(*failure);
        session->ended_early = std::move(failure);
      }
    }
  }
  return recorder.last_error();
}

}  // namespace kr::recording

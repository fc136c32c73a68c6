#include "recording/display_recorder.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>

#include "media/ffmpeg.hpp"
#include "media/writer.hpp"
#include "recording/debug_form.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_tools.hpp"

namespace kr::recording {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kChannelBase = "channel-1-display";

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

std::vector<std::string> display_input_args(const DisplayCaptureSettings& settings) {
  const DisplayRegion& region = settings.region;
  return {"-y",
          "-f",
          "x11grab",
          "-draw_mouse",
          "0",
          "-framerate",
          std::to_string(settings.fps),
          // The grabber's format is known without probing: it opens, and
          // reports its first grab, at once instead of after half a second
          // of frames.
          "-probesize",
          "32",
          "-video_size",
          std::to_string(region.width) + "x" + std::to_string(region.height),
          "-i",
          settings.x_display + "+" + std::to_string(region.x) + "," + std::to_string(region.y)};
}

std::vector<std::string> display_output_args(const DisplayCaptureSettings& settings, std::string_view encoder,
                                             std::uint64_t session) {
  // The screen's RGB becomes BT.709 limited-range YUV, as the stream is
  // tagged; ffmpeg's own default conversion would use BT.601 and every
  // player honouring the tags would show shifted colours (pure green as
  // 0, 215, 0).
  //
  // Every grab goes to the slot of the frame grid nearest to the time it was
  // grabbed (the fps filter): a slot without a grab repeats the one before,
  // a second grab for one slot is dropped. ffmpeg's own constant-rate output
  // alone puts each grab into the next free slot, so the grabs that come in
  // a burst after a stall (the encoder's start stalls the grabber) push
  // every later picture one or two frames behind its time for the rest of
  // the session.
  const std::string fps = std::to_string(settings.fps);
  std::vector<std::string> args{"-vf"};
  if (settings.region.width != settings.width_px || settings.region.height != settings.height_px) {
    args.push_back("fps=" + fps + ",scale=" + std::to_string(settings.width_px) + ":" +
                   std::to_string(settings.height_px) + ":flags=bicubic:out_color_matrix=bt709:out_range=tv");
  } else {
    args.push_back("fps=" + fps + "," + std::string(media::kBt709Conversion));
  }
  // The output's rate is the recorder's, not ffmpeg's guess from the first
  // grabs (on a busy machine their times jitter and it guesses 30000/1001
  // for 30).
  args.insert(args.end(), {"-r", fps, "-fps_mode", "cfr"});
  const std::uint64_t bitrate = display_bitrate(settings.width_px, settings.height_px, settings.quality);
  for (std::string& a : h264_encoder_args(kChannelBase, bitrate, encoder, session)) args.push_back(std::move(a));
  return args;
}

std::vector<std::string> display_capture_args(const DisplayCaptureSettings& settings, std::string_view encoder,
                                              std::uint64_t session) {
  std::vector<std::string> args = display_input_args(settings);
  for (std::string& a : display_output_args(settings, encoder, session)) args.push_back(std::move(a));
  return args;
}

DisplayCaptureServices DisplayCaptureServices::system() {
  const char* display = std::getenv("DISPLAY");
  return {platform::system_displays(), platform::system_windows(), display != nullptr ? display : ""};
}

std::uint64_t estimated_frame_count(std::uint32_t fps, std::chrono::nanoseconds elapsed) {
  if (elapsed.count() <= 0) return 0;
  const double frames = static_cast<double>(fps) * std::chrono::duration<double>(elapsed).count();
  if (frames >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

Result<std::unique_ptr<DisplayRecorder>, RecordingError> create_display_recorder(
    const RecordingConfig& config, const DisplayPlan& plan, RecorderLog log, const DisplayCaptureServices& services) {
  const std::vector<platform::MonitorInfo> monitors = services.displays.enumerate_monitors();
  const auto monitor = std::find_if(monitors.begin(), monitors.end(),
                                    [&](const platform::MonitorInfo& m) { return m.number == plan.display_id; });
  if (monitor == monitors.end()) {
    return fail(RecordingError::invalid_config("display " + std::to_string(plan.display_id) + " not found"));
  }
  if (services.x_display.empty()) return fail(RecordingError::invalid_config("no X display is set (DISPLAY)"));

  DisplayCaptureSettings settings;
  settings.x_display = services.x_display;
  settings.region = display_region(plan.bounds, monitor->scale, monitor->bounds);
  settings.width_px = plan.width_px;
  settings.height_px = plan.height_px;
  settings.fps = std::max<std::uint32_t>(config.fps, 1);
  settings.quality = config.quality;

  if (!media::ffmpeg_lists(media::FfmpegListing::Devices, "x11grab")) {
    return fail(RecordingError::capture("this ffmpeg has no x11grab"));
  }

  std::unique_ptr<DisplayRecorder> recorder(
      new DisplayRecorder(plan, CaptureBackend::X11Grab{}, std::move(settings), std::move(log), services.windows));
  for (std::uint32_t id : config.excluded_window_ids) {
    // Window ids are 32-bit handles widened with their sign.
    const auto handle = static_cast<platform::WindowHandle>(static_cast<std::int64_t>(static_cast<std::int32_t>(id)));
    if (services.windows.set_excluded_from_capture(handle, true)) recorder->excluded_windows_.push_back(handle);
  }
  log_notice(recorder->log_, kDisplayRecorderSource,
             debug_text(recorder->backend_) + " region=" + region_text(recorder->settings_.region) +
                 " monitorOffset=(" + std::to_string(recorder->settings_.region.offset_x) + ", " +
                 std::to_string(recorder->settings_.region.offset_y) + ") scale=" + log_number(monitor->scale) +
                 " excludedWindows=" + std::to_string(recorder->excluded_windows_.size()) +
                 " plan=" + debug_text(plan));
  return recorder;
}

DisplayRecorder::~DisplayRecorder() { shutdown_display_recorder(*this); }

std::optional<std::string> DisplayRecorder::last_error() const {
  std::lock_guard lock(error_mutex_);
  return last_error_;
}

void DisplayRecorder::remember_failure(const RecordingError& error) {
  std::lock_guard lock(error_mutex_);
  last_error_ = error.display();
}

Result<void, RecordingError> DisplayRecorder::stop_session(Session session) {
  auto stopped = quit_ffmpeg(std::move(session.child), quit_deadline_);
  // A grabber found dead earlier fails with what was found then.
  if (session.ended_early) return fail(std::move(*session.ended_early));
  return stopped;
}

std::optional<double> input_start_unix_ms(std::string_view info_line) {
  constexpr std::string_view kDuration = "Duration: ";
  constexpr std::string_view kStart = ", start: ";
  const std::size_t duration = info_line.find(kDuration);
  if (duration == std::string_view::npos) return std::nullopt;
  const std::size_t start = info_line.find(kStart, duration);
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view rest = info_line.substr(start + kStart.size());
  double seconds = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
  if (error != std::errc() || end == rest.data() || !std::isfinite(seconds)) return std::nullopt;
  return seconds * 1000.0;
}

namespace {

// The first grab's Unix time, handed from the grabber's error-stream reader
// to the session's start.
struct FirstGrab {
  std::mutex mutex;
  std::condition_variable reported;
  std::optional<double> unix_ms;
};

// Waits for the report of `grab` while `child` runs, at most until
// `deadline`; the first grab on the process clock.
std::optional<double> wait_for_first_grab(FirstGrab& grab, FfmpegChild& child,
                                          std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(grab.mutex);
  while (!grab.unix_ms) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    // The report comes as a line of the error stream; a grabber that ends
    // first never sends it.
    grab.reported.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, 20ms));
    if (grab.unix_ms) break;
    lock.unlock();
    auto ended = child.try_wait();
    lock.lock();
    if (!ended || *ended) return std::nullopt;
  }
  // Both clocks read at one instant: their difference moves a Unix time onto
  // the process clock.
  return *grab.unix_ms - (unix_time_ms() - process_time_ms());
}

}  // namespace

Result<std::optional<double>, RecordingError> begin_display_session(DisplayRecorder& recorder, std::uint64_t session,
                                                                    const std::filesystem::path& folder) {
  std::vector<std::string> args = display_capture_args(recorder.settings_, video_encoder_name(), session);
  auto grab = std::make_shared<FirstGrab>();
  auto on_info = [grab](std::string_view line) {
    std::lock_guard lock(grab->mutex);
    if (grab->unix_ms) return;
    grab->unix_ms = input_start_unix_ms(line);
    if (grab->unix_ms) grab->reported.notify_all();
  };
  const auto spawned = std::chrono::steady_clock::now();
  KR_TRY_ASSIGN(FfmpegChild child,
                spawn_ffmpeg(std::move(args), folder, recorder.log_, std::string(kDisplayRecorderSource),
                             {.takes_commands = true, .info_lines = std::move(on_info)}));
  std::optional<double> first = wait_for_first_grab(*grab, child, spawned + recorder.first_grab_deadline_);
  // The frame count runs from the first grab.
  auto video_start = spawned;
  if (first) {
    video_start = process_start_instant() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double, std::milli>(*first));
  } else {
    log_warning(recorder.log_, kDisplayRecorderSource,
                "The grabber did not report its first frame; the video is placed at the session's start.");
  }
  std::optional<DisplayRecorder::Session> earlier;
  {
    std::lock_guard lock(recorder.session_mutex_);
    earlier = std::exchange(recorder.session_, DisplayRecorder::Session{std::move(child), video_start, {}});
  }
  if (earlier) (void)recorder.stop_session(std::move(*earlier));
  return first;
}

Result<std::uint64_t, RecordingError> end_display_session(DisplayRecorder& recorder) {
  std::optional<DisplayRecorder::Session> session;
  {
    std::lock_guard lock(recorder.session_mutex_);
    session = std::exchange(recorder.session_, std::nullopt);
  }
  if (!session) return 0;
  const auto elapsed = std::chrono::steady_clock::now() - session->start;
  auto stopped = recorder.stop_session(std::move(*session));
  if (!stopped) {
    recorder.remember_failure(stopped.error());
    return fail(std::move(stopped.error()));
  }
  return estimated_frame_count(recorder.settings_.fps, elapsed);
}

void shutdown_display_recorder(DisplayRecorder& recorder) {
  std::optional<DisplayRecorder::Session> session;
  {
    std::lock_guard lock(recorder.session_mutex_);
    session = std::exchange(recorder.session_, std::nullopt);
  }
  if (session) (void)recorder.stop_session(std::move(*session));
  for (platform::WindowHandle handle : recorder.excluded_windows_) {
    (void)recorder.windows_->set_excluded_from_capture(handle, false);
  }
  recorder.excluded_windows_.clear();
}

std::optional<std::string> poll_display_recorder(DisplayRecorder& recorder) {
  {
    std::lock_guard lock(recorder.session_mutex_);
    if (recorder.session_ && !recorder.session_->ended_early) {
      // A look that fails tells nothing about the grabber; the session end
      // will wait for it properly.
      auto status = recorder.session_->child.try_wait();
      std::optional<RecordingError> failure;
      if (status && *status) {
        auto judged = ffmpeg_exit_result(kDisplayRecorderSource, **status);
        failure = judged ? RecordingError::capture(std::string(kDisplayRecorderSource) +
                                                   ": ffmpeg stopped grabbing before the session ended")
                         : std::move(judged.error());
      }
      if (failure) {
        log_error(recorder.log_, kDisplayRecorderSource, failure->display());
        recorder.remember_failure(*failure);
        recorder.session_->ended_early = std::move(failure);
      }
    }
  }
  return recorder.last_error();
}

}  // namespace kr::recording

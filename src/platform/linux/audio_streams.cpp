#include "platform/audio_streams.hpp"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/linux/pulse.hpp"

namespace kr::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a capture stream asks the server for fresh timing while sound
// comes.
constexpr std::chrono::milliseconds kTimingUpdatePeriod{20};
using pulse::sentence;

// Holds the main loop's lock for a scope.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

enum class Direction { Capture, Playback };

struct StreamSetup {
  std::string server;
  Direction direction = Direction::Capture;
  std::string device;  // empty: the server's default
  AudioStreamFormat format;
  std::chrono::milliseconds buffer = kDefaultAudioBuffer;
  std::string name;
  CaptureCallback on_audio;
  PlaybackCallback on_fill;
  StreamErrorCallback on_error;
};

// One stream with a connection and a main loop thread of its own. Whatever
// touches the connection or the stream runs with the loop's lock held; the
// loop thread holds it while it runs the callbacks, so holding it also keeps
// every callback out.
class PulseStream final : public AudioStream {
 public:
  explicit PulseStream(StreamSetup setup) : setup_(std::move(setup)) {}
  ~PulseStream() override { close(); }

  void drop_queued_sound(const std::function<void()>& change) override {
    if (loop_ == nullptr) {
      if (change) change();
      return;
    }
    // The loop thread runs the callbacks with this lock held.
    LoopLock lock(loop_);
    if (change) change();
    if (setup_.direction != Direction::Playback || stream_ == nullptr ||
        pa_stream_get_state(stream_) != PA_STREAM_READY)
      return;
    // The server empties the stream's buffer and asks for a full one again.
    if (pa_operation* flushed = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(flushed);
  }

  std::chrono::microseconds capture_delay() const override { return capture_delay_; }

  Result<void> open() {
    const AudioStreamFormat& format = setup_.format;
    if (format.channels == 0 || format.channels > PA_CHANNELS_MAX || format.rate == 0 || format.rate > PA_RATE_MAX)
      return fail_with("The sound server cannot carry a stream of " + std::to_string(format.channels) +
                       " channels at " + std::to_string(format.rate) + " Hz.");
    const auto server_format = pulse::server_format(format.sample_format);
    if (!server_format)
      return fail_with("The sound server cannot carry samples in the layout " +
                       std::string(sample_format_name(format.sample_format)) + ".");
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return fail_with("Could not reach the sound server: out of memory.");
    pa_threaded_mainloop_set_name(loop_, setup_.direction == Direction::Capture ? "kr-pulse-in" : "kr-pulse-out");
    context_ = pulse::new_context(pa_threaded_mainloop_get_api(loop_));
    if (context_ == nullptr) return fail_with("Could not reach the sound server: out of memory.");
    pa_context_set_state_callback(context_, on_context_state, this);
    if (pa_threaded_mainloop_start(loop_) < 0) return fail_with("Could not start the sound server's thread.");

    LoopLock lock(loop_);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    timeval deadline{};
    pa_timeval_add(pa_gettimeofday(&deadline),
                   std::chrono::duration_cast<std::chrono::microseconds>(kAudioStreamOpenTimeLimit).count());
    pa_time_event* timer = api->time_new(api, &deadline, on_deadline, this);
    auto opened = connect_context();
    if (opened) opened = connect_stream(*server_format);
    if (timer != nullptr) api->time_free(timer);
    running_ = opened.has_value();
    return opened;
  }

 private:
  Result<void> connect_context() {
    const char* server = setup_.server.empty() ? nullptr : setup_.server.c_str();
    if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return fail_with(sentence("Could not reach the sound server: " + pulse::context_error(context_)));
    const bool settled = wait_until([this] {
      const auto state = pa_context_get_state(context_);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled) return fail_with(timeout_text());
    if (pa_context_get_state(context_) != PA_CONTEXT_READY)
      return fail_with(sentence("Could not reach the sound server: " + pulse::context_error(context_)));
    return {};
  }

  Result<void> connect_stream(pa_sample_format_t server_format) {
    const AudioStreamFormat& format = setup_.format;
    const pa_sample_spec spec{server_format, format.rate, static_cast<std::uint8_t>(format.channels)};
    pa_channel_map map;
    pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(context_, setup_.name.c_str(), &spec, &map);
    if (stream_ == nullptr)
      return fail_with(sentence("The sound server refused the stream: " + pulse::context_error(context_)));
    pa_stream_set_state_callback(stream_, on_stream_state, this);

    pa_buffer_attr attributes;
    std::memset(&attributes, 0xff, sizeof attributes);  // every field "the server's choice"
    const auto buffer_bytes = static_cast<std::uint32_t>(pa_usec_to_bytes(
        static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(setup_.buffer).count()), &spec));
    // Timing updates give the latency from which capture instants are
    // estimated; a named device is kept, so its loss is seen as a failure
    // instead of the sound quietly moving to another device.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    // Playback reads its latency from the server's own interpolated clock.
    // Capture dates its sound itself from the latest timing update (see
    // `capture_instant`): that clock keeps running while a source sends
    // nothing and never goes back, so after a stalled device it would date
    // everything that follows by the stall's length too early.
    if (setup_.direction == Direction::Playback)
      flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_INTERPOLATE_TIMING);
    if (!setup_.device.empty()) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
    const char* device = setup_.device.empty() ? nullptr : setup_.device.c_str();
    int connected = 0;
    if (setup_.direction == Direction::Capture) {
      pa_stream_set_read_callback(stream_, on_read, this);
      attributes.fragsize = std::max<std::uint32_t>(buffer_bytes, static_cast<std::uint32_t>(format.bytes_per_frame()));
      connected = pa_stream_connect_record(stream_, device, &attributes, flags);
    } else {
      pa_stream_set_write_callback(stream_, on_write, this);
      attributes.tlength = std::max<std::uint32_t>(buffer_bytes, static_cast<std::uint32_t>(format.bytes_per_frame()));
      connected = pa_stream_connect_playback(stream_, device, &attributes, flags, nullptr, nullptr);
    }
    if (connected < 0) return fail_with(open_error_text());
    const bool settled = wait_until([this] {
      const auto state = pa_stream_get_state(stream_);
      return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled) return fail_with(timeout_text());
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return fail_with(open_error_text());
    if (setup_.direction == Direction::Capture) {
      // The server hands captured sound on a fragment at a time: what it
      // settled on, which a source of fixed latency makes its latency.
      const pa_buffer_attr* settled_attributes = pa_stream_get_buffer_attr(stream_);
      if (settled_attributes != nullptr && settled_attributes->fragsize != static_cast<std::uint32_t>(-1))
        capture_delay_ = std::chrono::microseconds(pa_bytes_to_usec(settled_attributes->fragsize, &spec));
      else
        capture_delay_ = std::chrono::duration_cast<std::chrono::microseconds>(setup_.buffer);
    }
    return {};
  }

  // Waits, with the lock held, until `done` holds; false once the opening's
  // deadline has passed.
  template <class Done>
  bool wait_until(const Done& done) {
    while (!done()) {
      if (deadline_passed_) return false;
      pa_threaded_mainloop_wait(loop_);
    }
    return true;
  }

  // "the source "kr_sine"", "the default sink"; "The ..." at the start of a
  // sentence.
  std::string device_text(bool sentence_start = false) const {
    const bool capture = setup_.direction == Direction::Capture;
    std::string text = sentence_start ? "The " : "the ";
    if (setup_.device.empty()) return text + (capture ? "default source" : "default sink");
    return text + (capture ? "source \"" : "sink \"") + setup_.device + "\"";
  }

  std::string open_error_text() const {
    return sentence("The sound server could not open " + device_text() + ": " + pulse::context_error(context_));
  }

  static std::string timeout_text() {
    return "The sound server did not answer within " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kAudioStreamOpenTimeLimit).count()) +
           " seconds.";
  }

  // A failure of the running stream, told once.
  void report_failure(std::string text) {
    if (!running_ || failure_reported_) return;
    failure_reported_ = true;
    if (setup_.on_error) setup_.on_error(Error{sentence(std::move(text))});
  }

  static void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    self->deadline_passed_ = true;
    pa_threaded_mainloop_signal(self->loop_, 0);
  }

  static void on_context_state(pa_context* context, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    pa_threaded_mainloop_signal(self->loop_, 0);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
      self->report_failure("The connection to the sound server was lost: " + pulse::context_error(context));
  }

  static void on_stream_state(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    pa_threaded_mainloop_signal(self->loop_, 0);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
      self->report_failure(self->device_text(true) + " stopped: " + pulse::context_error(self->context_));
  }

  static void on_read(pa_stream* stream, size_t, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    for (;;) {
      const void* bytes = nullptr;
      size_t size = 0;
      if (pa_stream_peek(stream, &bytes, &size) < 0) {
        self->report_failure("Reading " + self->device_text() + " failed: " + pulse::context_error(self->context_));
        return;
      }
      if (size == 0) return;  // nothing more queued
      self->deliver(stream, bytes, size);
      pa_stream_drop(stream);
    }
  }

  // Hands one captured fragment (null bytes: a gap of `size` bytes) on.
  void deliver(pa_stream* stream, const void* bytes, size_t size) {
    const std::size_t frame_bytes = setup_.format.bytes_per_frame();
    const std::size_t frames = size / frame_bytes;
    if (frames == 0 || !setup_.on_audio) return;
    const auto now = Clock::now();
    const auto captured = capture_instant(stream, size, now);
    request_timing_update(stream, now);
    std::span<const std::byte> view;
    if (bytes != nullptr) {
      view = {static_cast<const std::byte*>(bytes), frames * frame_bytes};
    } else {
      gap_.assign(frames * frame_bytes, std::byte{0});
      view = gap_;
    }
    setup_.on_audio(CapturedAudio{view, frames, now, captured});
  }

  // When the last frame of the fragment of `size` bytes now being read was
  // captured: the latest timing update says when the byte the server had
  // written last then was captured (the server's time of the update, less
  // the source's latency); every byte after it came a frame's length later.
  // Never after `now`; `now` without a usable update.
  Clock::time_point capture_instant(pa_stream* stream, std::size_t size, Clock::time_point now) const {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (timing == nullptr || timing->read_index_corrupt || timing->write_index_corrupt) return now;
    timeval wall{};
    pa_gettimeofday(&wall);
    const auto since_update = std::chrono::microseconds(pa_timeval_diff(&wall, &timing->timestamp));
    const double bytes_per_second = static_cast<double>(setup_.format.bytes_per_frame()) * setup_.format.rate;
    const double ahead = static_cast<double>(timing->read_index + static_cast<std::int64_t>(size) - timing->write_index);
    const auto captured = now - since_update - std::chrono::microseconds(timing->source_usec) +
                          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ahead / bytes_per_second));
    return std::min(now, captured);
  }

  // Asks for fresh timing a few times a second while sound comes, so that a
  // source that resumes after a stall is dated anew within milliseconds.
  void request_timing_update(pa_stream* stream, Clock::time_point now) {
    if (timing_update_pending_ || now - last_timing_request_ < kTimingUpdatePeriod) return;
    pa_operation* operation = pa_stream_update_timing_info(stream, on_timing_updated, this);
    if (operation == nullptr) return;
    pa_operation_unref(operation);
    timing_update_pending_ = true;
    last_timing_request_ = now;
  }

  static void on_timing_updated(pa_stream*, int, void* data) {
    static_cast<PulseStream*>(data)->timing_update_pending_ = false;
  }

  static void on_write(pa_stream* stream, size_t requested, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    const std::size_t frame_bytes = self->setup_.format.bytes_per_frame();
    std::size_t left = requested;
    while (left >= frame_bytes) {
      void* buffer = nullptr;
      size_t size = left;
      if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) return;
      size = std::min(size, left);
      size -= size % frame_bytes;
      if (size == 0) {
        pa_stream_cancel_write(stream);
        return;
      }
      std::span<std::byte> view(static_cast<std::byte*>(buffer), size);
      if (self->setup_.on_fill) {
        self->setup_.on_fill(view);
      } else {
        std::fill(view.begin(), view.end(), std::byte{0});
      }
      if (pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      left -= size;
    }
  }

  void close() {
    if (loop_ == nullptr) return;
    {
      LoopLock lock(loop_);
      if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
      }
      if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
      }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

  StreamSetup setup_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  bool running_ = false;  // opened; failures from now on go to on_error
  // A capture stream's own timing requests (touched on the loop's thread).
  bool timing_update_pending_ = false;
  Clock::time_point last_timing_request_{};
  bool deadline_passed_ = false;
  bool failure_reported_ = false;
  std::chrono::microseconds capture_delay_{0};
  std::vector<std::byte> gap_;  // zeros standing in for a gap in captured sound
};

Result<std::unique_ptr<AudioStream>> open_stream(StreamSetup setup) {
  auto stream = std::make_unique<PulseStream>(std::move(setup));
  KR_TRY(stream->open());
  return std::unique_ptr<AudioStream>(std::move(stream));
}

class PulseAudioStreamService final : public AudioStreamService {
 public:
  explicit PulseAudioStreamService(std::string server) : server_(std::move(server)) {}

  Result<std::unique_ptr<AudioStream>> open_capture_stream(CaptureStreamRequest request) const override {
    StreamSetup setup;
    setup.server = server_;
    setup.direction = Direction::Capture;
    setup.device = std::move(request.source);
    setup.format = request.format;
    setup.buffer = request.buffer;
    setup.name = std::move(request.name);
    setup.on_audio = std::move(request.on_audio);
    setup.on_error = std::move(request.on_error);
    return open_stream(std::move(setup));
  }

  Result<std::unique_ptr<AudioStream>> open_playback_stream(PlaybackStreamRequest request) const override {
    StreamSetup setup;
    setup.server = server_;
    setup.direction = Direction::Playback;
    setup.device = std::move(request.sink);
    setup.format = request.format;
    setup.buffer = request.buffer;
    setup.name = std::move(request.name);
    setup.on_fill = std::move(request.on_fill);
    setup.on_error = std::move(request.on_error);
    return open_stream(std::move(setup));
  }

 private:
  std::string server_;
};

}  // namespace

const AudioStreamService& system_audio_streams() {
  static const PulseAudioStreamService service{std::string()};
  return service;
}

std::unique_ptr<AudioStreamService> pulse_audio_stream_service(std::string server) {
  return std::make_unique<PulseAudioStreamService>(std::move(server));
}

}  // namespace kr::platform

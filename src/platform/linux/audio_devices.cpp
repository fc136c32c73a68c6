#include "platform/audio_devices.hpp"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <functional>

#include "core/utf8.hpp"
#include "platform/linux/pulse.hpp"

namespace kr::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string text_of(const char* value) { return value != nullptr ? core::utf8_lossy(value) : std::string(); }

// What the callbacks fill in while the listing's requests are answered.
struct Listing {
  AudioDeviceList devices;
  int pending = 0;          // requests not yet answered in full
  bool request_failed = false;
};

void on_server_info(pa_context*, const pa_server_info* info, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (info != nullptr) {
    listing->devices.default_source = text_of(info->default_source_name);
    listing->devices.default_sink = text_of(info->default_sink_name);
  } else {
    listing->request_failed = true;
  }
  --listing->pending;
}

void on_source(pa_context*, const pa_source_info* info, int end, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (end != 0) {
    if (end < 0) listing->request_failed = true;
    --listing->pending;
    return;
  }
  AudioSource source;
  source.name = text_of(info->name);
  source.description = info->description != nullptr && *info->description != '\0' ? text_of(info->description)
                                                                                   : source.name;
  source.is_monitor = info->monitor_of_sink != PA_INVALID_INDEX;
  if (source.is_monitor) source.monitor_of_sink = text_of(info->monitor_of_sink_name);
  source.format = pulse::device_format(info->sample_spec);
  listing->devices.sources.push_back(std::move(source));
}

void on_sink(pa_context*, const pa_sink_info* info, int end, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (end != 0) {
    if (end < 0) listing->request_failed = true;
    --listing->pending;
    return;
  }
  AudioSink sink;
  sink.name = text_of(info->name);
  sink.description =
      info->description != nullptr && *info->description != '\0' ? text_of(info->description) : sink.name;
  sink.monitor_source = text_of(info->monitor_source_name);
  sink.format = pulse::device_format(info->sample_spec);
  listing->devices.sinks.push_back(std::move(sink));
}

// One connection to the sound server on a main loop of its own, run only
// while this thread waits for answers; both are released with it.
class Session {
 public:
  Session() : loop_(pa_mainloop_new()) {
    if (loop_ != nullptr) context_ = pulse::new_context(pa_mainloop_get_api(loop_));
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_mainloop_free(loop_);
  }

  pa_context* context() const { return context_; }

  // Runs the loop until `done` holds; false when the deadline passes first
  // or the loop fails.
  bool run_until(Clock::time_point deadline, const std::function<bool()>& done) {
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
      if (pa_mainloop_poll(loop_) < 0) return false;
      if (pa_mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
  }

  std::string error_text() const { return pulse::context_error(context_); }

 private:
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

using pulse::sentence;

class PulseAudioDeviceService final : public AudioDeviceService {
 public:
  explicit PulseAudioDeviceService(std::string server) : server_(std::move(server)) {}

  Result<AudioDeviceList> list_audio_devices() const override {
    const auto deadline = Clock::now() + kAudioListingTimeLimit;
    // Outlives the session: the server's answers land in it until the
    // session is released.
    Listing listing;
    Session session;
    if (session.context() == nullptr) return fail_with("Could not reach the sound server: out of memory.");
    pa_context* context = session.context();
    if (pa_context_connect(context, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return fail_with(sentence("Could not reach the sound server: " + session.error_text()));

    auto state = [context] { return pa_context_get_state(context); };
    const bool settled = session.run_until(deadline, [&] {
      const auto s = state();
      return s == PA_CONTEXT_READY || s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
    });
    if (!settled) return fail_with(timeout_text());
    if (state() != PA_CONTEXT_READY)
      return fail_with(sentence("Could not reach the sound server: " + session.error_text()));

    for (pa_operation* op : {pa_context_get_server_info(context, on_server_info, &listing),
                             pa_context_get_source_info_list(context, on_source, &listing),
                             pa_context_get_sink_info_list(context, on_sink, &listing)}) {
      if (op == nullptr) return fail_with(sentence("The sound server refused to list its devices: " + session.error_text()));
      ++listing.pending;
      pa_operation_unref(op);
    }
    if (!session.run_until(deadline, [&] { return listing.pending == 0 || state() != PA_CONTEXT_READY; }))
      return fail_with(timeout_text());
    if (listing.pending != 0 || listing.request_failed)
      return fail_with(sentence("The sound server refused to list its devices: " + session.error_text()));
    return std::move(listing.devices);
  }

 private:
  static std::string timeout_text() {
    return "The sound server did not answer within " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kAudioListingTimeLimit).count()) +
           " seconds.";
  }

  std::string server_;
};

}  // namespace

const AudioDeviceService& system_audio_devices() {
  static const PulseAudioDeviceService service{std::string()};
  return service;
}

std::unique_ptr<AudioDeviceService> pulse_audio_device_service(std::string server) {
  return std::make_unique<PulseAudioDeviceService>(std::move(server));
}

}  // namespace kr::platform

#include "recording/audio_recorders.hpp"

#include <algorithm>
#include <cmath>

#include "core/jobs.hpp"
#include "recording/audio_chunks.hpp"
#include "recording/worker_thread.hpp"

namespace kr::recording {
namespace {

using OpenResult = Result<void, RecordingError>;

constexpr std::chrono::milliseconds kStopPoll{50};

constexpr std::string_view kMicrophoneSource = "MicrophoneRecorder";
constexpr std::string_view kSystemAudioSource = "SystemAudioRecorder";

// What one capture thread opens and where its sound and messages go.
struct CaptureSetup {
  std::string thread_name;      // "kr-mic"
  std::string device;           // the source to open
  platform::AudioStreamFormat format;
  std::string stream_name;      // the stream's name in the server's mixer
  RecorderLog log;
  std::string log_source;       // "MicrophoneRecorder"
  std::string open_error_prefix;    // put before the stream's error: "" or "system audio: "
  std::string stream_error_prefix;  // the log line of a stream failure: "Microphone stream error: "
  std::string timeout_text;         // "timeout opening microphone"
  // Where the peak of every captured buffer goes (the recording screen's
  // meter); none for no level.
  std::shared_ptr<std::atomic<float>> level;
};

// Turns one captured buffer into a chunk for the writer; runs on the audio
// layer's thread and never waits.
void deliver_audio_chunk(const platform::CapturedAudio& audio, const platform::AudioStreamFormat& format,
                         const AudioWriterSender& writer, std::atomic<float>* level) {
  std::vector<float> samples;
  chunk_samples(audio.bytes, format.sample_format, format.channels, samples);
  if (level) {
    float peak = 0;
    for (const float sample : samples) peak = std::max(peak, std::fabs(sample));
    level->store(peak, std::memory_order_relaxed);
  }
  const std::size_t buffer_samples = audio.bytes.size() / platform::sample_bytes(format.sample_format);
  const double time_ms =
      chunk_time_ms(audio.callback_instant, audio.capture_instant, buffer_samples, format.channels, format.rate);
  push_audio_samples(writer, std::move(samples), time_ms);
}

// The capture thread: opens the stream, tells the opener how that went,
// keeps the stream until the stop flag is set.
void run_audio_capture(const platform::AudioStreamService& streams, const CaptureSetup& setup,
                       AudioWriterSender writer, const std::atomic<bool>& stop,
                       core::Sender<OpenResult> handshake) {
  platform::CaptureStreamRequest request;
  request.source = setup.device;
  request.format = setup.format;
  request.name = setup.stream_name;
  request.on_audio = [format = setup.format, writer,
                      level = setup.level](const platform::CapturedAudio& audio) {
    deliver_audio_chunk(audio, format, writer, level.get());
  };
  request.on_error = [log = setup.log, source = setup.log_source, prefix = setup.stream_error_prefix](
                         const Error& error) { log_error(log, source, prefix + error.text()); };
  auto stream = streams.open_capture_stream(std::move(request));
  if (!stream) {
    (void)handshake.send(fail(RecordingError::audio(setup.open_error_prefix + stream.error().text())));
    return;
  }
  // A session's end waits that long for the sound captured before it.
  set_audio_capture_delay(writer, std::chrono::duration<double, std::milli>((*stream)->capture_delay()).count());
  (void)handshake.send(OpenResult{});
  while (!stop.load()) std::this_thread::sleep_for(kStopPoll);
  stream->reset();
}

struct OpenedCapture {
  AudioWriter writer;
  AudioCaptureThread capture;
};

// Starts the writer and the capture thread and waits for the stream to open.
// On failure nothing stays: a thread still opening is told to stop and left
// to end by itself, and the writer is shut down before any session.
Result<OpenedCapture, RecordingError> open_audio_capture(const AudioServices& services, CaptureSetup setup) {
  KR_TRY_ASSIGN(AudioWriter writer, spawn_audio_writer(setup.format.rate, writer_channel_count(setup.format.channels),
                                                      setup.log, setup.log_source));
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto [handshake, opened] = core::make_channel<OpenResult>();
  const platform::AudioStreamService& streams = services.streams;
  auto shared_setup = std::make_shared<const CaptureSetup>(setup);
  auto thread = spawn_worker_thread(
      setup.thread_name, [&streams, shared_setup, sender = writer.commands(), stop, handshake = std::move(handshake)] {
        run_audio_capture(streams, *shared_setup, sender, *stop, handshake);
      });
  if (!thread) return fail(std::move(thread).error());
  AudioCaptureThread capture(stop, std::move(*thread));

  auto answer = opened.recv_for(services.open_time_limit);
  if (answer.status == core::RecvStatus::Value && answer.value->has_value())
    return OpenedCapture{std::move(writer), std::move(capture)};
  capture.abandon();
  stop_audio_writer(writer);
  if (answer.status == core::RecvStatus::Value) return fail(std::move(*answer.value).error());
  return fail(RecordingError::audio(setup.timeout_text));
}

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

AudioServices AudioServices::system() { return {platform::system_audio_devices(), platform::system_audio_streams()}; }

Result<MicrophoneDevice, RecordingError> resolve_microphone(std::string_view request,
                                                            const platform::AudioDeviceList& devices) {
  const auto& sources = devices.sources;
  auto found = sources.end();
  if (request.empty() || request == "default") {
    if (!devices.default_source.empty())
      found = std::find_if(sources.begin(), sources.end(),
                           [&](const platform::AudioSource& s) { return s.name == devices.default_source; });
  } else {
    found = std::find_if(sources.begin(), sources.end(), [&](const platform::AudioSource& s) { return s.name == request; });
    if (found == sources.end())
      found = std::find_if(sources.begin(), sources.end(),
                           [&](const platform::AudioSource& s) { return s.description == request; });
  }
  if (found == sources.end()) return fail(RecordingError::audio("microphone not found: " + std::string(request)));
  return MicrophoneDevice{found->name, found->description, found->format};
}

AudioCaptureThread& AudioCaptureThread::operator=(AudioCaptureThread&& other) noexcept {
  if (this != &other) {
    stop();
    stop_flag_ = std::move(other.stop_flag_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void AudioCaptureThread::stop() {
  if (stop_flag_) stop_flag_->store(true);
  if (thread_.joinable()) thread_.join();
}

void AudioCaptureThread::abandon() {
  if (stop_flag_) stop_flag_->store(true);
  if (thread_.joinable()) thread_.detach();
}

MicrophoneRecorder::~MicrophoneRecorder() { stop_microphone_recorder(*this); }
SystemAudioRecorder::~SystemAudioRecorder() { stop_system_audio_recorder(*this); }

Result<MicrophoneRecorder, RecordingError> start_microphone_recorder(std::string_view request, RecorderLog log,
                                                                     const AudioServices& services) {
  auto opened = open_microphone_recorder(request, log, services);
  if (opened || request == "default") return opened;
  log_warning(log, kMicrophoneSource,
              "Microphone " + std::string(request) + " did not open (" + opened.error().display() +
                  "); using the system default");
  return open_microphone_recorder("default", log, services);
}

Result<MicrophoneRecorder, RecordingError> open_microphone_recorder(std::string_view request, RecorderLog log,
                                                                    const AudioServices& services) {
  auto devices = services.devices.list_audio_devices();
  if (!devices) return fail(RecordingError::audio(devices.error().text()));
  KR_TRY_ASSIGN(MicrophoneDevice device, resolve_microphone(request, *devices));
  if (device.format.rate == 0 || device.format.channels == 0)
    return fail(RecordingError::audio("the microphone " + device.id + " reports no sample rate or channels"));

  CaptureSetup setup;
  setup.thread_name = "kr-mic";
  setup.device = device.id;
  setup.format = {microphone_capture_format(device.format), device.format.rate, device.format.channels};
  setup.stream_name = "Microphone";
  setup.log = log;
  setup.log_source = kMicrophoneSource;
  setup.stream_error_prefix = "Microphone stream error: ";
  setup.timeout_text = "timeout opening microphone";
  auto level = std::make_shared<std::atomic<float>>(0.0f);
  setup.level = level;
  KR_TRY_ASSIGN(OpenedCapture opened, open_audio_capture(services, std::move(setup)));

  const std::uint16_t channels = writer_channel_count(device.format.channels);
  log_notice(log, kMicrophoneSource,
             "Microphone opened. name=" + in_quotes(device.name) + " id=" + device.id +
                 " rate=" + std::to_string(device.format.rate) + " channels=" + std::to_string(channels));
  MicrophoneRecorder recorder(std::move(opened.writer), std::move(device.id), std::move(device.name),
                              device.format.rate, channels, std::move(opened.capture));
  recorder.level = std::move(level);
  return recorder;
}

void stop_microphone_recorder(MicrophoneRecorder& recorder) {
  recorder.capture.stop();
  stop_audio_writer(recorder.writer);
}

Result<SystemAudioRecorder, RecordingError> start_system_audio_recorder(RecorderLog log,
                                                                        const AudioServices& services) {
  auto devices = services.devices.list_audio_devices();
  if (!devices) return fail(RecordingError::audio("system audio: " + devices.error().text()));
  const auto& sinks = devices->sinks;
  const auto sink = std::find_if(sinks.begin(), sinks.end(), [&](const platform::AudioSink& s) {
    return !devices->default_sink.empty() && s.name == devices->default_sink;
  });
  if (sink == sinks.end()) return fail(RecordingError::audio("no output device for system audio"));
  if (sink->format.rate == 0 || sink->format.channels == 0 || sink->monitor_source.empty())
    return fail(RecordingError::audio("system audio: the output device " + sink->name +
                                      " reports no sample rate, channels or monitor"));

  CaptureSetup setup;
  setup.thread_name = "kr-system-audio";
  setup.device = sink->monitor_source;
  setup.format = {platform::SampleFormat::Float32, sink->format.rate, sink->format.channels};
  setup.stream_name = "System sound";
  setup.log = log;
  setup.log_source = kSystemAudioSource;
  setup.open_error_prefix = "system audio: ";
  setup.stream_error_prefix = "System audio stream error: ";
  setup.timeout_text = "timeout opening system audio";
  KR_TRY_ASSIGN(OpenedCapture opened, open_audio_capture(services, std::move(setup)));

  log_notice(log, kSystemAudioSource,
             "System audio loopback opened. device=" + in_quotes(sink->description) +
                 " rate=" + std::to_string(sink->format.rate) +
                 " channels=" + std::to_string(writer_channel_count(sink->format.channels)));
  return SystemAudioRecorder(std::move(opened.writer), std::move(opened.capture));
}

void stop_system_audio_recorder(SystemAudioRecorder& recorder) {
  recorder.capture.stop();
  stop_audio_writer(recorder.writer);
}

}  // namespace kr::recording

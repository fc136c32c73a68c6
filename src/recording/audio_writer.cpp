#include "recording/audio_writer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <limits>

#include "core/utf8.hpp"
#include "recording/audio_alignment.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/recording_config.hpp"
#include "recording/worker_thread.hpp"

namespace kr::recording {
namespace {

// The most silence written in one piece, so that a chunk arriving long after
// its session began never makes the writer hold its whole gap at once.
constexpr std::uint64_t kSilenceBlockFrames = 48000;

// How close to a session's end the sound received must reach for the end to
// wait no longer (the sound server's times jitter by a few milliseconds).
constexpr double kDrainToleranceMs = 5;

RecordingError writer_stopped() { return RecordingError::capture("audio writer stopped"); }

std::string one_decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The ffmpeg arguments that encode f32le from standard input into `output`:
// a fragmented M4A, a fragment a second written out as it is done, so that
// a recording cut short (a crash, a kill) keeps its sound up to the last
// second.
std::vector<std::string> encoder_arguments(std::uint32_t rate, std::uint16_t channels, std::string output) {
  return {"-y",     "-f",    "f32le",     "-ar",   std::to_string(rate), "-ac", std::to_string(channels),
          "-ch_layout", channels == 1 ? "mono" : "stereo", "-i", "pipe:0", "-c:a", "aac", "-b:a", "64k", "-ac",
          "1",      "-ar",   "48000",     "-movflags", "+empty_moov+default_base_moof", "-frag_duration",
          "1000000", "-flush_packets", "1", "-f", "ipod", std::move(output)};
}

// The writer thread's state; see audio_writer.hpp for what it does.
class AudioWriterThread {
 public:
  AudioWriterThread(std::uint32_t rate, std::uint16_t channels, RecorderLog log, std::string source)
      : line_(rate, channels), log_(std::move(log)), source_(std::move(source)) {}

  void run(core::Receiver<AudioWriterCommand> commands) {
    commands_ = &commands;
    while (auto message = next_command()) {
      if (std::holds_alternative<AudioWriterCommand::Shutdown>(message->command)) break;
      std::visit([this](auto& command) { handle(command); }, message->command);
    }
    shut_down();
    commands_ = nullptr;
  }

 private:
  void handle(AudioWriterCommand::StartSession& start) {
    if (session_open_ && !aligned_) align_at(own_start_ms_);
    session_open_ = false;
    if (auto ended = close_session(); !ended) {
      (void)std::move(start.reply).send(fail(std::move(ended).error()));
      return;
    }
    std::filesystem::path folder = start.path.parent_path();
    if (folder.empty()) folder = ".";
    const std::string output = core::utf8_lossy(start.path.filename().string());
    auto encoder = spawn_ffmpeg(encoder_arguments(line_.rate(), line_.channels(), output), folder, log_, source_);
    if (!encoder) {
      (void)std::move(start.reply).send(fail(std::move(encoder).error()));
      return;
    }
    encoder_ = std::move(*encoder);
    session_open_ = true;
    own_start_ms_ = process_time_ms();
    aligned_ = false;
    captured_end_ms_ = -std::numeric_limits<double>::infinity();
    held_.clear();
    log_notice(log_, source_,
               "Started audio session. file=" + output + " rate=" + std::to_string(line_.rate()) +
                   " channels=" + std::to_string(line_.channels()));
    (void)std::move(start.reply).send(own_start_ms_);
  }

  void handle(AudioWriterCommand::AlignSession& align) {
    if (!session_open_ || aligned_) return;
    align_at(align.origin_ms);
  }

  // Starts the file's time line at `origin_ms` and writes the chunks held
  // until then. Decoded, the file begins with the encoder's delay (a
  // fragmented file has no edit list that would skip it), so the sound
  // written starts that much later than the origin: decoded, the file's
  // time 0 is the origin.
  void align_at(double origin_ms) {
    aligned_ = true;
    line_.begin(origin_ms + kAacEncoderDelayMs);
    std::vector<AudioWriterCommand::Samples> held = std::move(held_);
    held_.clear();
    for (AudioWriterCommand::Samples& chunk : held) write_chunk(chunk);
  }

  // The commands put aside while a session's end waited for sound come
  // first.
  std::optional<AudioWriterCommand> next_command() {
    if (deferred_.empty()) return commands_->recv();
    AudioWriterCommand command = std::move(deferred_.front());
    deferred_.pop_front();
    return command;
  }

  double chunk_end_ms(const AudioWriterCommand::Samples& chunk) const {
    const double frames = static_cast<double>(chunk.samples.size() / line_.channels());
    return chunk.time_ms + frames * 1000.0 / line_.rate();
  }

  void handle(AudioWriterCommand::Samples& chunk) {
    if (!session_open_) return;
    captured_end_ms_ = std::max(captured_end_ms_, chunk_end_ms(chunk));
    if (!aligned_) {
      held_.push_back(std::move(chunk));
      // A session that waits long for its time 0 (a countdown) keeps only
      // the newest sound.
      while (held_.size() > 1 && chunk_end_ms(held_.front()) < captured_end_ms_ - kHeldSoundMs)
        held_.erase(held_.begin());
      return;
    }
    write_chunk(chunk);
  }

  void handle(AudioWriterCommand::CaptureDelay& delay) { capture_delay_ms_ = std::max(0.0, delay.ms); }

  // While a session ends at `end_ms`: takes the sound that comes until the
  // sound captured up to `end_ms` is in, for at most the source's delivery
  // delay and the margin; the sound after `end_ms` is cut off.
  void drain_until(double end_ms) {
    if (!session_open_ || !encoder_ || capture_delay_ms_ <= 0) return;
    using Clock = std::chrono::steady_clock;
    const std::chrono::duration<double, std::milli> wait(capture_delay_ms_ * 1.25 + kDrainMarginMs);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(wait);
    while (captured_end_ms_ < end_ms - kDrainToleranceMs && encoder_) {
      const auto now = Clock::now();
      if (now >= deadline) {
        log_notice(log_, source_,
                   "The sound up to the session's end did not all come. missingMs=" +
                       one_decimal(end_ms - captured_end_ms_));
        return;
      }
      core::Received<AudioWriterCommand> got = commands_->recv_for(deadline - now);
      if (got.status == core::RecvStatus::Closed) return;
      if (got.status != core::RecvStatus::Value) continue;
      auto* chunk = std::get_if<AudioWriterCommand::Samples>(&got.value->command);
      if (chunk == nullptr) {
        deferred_.push_back(std::move(*got.value));
        return;
      }
      captured_end_ms_ = std::max(captured_end_ms_, chunk_end_ms(*chunk));
      write_chunk(*chunk, end_ms);
    }
  }

  // Writes a chunk where its time says; with `end_ms`, nothing past it.
  void write_chunk(const AudioWriterCommand::Samples& chunk, std::optional<double> end_ms = std::nullopt) {
    const ChunkPlacement placement = line_.place(chunk.samples.size(), chunk.time_ms);
    if (placement.moved) {
      // A gap is a device that stalled; an overlap a clock running ahead.
      log_notice(log_, source_,
                 placement.moved_ms > 0 ? "Sound resumed after a gap; silence fills it. gapMs=" + one_decimal(placement.moved_ms)
                                        : "Sound overlapped what was written; the overlap is dropped. overlapMs=" +
                                              one_decimal(-placement.moved_ms));
    }
    if (placement.discarded) return;
    if (placement.first) log_debug(log_, source_, "Aligned first chunk. offsetMs=" + one_decimal(placement.offset_ms));
    if (!encoder_) return;  // the file ended at a failed write
    std::span<const float> kept = std::span<const float>(chunk.samples).subspan(placement.skipped_samples);
    std::uint64_t silence = placement.silence_frames;
    if (end_ms) {
      // What lies past the end comes off the back: the samples first, then
      // the silence before them.
      const std::uint64_t allowed = line_.frames_at(*end_ms);
      std::uint64_t excess = line_.frames_written() > allowed ? line_.frames_written() - allowed : 0;
      const std::uint64_t kept_frames = kept.size() / line_.channels();
      const std::uint64_t cut = std::min(excess, kept_frames);
      kept = kept.first(static_cast<std::size_t>(kept_frames - cut) * line_.channels());
      excess -= cut;
      silence -= std::min(excess, silence);
    }
    // The silence goes out in blocks; the last block and the samples in one
    // write.
    while (silence > kSilenceBlockFrames) {
      if (!write_silence(kSilenceBlockFrames, {})) return;
      silence -= kSilenceBlockFrames;
    }
    write_silence(silence, kept);
  }

  void handle(AudioWriterCommand::EndSession& end) {
    if (session_open_ && !aligned_) align_at(own_start_ms_);
    drain_until(end.end_ms);
    if (session_open_ && encoder_) {
      const std::uint64_t tail = line_.end_padding_frames(end.end_ms);
      // The closing silence is best effort: the file is complete without it.
      for (std::uint64_t left = tail; left > 0 && encoder_;) {
        const std::uint64_t block = std::min(left, kSilenceBlockFrames);
        bytes_.clear();
        bytes_.resize(static_cast<std::size_t>(block) * line_.channels() * sizeof(float), std::byte{0});
        if (!encoder_->write_stdin(bytes_)) break;
        left -= block;
      }
    }
    session_open_ = false;
    (void)std::move(end.reply).send(close_session());
  }

  void handle(AudioWriterCommand::Shutdown&) {}

  // Writes `frames` of silence followed by `samples` in one write. False
  // when the write failed and ended the session's file.
  bool write_silence(std::uint64_t frames, std::span<const float> samples) {
    bytes_.clear();
    bytes_.resize(static_cast<std::size_t>(frames) * line_.channels() * sizeof(float), std::byte{0});
    append_f32le(samples, bytes_);
    if (bytes_.empty()) return true;
    auto written = encoder_->write_stdin(bytes_);
    if (written) return true;
    RecordingError failure = RecordingError::io("ffmpeg stdin", written.error());
    log_error(log_, source_, "Audio write failed, stopping session: " + failure.display());
    // Closing the input lets ffmpeg complete the file with what it has.
    if (auto finished = finish_ffmpeg(std::move(*encoder_)); !finished)
      log_warning(log_, source_, "Could not finish audio file: " + finished.error().display());
    encoder_.reset();
    write_failure_ = std::move(failure);
    return false;
  }

  // Completes the session's file; its error, or that of the write that ended
  // it early.
  Result<void, RecordingError> close_session() {
    std::optional<RecordingError> failure = std::move(write_failure_);
    write_failure_.reset();
    if (encoder_) {
      auto finished = finish_ffmpeg(std::move(*encoder_));
      encoder_.reset();
      if (!finished && !failure) failure = std::move(finished).error();
    }
    if (failure) return fail(std::move(*failure));
    return {};
  }

  void shut_down() {
    if (session_open_ && !aligned_) align_at(own_start_ms_);
    session_open_ = false;
    if (auto ended = close_session(); !ended)
      log_warning(log_, source_, "Could not finish audio file: " + ended.error().display());
  }

  AudioSessionLine line_;
  RecorderLog log_;
  std::string source_;
  bool session_open_ = false;
  double own_start_ms_ = 0;  // when the open session's encoder started
  bool aligned_ = false;     // the open session's time line has its origin
  std::vector<AudioWriterCommand::Samples> held_;  // the open session's chunks until then
  std::optional<FfmpegChild> encoder_;
  std::optional<RecordingError> write_failure_;  // the write that ended this session's file
  std::vector<std::byte> bytes_;                 // the next write, reused
  core::Receiver<AudioWriterCommand>* commands_ = nullptr;  // while the thread runs
  std::deque<AudioWriterCommand> deferred_;       // put aside by a session's end
  double capture_delay_ms_ = 0;                   // see CaptureDelay
  // When the last sound the open session received was captured to.
  double captured_end_ms_ = -std::numeric_limits<double>::infinity();
};

}  // namespace

AudioWriter& AudioWriter::operator=(AudioWriter&& other) noexcept {
  if (this != &other) {
    stop_audio_writer(*this);
    commands_ = std::move(other.commands_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

AudioWriter::~AudioWriter() { stop_audio_writer(*this); }

Result<AudioWriter, RecordingError> spawn_audio_writer(std::uint32_t rate, std::uint16_t channels, RecorderLog log,
                                                       std::string source) {
  auto [sender, receiver] = core::make_channel<AudioWriterCommand>(core::Wakes::Nobody);
  auto state = std::make_shared<AudioWriterThread>(rate, std::max<std::uint16_t>(channels, 1), std::move(log),
                                                   source);
  auto commands = std::make_shared<core::Receiver<AudioWriterCommand>>(std::move(receiver));
  KR_TRY_ASSIGN(std::thread thread, spawn_worker_thread("kr-audio-" + source, [state, commands] {
                  state->run(std::move(*commands));
                }));
  return AudioWriter(std::move(sender), std::move(thread));
}

Result<double, RecordingError> start_audio_session(const AudioWriterSender& writer, std::filesystem::path path) {
  auto [reply, answer] = core::make_reply<Result<double, RecordingError>>(core::Wakes::Nobody);
  if (!writer.send(AudioWriterCommand{AudioWriterCommand::StartSession{std::move(reply), std::move(path)}}))
    return fail(writer_stopped());
  auto result = answer.wait();
  if (!result) return fail(writer_stopped());
  return std::move(*result);
}

Result<void, RecordingError> end_audio_session(const AudioWriterSender& writer, double end_ms) {
  return wait_audio_session_end(request_audio_session_end(writer, end_ms));
}

std::optional<AudioSessionEnd> request_audio_session_end(const AudioWriterSender& writer, double end_ms) {
  auto [reply, answer] = core::make_reply<Result<void, RecordingError>>(core::Wakes::Nobody);
  if (!writer.send(AudioWriterCommand{AudioWriterCommand::EndSession{std::move(reply), end_ms}})) return std::nullopt;
  return std::move(answer);
}

Result<void, RecordingError> wait_audio_session_end(std::optional<AudioSessionEnd> end) {
  if (!end) return fail(writer_stopped());
  auto result = end->wait();
  if (!result) return fail(writer_stopped());
  return std::move(*result);
}

void set_audio_capture_delay(const AudioWriterSender& writer, double delay_ms) {
  (void)writer.send(AudioWriterCommand{AudioWriterCommand::CaptureDelay{delay_ms}});
}

void align_audio_session(const AudioWriterSender& writer, double origin_ms) {
  (void)writer.send(AudioWriterCommand{AudioWriterCommand::AlignSession{origin_ms}});
}

void push_audio_samples(const AudioWriterSender& writer, std::vector<float> samples, double time_ms) {
  (void)writer.send(AudioWriterCommand{AudioWriterCommand::Samples{std::move(samples), time_ms}});
}

void stop_audio_writer(AudioWriter& writer) {
  if (!writer.thread_.joinable()) return;
  (void)writer.commands_.send(AudioWriterCommand{AudioWriterCommand::Shutdown{}});
  writer.thread_.join();
}

}  // namespace kr::recording

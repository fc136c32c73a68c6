#pragma once
// The audio writer of one recorded audio source (the microphone or the
// system sound): a thread that takes the source's chunks of 32-bit float
// samples and, for every session of the recording, encodes them through one
// ffmpeg child into an AAC file (64 kbit/s, mono, 48 kHz, M4A in fragments
// of a second, so that a recording cut short keeps its sound), lined up with
// the process clock (see audio_alignment.hpp): every chunk lands where it
// was captured. A pause ends a session and its file; the next session writes
// a new one.
//
// The writer takes commands on one unbounded channel, one at a time and in
// the order sent: the capture callback pushes chunks (never waiting), the
// controller starts and ends sessions and waits for the replies. A chunk
// pushed before a session's end is written into that session; chunks that
// arrive while no session is open are dropped.
//
// A failed write to the encoder ends the session's file early: the writer
// closes the encoder's input so that ffmpeg still completes the file (it
// stays playable up to the failure), drops the session's further chunks, and
// the session's end reports the failure.
//
// A session's end drains what the sound server still holds: sound reaches
// the writer a while after it was captured (a source may hand it on in
// fragments of up to two seconds), so the end waits, for at most the
// source's delivery delay (`CaptureDelay`) and a margin, until the sound
// captured up to the end has come; what came after the end is cut off.
//
// ffmpeg reads about 1.5 s of raw input before it encodes anything, and
// buffers 32 KiB of output before its first write: a short session's file
// appears, and grows, only later.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "recording/recorder_log.hpp"
#include "recording/recording_error.hpp"

namespace kr::recording {

// The AAC encoder's delay: the first 1024 samples at 48 kHz that a decoder
// gives before the sound fed in, in milliseconds.
inline constexpr double kAacEncoderDelayMs = 1024.0 / 48.0;

// While a session waits for its time 0 (`AlignSession`) it holds at most
// this much of the newest sound, in milliseconds: what came earlier lies
// before any time 0 it can still be given.
inline constexpr double kHeldSoundMs = 5000;

// A session's end waits for the sound captured up to it for the source's
// delivery delay, a quarter of it more and this margin (milliseconds), for
// a sound server slowed by a busy computer.
inline constexpr double kDrainMarginMs = 250;

using AudioWriterReply = core::ReplySender<Result<void, RecordingError>>;

// The messages of a writer's channel.
struct AudioWriterCommand {
  // Starts a session writing `path` (a full path; its folder is ffmpeg's
  // working folder). Replies once the encoder runs with the process-clock
  // time of the file's time 0, or with what kept it from running.
  struct StartSession {
    core::ReplySender<Result<double, RecordingError>> reply;
    std::filesystem::path path;
  };
  // Lines the open session's file up with `origin_ms` on the process clock:
  // the file's time 0 (the screen's first grab, so that sound and picture
  // share their time 0). Until it comes, the session's chunks are held; a
  // session that ends without one is lined up with its own start.
  struct AlignSession {
    double origin_ms = 0;
  };
  // Interleaved samples, the writer's channel count per frame; `time_ms` is
  // the process-clock time of the first frame.
  struct Samples {
    std::vector<float> samples;
    double time_ms = 0;
  };
  // Ends the session at `end_ms` on the process clock. Replies once the file
  // is complete.
  struct EndSession {
    AudioWriterReply reply;
    double end_ms = 0;
  };
  // Completes an open file and ends the thread.
  struct Shutdown {};
  // The longest the sound server may hold captured sound before the capture
  // callback gets it (a source's fragment), in milliseconds; 0, the
  // default, ends sessions without waiting for more sound.
  struct CaptureDelay {
    double ms = 0;
  };

  std::variant<StartSession, AlignSession, Samples, EndSession, Shutdown, CaptureDelay> command;
};

using AudioWriterSender = core::Sender<AudioWriterCommand>;

// The handle of a running writer. Destroying it stops the writer
// (`stop_audio_writer`), completing an open file first.
class AudioWriter {
 public:
  AudioWriter(AudioWriterSender commands, std::thread thread)
      : commands_(std::move(commands)), thread_(std::move(thread)) {}
  AudioWriter(AudioWriter&&) noexcept = default;
  AudioWriter& operator=(AudioWriter&& other) noexcept;
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;
  ~AudioWriter();

  // The channel's sending end. It and its copies (the capture callback's)
  // stay usable after the writer has stopped, and then reach nobody.
  const AudioWriterSender& commands() const { return commands_; }

 private:
  friend void stop_audio_writer(AudioWriter& writer);
  AudioWriterSender commands_;
  std::thread thread_;  // not joinable once stopped
};

// Starts the writer thread "kr-audio-<source>" for chunks of `channels` (1 or
// 2) samples per frame at `rate` frames per second; `source`
// ("MicrophoneRecorder", "SystemAudioRecorder") is the source of its log lines
// in `log` and the label of its ffmpeg children. Errors: Io at the path
// "thread".
Result<AudioWriter, RecordingError> spawn_audio_writer(std::uint32_t rate, std::uint16_t channels, RecorderLog log,
                                                       std::string source);

// Starts a session writing `path` and waits for the writer's answer: the
// session's own start on the process clock, which the file is lined up with
// unless `align_audio_session` names another time 0. Errors:
// FfmpegNotFound; Io at "ffmpeg" when the encoder cannot be started; the
// error of the session before it, when that one was never ended and its file
// could not be completed; Capture "audio writer stopped" when the writer has
// ended.
Result<double, RecordingError> start_audio_session(const AudioWriterSender& writer, std::filesystem::path path);

// Lines the open session up with `origin_ms` (see AlignSession); without
// waiting. Does nothing without an open session or a second time.
void align_audio_session(const AudioWriterSender& writer, double origin_ms);

// Ends the session at `end_ms` (process clock): waits for the sound captured
// up to then (see the file comment), pads it (at most two seconds of
// silence) and waits until its file is complete. Errors: Capture
// "<source>: ffmpeg exited with <status>"; Io at "ffmpeg" when the encoder
// cannot be waited for; the failed write that ended the file early (Io at
// "ffmpeg stdin"); Capture "audio writer stopped" when the writer has ended.
// Without an open session it succeeds.
Result<void, RecordingError> end_audio_session(const AudioWriterSender& writer, double end_ms);

// `end_audio_session` in two halves, so that several writers drain at once:
// the request, without waiting, and the wait for its answer.
using AudioSessionEnd = core::ReplyReceiver<Result<void, RecordingError>>;
std::optional<AudioSessionEnd> request_audio_session_end(const AudioWriterSender& writer, double end_ms);
Result<void, RecordingError> wait_audio_session_end(std::optional<AudioSessionEnd> end);

// Tells the writer its source's delivery delay (see CaptureDelay).
void set_audio_capture_delay(const AudioWriterSender& writer, double delay_ms);

// Queues a chunk without waiting; a chunk for a writer that has ended is
// dropped silently.
void push_audio_samples(const AudioWriterSender& writer, std::vector<float> samples, double time_ms);

// Asks the writer to end and waits for its thread; repeating it does nothing.
void stop_audio_writer(AudioWriter& writer);

}  // namespace kr::recording

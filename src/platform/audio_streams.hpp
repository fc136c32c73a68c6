#pragma once
// Sound streams of the sound server: capture from a source (a microphone, a
// line input, or the monitor of a sink, which carries what that sink plays)
// and playback into a sink.
//
// A stream runs on a thread of the audio layer's own and hands its sound to
// the caller's callbacks there: a capture stream passes every buffer the
// server delivers, a playback stream asks for every buffer it is about to
// play. Callbacks run one at a time, must return quickly (they hold up the
// stream, and on a playback stream a late buffer is heard as a gap), must not
// throw and must not destroy their own stream.
//
// Destroying the stream stops it: once the destructor has returned, no
// callback runs or is running, and the caller may release what they use.
//
// On Linux the sound server is PulseAudio (or PipeWire's PulseAudio service):
// each stream has a connection and a threaded main loop of its own. The
// server converts between the stream's format and the device's, so a stream
// may ask for any rate, channel count and layout it carries.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/result.hpp"
#include "platform/audio_devices.hpp"

namespace kr::platform {

// What a stream carries: interleaved frames of `channels` samples at `rate`
// frames per second.
struct AudioStreamFormat {
  SampleFormat sample_format = SampleFormat::Float32;
  std::uint32_t rate = 48000;
  std::uint16_t channels = 2;

  std::size_t bytes_per_frame() const { return sample_bytes(sample_format) * channels; }
  friend bool operator==(const AudioStreamFormat&, const AudioStreamFormat&) = default;
};

// How much sound a stream buffers by default: also about how much each
// capture buffer holds and how late a playback buffer is heard.
inline constexpr std::chrono::milliseconds kDefaultAudioBuffer{20};

// How long opening a stream waits for the sound server in all.
inline constexpr std::chrono::milliseconds kAudioStreamOpenTimeLimit{5000};

// One buffer of captured sound, valid only during the callback.
struct CapturedAudio {
  // Whole frames in the stream's format. A gap that the server reports in the
  // captured sound arrives as zero bytes (silence in every signed and float
  // layout).
  std::span<const std::byte> bytes;
  std::size_t frames = 0;
  // When the callback began.
  std::chrono::steady_clock::time_point callback_instant;
  // The server's estimate of when the buffer's last frame was captured: the
  // callback instant less the time the sound took to get here, never later
  // than the callback instant. Without an estimate it is the callback
  // instant.
  std::chrono::steady_clock::time_point capture_instant;
};

using CaptureCallback = std::function<void(const CapturedAudio& audio)>;
// Fills all of `bytes`, whole frames in the stream's format, with the next
// sound to play.
using PlaybackCallback = std::function<void(std::span<std::byte> bytes)>;
// Told once when a running stream fails: the device went away, or the
// connection to the server was lost. No sound passes after it; the stream
// still has to be destroyed.
using StreamErrorCallback = std::function<void(const Error& error)>;

struct CaptureStreamRequest {
  // The source's name (`AudioSource::name`); the stream stays on that source
  // and fails when it goes away. Empty: the server's default source,
  // following the default when it changes.
  std::string source;
  AudioStreamFormat format;
  std::chrono::milliseconds buffer = kDefaultAudioBuffer;
  // The stream's name in the server's mixer ("Microphone").
  std::string name = "Capture";
  CaptureCallback on_audio;
  StreamErrorCallback on_error;
};

struct PlaybackStreamRequest {
  // The sink's name (`AudioSink::name`), kept as for a capture source; empty:
  // the server's default sink.
  std::string sink;
  AudioStreamFormat format;
  std::chrono::milliseconds buffer = kDefaultAudioBuffer;
  std::string name = "Playback";
  PlaybackCallback on_fill;
  StreamErrorCallback on_error;
};

// A running stream; destroying it stops it (see above).
class AudioStream {
 public:
  AudioStream() = default;
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;
  virtual ~AudioStream() = default;

  // A playback stream drops the sound it was handed and has not played yet,
  // and asks for new sound at once: what the next callbacks write is heard
  // next, without waiting behind a buffer of older sound (a player starting
  // or jumping). `change`, when given, runs first while no callback of the
  // stream runs, so that what it changes reaches the next callback and no
  // sound made from it is dropped. A capture stream only runs `change`. Any
  // thread; not from a callback of the stream.
  virtual void drop_queued_sound(const std::function<void()>& change = {}) {
    if (change) change();
  }

  // A capture stream: the longest the server may hold captured sound before
  // a callback hands it on (its fragment: a source of fixed latency, such as
  // a generated tone, may send seconds at a time, though the stream asks
  // for small fragments). Sound captured before an instant has all come
  // once this has passed after it, and a little more on a busy computer.
  // 0 for a playback stream, and where nothing is held.
  virtual std::chrono::microseconds capture_delay() const { return std::chrono::microseconds(0); }
};

class AudioStreamService {
 public:
  virtual ~AudioStreamService() = default;

  // Opens and starts a stream; blocks until the server has started it, at
  // most `kAudioStreamOpenTimeLimit`. Callbacks may run before this returns.
  // Errors (one sentence each): the server cannot be reached or did not
  // answer in time, the device is unknown, the format cannot be carried
  // (16-bit unsigned on PulseAudio, no channels, a rate of 0), or the server
  // refused the stream.
  virtual Result<std::unique_ptr<AudioStream>> open_capture_stream(CaptureStreamRequest request) const = 0;
  virtual Result<std::unique_ptr<AudioStream>> open_playback_stream(PlaybackStreamRequest request) const = 0;
};

// The sound server of this session.
const AudioStreamService& system_audio_streams();

// The PulseAudio server `server` ("unix:/run/user/1000/pulse/native"); an
// empty text means the session's own (PULSE_SERVER, then the default).
std::unique_ptr<AudioStreamService> pulse_audio_stream_service(std::string server);

}  // namespace kr::platform

#pragma once
// How an audio writer lines one session's file up with the process clock.
// Every chunk is placed by the time it was captured: the first one that
// reaches past the session's start exactly (sound that arrived late gets
// silence in front, sound captured before the start is cut off), each later
// one where its time says. A later chunk within `kDriftToleranceMs` of where
// the file has got to simply follows the one before (the sound server's
// times jitter by a few milliseconds, and every correction is audible); one
// further off is moved there: a gap (a stalled device) is filled with
// silence, an overlap dropped. So a stall never shifts the rest of the
// session's sound, and the file never strays further than the tolerance from
// the clock. At the end, a file that fell short of the session's length gets
// up to two seconds of silence.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kr::recording {

// The most silence added at a session's end, in seconds.
inline constexpr std::uint64_t kMaxEndPaddingSeconds = 2;

// How far a later chunk's time may lie from where the file has got to before
// the chunk is moved to its time, in milliseconds.
inline constexpr double kDriftToleranceMs = 20;

// `x` rounded to the nearest integer (halves away from zero), 0 below 0 or
// for not-a-number, the largest value above it.
std::uint64_t round_frames(double x);

// Where one chunk goes in the session's file.
struct ChunkPlacement {
  // Nothing of the chunk is written: it ends at or before the session's
  // start, or all of it lies where the file already holds sound.
  bool discarded = false;
  std::uint64_t silence_frames = 0;  // frames of silence before the chunk's samples
  std::size_t skipped_samples = 0;   // samples cut from the chunk's front
  // The offset of the first placed chunk from the session's start, in
  // milliseconds (negative when it began before); set for that chunk only.
  bool first = false;
  double offset_ms = 0;
  // For a later chunk moved to its time: how far its time lay after where
  // the file had got to, in milliseconds (negative for an overlap).
  bool moved = false;
  double moved_ms = 0;
};

// The time line of one session: `rate` frames per second, `channels`
// samples per frame.
class AudioSessionLine {
 public:
  AudioSessionLine(std::uint32_t rate, std::uint16_t channels) : rate_(rate), channels_(channels) {}

  // Starts a new session at `start_ms` on the process clock.
  void begin(double start_ms);

  // Places a chunk of `samples` samples whose first frame was captured at
  // `time_ms`, and counts its frames (silence included) as written.
  ChunkPlacement place(std::size_t samples, double time_ms);

  // The frames of silence that bring the file to the session's length at
  // `end_ms`, at most two seconds' worth.
  std::uint64_t end_padding_frames(double end_ms) const;

  // The frames from the session's start to `ms` on the process clock.
  std::uint64_t frames_at(double ms) const;
  std::uint64_t frames_written() const { return frames_written_; }
  bool aligned() const { return aligned_; }
  std::uint32_t rate() const { return rate_; }
  std::uint16_t channels() const { return channels_; }

 private:
  std::uint32_t rate_;
  std::uint16_t channels_;
  double start_ms_ = 0;
  bool aligned_ = false;
  std::uint64_t frames_written_ = 0;
};

// Appends `samples` to `out` as 32-bit IEEE floats in little-endian byte
// order, the encoder's input.
void append_f32le(std::span<const float> samples, std::vector<std::byte>& out);

}  // namespace kr::recording

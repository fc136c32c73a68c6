#pragma once
// Background decoding of a media source, for the editor's preview: the
// source's decoder runs on a thread of its own, so that the thread drawing
// the window never waits for ffmpeg. A frame asks for a time and is shown at
// once the nearest frame at hand; the thread decodes the exact one, always
// for the newest time asked (a dragged playhead skips the times passed over),
// asks for a repaint when it has it, and while the time moves on in play
// order it decodes a few frames ahead.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/repaint.hpp"
#include "media/reader.hpp"
#include "render/gpu.hpp"
#include "session/media_source.hpp"
#include "session/session_error.hpp"

namespace kr::session {

// A time asked of a background decoder, with the frame rate and the width
// limit its frames must have.
struct DecodeAsk {
  double time_ms = 0;  // source time, at least 0
  double fps = 60;
  std::optional<std::uint32_t> width_limit;
  friend bool operator==(const DecodeAsk&, const DecodeAsk&) = default;
};

// What a background decoder has for an ask.
struct DecodePick {
  // The frame for the ask when `exact`; otherwise the frame at hand nearest
  // to its time (of any rate and size), none when it has no frame at all.
  std::optional<media::Frame> frame;
  bool exact = false;
  // The error the thread met on this very ask (then no frame).
  std::optional<SessionError> error;
  // The decoder's count of publications when picked.
  std::uint64_t publication = 0;
};

// Frames decoded past the time asked last while the time moves on in play
// order, and how many recent frames a decoder keeps for picks (shared with
// the source's frames kept after jumps, at most `kRecentFrameBytes` of
// pixels beyond those).
inline constexpr std::size_t kFramesAhead = 3;
inline constexpr std::size_t kRecentFrames = 8;
inline constexpr std::size_t kRecentFrameBytes = std::size_t{48} << 20;

// Decoders a background decoder keeps started at times asked for
// (`BackgroundDecoder::position_readers`), beside the one it reads.
inline constexpr std::size_t kPositionedReaders = 2;

// A strip of small key frames of a source's fMP4 playlists (a recording's
// screen), decoded once on a thread "key-frames" from the opening on: the
// nearest picture of any time at once, before its exact frame is decoded.
// Each key frame opens a segment of its playlist, so it is dated with the
// segment's start; a playlist whose key frames do not match its segments one
// for one gives none. The key frames are kept as JPEG pictures, so that
// every one of an hour's recording is kept (a key frame every 2 s): at most
// `kStripBytes` of them, past which every other one is let go (the strip's
// spacing doubles, as evenly as before).
inline constexpr std::uint32_t kStripWidth = 320;
inline constexpr std::size_t kStripBytes = std::size_t{32} << 20;
inline constexpr int kStripQuality = 80;
class KeyFrameStrip {
 public:
  // The strip's frame nearest to source time `time_ms` (decoded RGBA pixels);
  // none while it has none.
  std::optional<media::Frame> nearest(double time_ms) const;
  std::size_t size() const;
  // The bytes of the pictures kept.
  std::size_t bytes() const;
  // Whether the thread has ended (with the strip whole, or given up).
  bool finished() const;

  // Keeps `frame` (RGBA pixels, its time in source time) as a picture of the
  // strip, thinning the strip past `budget_bytes`; a frame that cannot be
  // compressed is not kept. For the strip's thread and tests.
  void add(const media::Frame& frame, std::size_t budget_bytes = kStripBytes);

 private:
  friend class BackgroundDecoder;
  struct Picture {
    double time_ms = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t serial = 0;  // the key frame's place among those offered
    std::string jpeg;
  };
  void drop_piece(double from_ms);
  void finish();

  mutable std::mutex mutex_;
  std::vector<Picture> pictures_;  // ascending by time
  std::size_t bytes_ = 0;
  // The key frames offered so far, and every how many of them one is kept.
  std::uint64_t offered_ = 0;
  std::uint64_t stride_ = 1;
  // The picture decoded last, for the asks of the next frames near it.
  mutable std::optional<media::Frame> decoded_;
  bool finished_ = false;
};

// One thread named "decode-<label>" and the state it shares with the
// callers. The callers' methods may be called from any thread.
class BackgroundDecoder {
 public:
  // Takes over `decoding`'s decoder, files, factory, frames kept after
  // jumps and failure; its texture and held frame are not used. `repaint`
  // runs (on the decoder's thread) whenever a frame asked for is decoded or
  // failed, and once the key-frame strip is made.
  // `strip_size`, when given: the source's picture size, for a key-frame
  // strip (`KeyFrameStrip`) of its playlists.
  BackgroundDecoder(MediaSource decoding, core::RepaintRequest repaint,
                    std::optional<std::pair<std::uint32_t, std::uint32_t>> strip_size = std::nullopt);
  // Stops the thread once the frame it is reading has arrived, and drops
  // the decoder.
  ~BackgroundDecoder();
  BackgroundDecoder(const BackgroundDecoder&) = delete;
  BackgroundDecoder& operator=(const BackgroundDecoder&) = delete;

  // Asks for `ask`, replacing any ask the thread has not taken yet. Asking
  // again what was asked last does nothing.
  void ask(const DecodeAsk& ask);
  // The frame for `ask`: exact when it is the one the thread decoded for
  // that ask, or a recent frame of the ask's rate and width limit on the
  // grid time that serves its time; else the nearest one.
  DecodePick pick(const DecodeAsk& ask) const;
  // Keeps decoders started at the source times `times` (the first
  // `kPositionedReaders` of them; the rate and width limit of `shape`) for
  // asks to come: an ask of that shape at one of those times, or up to
  // 3000 ms after it, takes that decoder over and reads on from there
  // instead of starting a decoder, whenever the decoder it reads would not
  // get there sooner. The thread starts them one by one when it has nothing
  // else to do and drops those no longer asked for; at a time whose decoder
  // failed to start, or was taken over, it starts one again only once the
  // times change. Asking again what was asked last does nothing.
  void position_readers(std::vector<double> times, const DecodeAsk& shape);
  // How many decoders are positioned now.
  std::size_t positioned_readers() const;
  // How many frames and failures the thread has published so far.
  std::uint64_t publications() const;
  const core::RepaintRequest& repaint() const { return repaint_; }
  const KeyFrameStrip& strip() const { return *strip_; }

 private:
  struct Recent {
    media::Frame frame;
    double fps = 60;
    std::optional<std::uint32_t> width_limit;
  };
  struct Served {
    std::uint64_t serial = 0;
    std::optional<media::Frame> frame;
    std::optional<SessionError> error;
  };

  // A decoder started at `time_ms` for asks of `shape`'s rate and width
  // limit.
  struct Positioned {
    double time_ms = 0;
    DecodeAsk shape;
    MediaSource::OpenReader open;
  };
  struct Positioning {
    std::vector<double> open;      // times to start a decoder at
    std::vector<std::size_t> drop;  // indexes into `positioned_`
    bool empty() const { return open.empty() && drop.empty(); }
  };

  void run();
  // Under the lock, on the thread: what positioning is to be done.
  Positioning positioning() const;
  // On the thread, unlocked: drops what `work` says, starts at most one.
  void reposition(const Positioning& work, const DecodeAsk& shape);
  // On the thread, unlocked: takes over the positioned decoder that serves
  // `ask` when the decoder at hand would not get there sooner.
  void adopt_positioned(const DecodeAsk& ask);
  // The key-frame strip's thread.
  void make_strip(std::vector<MediaPiece> pieces, std::uint32_t width, std::uint32_t height);
  // Under the lock: whether the thread should decode the next frame ahead.
  bool wants_ahead() const;
  const Recent* recent_on_grid(const DecodeAsk& ask) const;
  void keep_recent(const media::Frame& frame, const DecodeAsk& ask);

  // The thread's own: the decoding state and the width limit of its decoder.
  MediaSource decoding_;
  std::optional<std::uint32_t> reader_width_limit_;
  core::RepaintRequest repaint_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  DecodeAsk asked_;
  std::chrono::steady_clock::time_point asked_at_;  // when `asked_` came
  std::uint64_t asked_serial_ = 0;
  std::uint64_t taken_serial_ = 0;
  Served served_;
  // Frames decoded ahead of the newest ask; reading ahead stops at the end
  // of the stream or a failure until the next ask.
  std::size_t ahead_ = 0;
  bool ahead_ended_ = false;
  std::deque<Recent> recent_;  // oldest first
  std::size_t recent_bytes_ = 0;
  std::uint64_t publications_ = 0;
  // The times asked for positioned decoders, their shape, the times not to
  // start one at again until the times change (its start failed, or an ask
  // took it over), and the decoders (only the thread changes them).
  std::vector<double> wanted_positions_;
  DecodeAsk position_shape_;
  std::vector<double> settled_positions_;
  std::vector<Positioned> positioned_;
  std::shared_ptr<KeyFrameStrip> strip_ = std::make_shared<KeyFrameStrip>();
  std::atomic<bool> strip_stop_{false};
  std::thread thread_;
  std::thread strip_thread_;
};

// Moves `source`'s decoding onto a background decoder (see above); its
// texture and held frame stay with it. `repaint` asks the GUI for a frame.
// Doing it again on a source that has one changes nothing.
// With `strip_size` (the source's picture size) it also makes a key-frame
// strip of the source's playlists.
void decode_in_background(MediaSource& source, core::RepaintRequest repaint,
                          std::optional<std::pair<std::uint32_t, std::uint32_t>> strip_size = std::nullopt);

// True when `source` has a background decoder that has published a frame
// or failure since the source's held frame was picked while the exact one
// was awaited: a frame drawn now would show something newer.
bool background_has_news(const MediaSource& source);

// Has the background decoder of `source` keep decoders positioned at
// source times `times` (`BackgroundDecoder::position_readers`) at the
// source's rate and width limit. Nothing happens without a background
// decoder.
void background_position_readers(MediaSource& source, std::vector<double> times);

// `source_frame_at` for a source with a background decoder.
Result<bool, SessionError> background_frame_at(MediaSource& source, const render::Gpu& gpu, double time_ms);

// Has the background decoder of `source` decode the frame for source time
// `time_ms` at the source's rate and width limit, without holding it: a
// `background_frame_at` of that time afterwards, at that rate and limit,
// finds it among the recent frames at once. The held frame and
// `awaiting_exact` stay; the frames at hand stay among the recent ones.
// Nothing happens without a background decoder.
void background_decode_ahead(MediaSource& source, double time_ms);

}  // namespace kr::session

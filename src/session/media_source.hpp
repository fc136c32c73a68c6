#pragma once
// Media sources: the decoding channels of an open package ("screen",
// "camera", and the overlay videos of the track store). Each keeps one ffmpeg
// decoder running forward through its files and restarts it only when it
// must, and shows the frame for the asked source time in a GPU texture.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "media/media_error.hpp"
#include "media/probe.hpp"
#include "media/reader.hpp"
#include "render/gpu.hpp"
#include "render/texture.hpp"
#include "session/session_error.hpp"

namespace kr::session {

class BackgroundDecoder;

// One file of a source and where it stands in the source's time: a
// recording paused and resumed has one file per session, one after the other.
struct MediaPiece {
  std::filesystem::path file;
  // The source time from which the file is shown (the first piece is shown
  // for every earlier time too).
  double start_ms = 0;
  // The file's own time shown at `start_ms`: a camera that started before the
  // screen shows a later part of its file.
  double file_offset_ms = 0;
  // The file's probe once known; it saves an ffprobe run on every restart.
  std::optional<media::MediaInfo> probe;
  // Where a new decoder of the file starts decoding, in the file's own
  // time, ascending: the segment starts of a recording's fMP4 playlist
  // (each opens with a key frame, and a decoder starts at the segment that
  // holds its start). Read from the playlist at the file's first decoder
  // start (`key_frames_read`); empty for any other file, where they are
  // unknown.
  std::vector<double> key_frames_ms;
  bool key_frames_read = false;
};

// What a frame costs on the two ways to a later time of the decoder's
// piece, as measured on 1080p recordings: a frame read on from a running
// decoder comes all the way out of ffmpeg (scaled, converted, piped, read),
// about as dear as four frames that a new decoder decodes from its key
// frame and drops before they are scaled; and a new decoder's start costs
// about as much as twelve frames read on.
inline constexpr double kDroppedFramesPerFrameReadOn = 4;
inline constexpr double kStartInFramesReadOn = 12;

// Whether a decoder of `piece` at `fps` whose last frame lies at source
// time `position_ms` must start anew to show source time `time_ms` of that
// piece: the time lies half a frame or more before the position, or more
// than 3000 ms after it, or (where the piece's key frames are known) the
// frames read on to it cost more than a new decoder's start and the frames
// it decodes from the key frame before the time (see above).
bool decoder_must_restart(const MediaPiece& piece, double fps, double position_ms, double time_ms);

// A running decoder as a media source reads it.
class FrameReader {
 public:
  virtual ~FrameReader() = default;
  // The next frame, its time in the file's own time; nullopt at the end of
  // the stream.
  virtual Result<std::optional<media::Frame>, media::MediaError> next_frame() = 0;
  // The probe of the file, when the reader knows it.
  virtual const media::MediaInfo* media_info() const { return nullptr; }
};

// What a media source asks of a new decoder.
struct ReaderRequest {
  std::filesystem::path file;
  double start_ms = 0;  // in the file's own time, never below 0
  double fps = 60;
  std::optional<std::uint32_t> width_limit;
  const media::MediaInfo* probe = nullptr;  // the file's probe when known
  bool yuv420p = false;  // the decoder's planar YUV where it can (`media::ReaderOptions`)
  bool whole_pipe_reads = false;  // read as an export reads (`media::ReaderOptions`)
  // Started ahead of any ask (`open_reader_at`): nobody waits for its first
  // frame, so it takes no standby decoder from those kept for jumps.
  bool ahead = false;
};

// Starts decoders. Tests put a counting or synthetic one in its place.
using FrameReaderFactory =
    std::function<Result<std::unique_ptr<FrameReader>, media::MediaError>(const ReaderRequest&)>;

// The real decoders: `media::VideoReader`s of the file as foreign input (a
// package's media come from outside the program), reusing a known probe,
// each reading `kFramesReadAhead` frames ahead of the frame asked for, so
// that decoding goes on while a frame is drawn, and tuned for their first
// frame (`media::ReaderOptions::quick_start`). From its second decoder on (a
// jump) a factory keeps `kStandbyDecoders` `media::StandbyDecoder`s of the
// last decoder's shape waiting for a recording's playlist, so that the next
// jumps save ffmpeg's start; they are started once that decoder's first
// frame has been read, and its copies share them. A decoder started ahead
// (`ReaderRequest::ahead`) takes none. `waiting`, when given, serves the
// first start.
inline constexpr std::size_t kFramesReadAhead = 2;
inline constexpr std::size_t kStandbyDecoders = 2;
FrameReaderFactory video_file_readers(std::optional<media::StandbyDecoder> waiting = std::nullopt);

// A standby decoder for the real decoders (`frame_bytes` as for
// `media::StandbyDecoder::start`); none when it cannot start (logged).
std::optional<media::StandbyDecoder> start_standby_decoder(std::size_t frame_bytes);

// How long a source whose decoder failed returns that failure before it
// starts a decoder again, unless it is asked for a time that would restart a
// working decoder too (a seek).
inline constexpr std::chrono::milliseconds kReopenInterval{1000};

// Frames a source showed after a jump, kept so that a jump back to one of
// them (scrubbing to and fro over the same stretch) shows it without
// starting a decoder. The newest are kept, up to `budget_bytes` of pixels.
struct ShownFrames {
  struct Entry {
    media::Frame frame;  // its time in source time
    std::size_t piece = 0;
    double fps = 60;
    std::optional<std::uint32_t> width_limit;
  };
  std::size_t budget_bytes = std::size_t{64} << 20;
  std::size_t bytes = 0;
  std::vector<Entry> entries;  // oldest first
};

// The kept frame a decoder of `piece` at `fps` and `width_limit` would show
// for source time `time_ms` (the frame of grid time T serves [T - h, T + h)
// with h half a frame); none when no such frame is kept.
const media::Frame* find_shown_frame(const ShownFrames& shown, std::size_t piece, double fps,
                                     std::optional<std::uint32_t> width_limit, double time_ms);
// Keeps `entry` (once; a frame larger than the budget is not kept), dropping
// the oldest frames beyond the budget.
void remember_shown_frame(ShownFrames& shown, ShownFrames::Entry entry);

// One decoding channel. Used by one thread at a time.
struct MediaSource {
  struct OpenReader {
    std::unique_ptr<FrameReader> reader;
    double fps = 60;         // the frame rate it was started at
    std::size_t piece = 0;   // the index of the piece it decodes
    // The last frame read from it, in source time; none before the first.
    std::optional<media::Frame> last;
  };
  struct Failure {
    SessionError error;
    double time_ms = 0;  // the source time asked for
    std::chrono::steady_clock::time_point at;
  };

  // The running decoder; absent until the first decode and after a failed one.
  std::optional<OpenReader> reader;
  // The files, ascending by start; at least one.
  std::vector<MediaPiece> pieces;
  // Frames wider than this are scaled down to it (to even sizes).
  std::optional<std::uint32_t> width_limit;
  // Decoders give their planar YUV where they can (`media::ReaderOptions`),
  // shown in a planar texture that the compositor converts where it
  // samples it: the export's way, which reads the pixels nowhere else. The
  // texture holds the planes in memory (`render::hold_yuv420_pixels`) and
  // the compositor writes them where it draws them. Set before the first
  // decode.
  bool yuv420p = false;
  // Each new frame goes into the other of two textures in turn
  // (`other_texture` holds the one before), so that writing it need not
  // wait for the GPU to be done drawing the frame before: the export's way.
  bool alternate_textures = false;
  // Decoders are read a pipe's worth at a time, for every frame as fast as
  // it can be had (`media::ReaderOptions::whole_pipe_reads`): the export's
  // way.
  bool whole_pipe_reads = false;
  render::GpuImage other_texture;
  // The frame the texture shows, its time in source time. Its pixels are
  // red, green, blue, alpha bytes, rows from the top.
  std::optional<media::Frame> held;
  // Holds the held frame; a 2 by 2 transparent placeholder before the first.
  // A handle taken from here keeps showing its frame after the source made
  // a new texture for a new frame size.
  render::GpuImage texture;
  // "screen", "camera" or "overlay"; also the label of every texture made.
  std::string label;
  // The frame rate to decode at; callers set it before each decode.
  double fps = 60;
  FrameReaderFactory open_reader = video_file_readers();
  // The last failure, kept until a decoder starts again.
  std::optional<Failure> failure;
  // Frames shown after jumps, for jumps back to them.
  ShownFrames shown;
  // How many decoder starts and reads have failed: a caller that reports
  // failures compares it before and after a call, so that it reports real
  // attempts and not every repetition of a remembered failure.
  std::uint64_t failed_attempts = 0;
  // How many decoders have started.
  std::uint64_t reader_starts = 0;

  // Set by `decode_in_background` (session/background_decoder.hpp): the
  // decoder, the files and the frames kept live on a thread of their own,
  // and `source_frame_at` never waits for them.
  std::shared_ptr<BackgroundDecoder> background;
  // With a background decoder: the held frame is not yet the one for the
  // time asked last (it is the nearest one at hand), and the decoder had
  // published `seen_publication` frames when it was picked.
  bool awaiting_exact = false;
  std::uint64_t seen_publication = 0;
};

// A source on `pieces` (at least one) with no decoder, no held frame, no
// width limit, frame rate 60 and a 2 by 2 placeholder texture of zero bytes
// labelled `label`. Fails when the texture cannot be made.
Result<MediaSource, SessionError> new_media_source(const render::Gpu& gpu, std::vector<MediaPiece> pieces,
                                                   std::string label);
// The same on one file starting at source time 0.
Result<MediaSource, SessionError> new_media_source(const render::Gpu& gpu, std::filesystem::path file,
                                                   std::string label);

// Brings `source` to source time `time_ms` (below 0 counts as 0): true when
// the held frame and the texture were replaced, false when the held frame is
// still the one for that time, or the stream has ended there.
//
// With f the source's frame rate and h = 500 / f, the decoder goes on
// reading forward; it restarts (half a frame before the time, so that the
// first frame read is the one wanted) when there is none, when the time lies
// in another piece, when `decoder_must_restart` says so from the decoder's
// last frame (more than 3000 ms after it or more than h before it, or a
// time a new decoder reaches sooner), or when f differs from the decoder's
// rate by more than 0.001. The frame kept is the first whose time + h lies after the asked
// time (or the last one before the end). Where it would restart, a frame
// shown after an earlier jump (`ShownFrames`) that is the one for the time
// is shown instead, and the decoder stays where it was, so that jumping back
// to where it reads goes on reading. The texture is made anew only for a new
// frame size.
//
// Errors: the media error of a decoder that does not start (the old one
// stays) or fails while read (it is dropped, so the next call starts one);
// a GPU error of the upload. After a failure, calls within
// `kReopenInterval` that are no seek from the failed time return the same
// error at once instead of starting ffmpeg again and again.
//
// With a background decoder (`decode_in_background`) it never waits: it asks
// the decoder's thread for the time and holds the frame for it when that is
// decoded, else the nearest frame at hand (`awaiting_exact` then tells);
// the error is the one the thread met on the time asked last.
Result<bool, SessionError> source_frame_at(MediaSource& source, const render::Gpu& gpu, double time_ms);

// The decoding half of `source_frame_at` without a background decoder: the
// frame it would hold for `time_ms` (none when the stream ended before any
// frame), with the decoder, the kept frames and the failure brought along
// as it does; the texture and the held frame stay. Needs no GPU.
Result<std::optional<media::Frame>, SessionError> decode_frame_at(MediaSource& source, double time_ms);

// A decoder of `source` for source time `time_ms` (below 0 counts as 0) at
// the source's rate and width limit, started as `decode_frame_at` starts one
// for that time, none of its frames read yet: its first frame is the one for
// that time. The source's decoder, held frame and kept frames stay; the
// piece keeps the probe, and a failure is remembered as `decode_frame_at`
// remembers it.
Result<MediaSource::OpenReader, SessionError> open_reader_at(MediaSource& source, double time_ms);

// Whether `open`, a decoder of `source` whose last frame (before its first
// frame: whose start) lies at source time `position_ms`, shows source time
// `time_ms` by reading on, as `decode_frame_at` decides it: the time lies in
// the decoder's piece, the source's rate is the decoder's, and
// `decoder_must_restart` does not say otherwise.
bool reads_on_to(const MediaSource& source, const MediaSource::OpenReader& open, double position_ms,
                 double time_ms);

// Holds `frame` and puts it into the texture (made anew only for a new
// size): false when it is held already.
Result<bool, SessionError> show_source_frame(MediaSource& source, const render::Gpu& gpu, const media::Frame& frame);

}  // namespace kr::session

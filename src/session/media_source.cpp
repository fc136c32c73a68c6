#include "session/media_source.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "session/background_decoder.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// `after_first_frame`, when given, runs once the first frame has been read:
// work that would otherwise compete with the decoder for the processors
// while the first picture of a jump is awaited.
class VideoFileReader final : public FrameReader {
 public:
  explicit VideoFileReader(media::VideoReader reader, std::function<void()> after_first_frame = {})
      : reader_(std::move(reader)), after_first_frame_(std::move(after_first_frame)) {}
  Result<std::optional<media::Frame>, media::MediaError> next_frame() override {
    auto frame = reader_.next_frame();
    if (after_first_frame_) std::exchange(after_first_frame_, {})();
    return frame;
  }
  const media::MediaInfo* media_info() const override { return &reader_.media_info(); }

 private:
  media::VideoReader reader_;
  std::function<void()> after_first_frame_;
};

// The piece shown at source time `time_ms`: the last one starting at or
// before it, the first one for earlier times.
std::size_t piece_at(const std::vector<MediaPiece>& pieces, double time_ms) {
  std::size_t index = 0;
  while (index + 1 < pieces.size() && pieces[index + 1].start_ms <= time_ms) ++index;
  return index;
}

// Whether `time_ms` lies too far from `position_ms` for a decoder there to
// read on to it: more than 3000 ms after it or half a frame or more before.
bool is_jump(double time_ms, double position_ms, double half_frame_ms) {
  return time_ms > position_ms + 3000.0 || time_ms < position_ms - half_frame_ms;
}

// Reads where new decoders of `piece` start decoding, once.
void read_key_frames(MediaPiece& piece) {
  if (piece.key_frames_read) return;
  piece.key_frames_read = true;
  if (core::ascii_lower(piece.file.extension().string()) != ".m3u8") return;
  auto text = core::read_file(piece.file);
  if (!text) return;
  const std::optional<media::Fmp4Playlist> playlist = media::read_fmp4_playlist(*text, piece.file.parent_path());
  if (!playlist) return;
  for (const media::Fmp4Playlist::Segment& segment : playlist->segments) piece.key_frames_ms.push_back(segment.start_ms);
}

bool rate_differs(double a, double b) { return std::fabs(a - b) > 0.001; }

// A frame of the file turned into one of the source: its time moved to
// source time.
media::Frame in_source_time(media::Frame frame, const MediaPiece& piece) {
  frame.time_ms += piece.start_ms - piece.file_offset_ms;
  return frame;
}

SessionError remember_failure(MediaSource& source, SessionError error, double time_ms) {
  core::logger("kr_session::source")->debug("{} at {:.0f} ms: {}", source.label, time_ms, error.chain());
  ++source.failed_attempts;
  source.failure = MediaSource::Failure{error, time_ms, Clock::now()};
  return error;
}

render::PictureFormat picture_format(media::PixelFormat format) {
  switch (format) {
    case media::PixelFormat::Yuv420pBt709: return render::PictureFormat::Yuv420Bt709;
    case media::PixelFormat::Yuv420pBt601: return render::PictureFormat::Yuv420Bt601;
    case media::PixelFormat::Rgba: break;
  }
  return render::PictureFormat::Rgba;
}

Result<void, SessionError> upload(MediaSource& source, const render::Gpu& gpu) {
  const media::Frame& frame = *source.held;
  const render::PictureFormat format = picture_format(frame.format);
  if (source.alternate_textures) std::swap(source.texture, source.other_texture);
  if (!source.texture || source.texture.width() != frame.width || source.texture.height() != frame.height ||
      source.texture.format() != format) {
    auto texture = format == render::PictureFormat::Rgba
                       ? render::create_frame_texture(gpu, frame.width, frame.height, source.label)
                       : render::create_yuv420_texture(gpu, frame.width, frame.height, format, source.label);
    if (!texture) return fail(SessionError::message(texture.error().text()));
    source.texture = std::move(*texture);
  }
  // Planes stay in memory: the compositor writes of them what it draws
  // (the export's frames take most of them as they are).
  auto written = format == render::PictureFormat::Rgba ? render::write_rgba_pixels(source.texture, frame.pixels())
                                                       : render::hold_yuv420_pixels(source.texture, frame.data);
  if (!written) return fail(SessionError::message(written.error().text()));
  return {};
}

// A package's media come from outside the program.
constexpr media::InputOrigin kSourceOrigin = media::InputOrigin::Foreign;

// True for a playlist by its name: only a recording's fMP4 playlist is
// handed to a standby decoder.
bool is_playlist(const fs::path& file) {
  return core::ascii_lower(file.extension().string()) == ".m3u8";
}

}  // namespace

std::optional<media::StandbyDecoder> start_standby_decoder(std::size_t frame_bytes) {
  auto started = media::StandbyDecoder::start(kSourceOrigin, frame_bytes);
  if (started) return std::move(*started);
  core::logger("kr_session::source")->debug("no standby decoder: {}", started.error().display());
  return std::nullopt;
}

FrameReaderFactory video_file_readers(std::optional<media::StandbyDecoder> waiting) {
  // The decoders waiting for the next starts, oldest first, shared by the
  // copies of the factory, and how many decoders they started.
  struct Standby {
    std::mutex mutex;
    std::deque<media::StandbyDecoder> decoders;
    std::uint64_t starts = 0;
  };
  auto shared = std::make_shared<Standby>();
  if (waiting) shared->decoders.push_back(std::move(*waiting));
  return [standby = std::move(shared)](
             const ReaderRequest& request) -> Result<std::unique_ptr<FrameReader>, media::MediaError> {
    media::ReaderOptions options{.fps = request.fps,
                                 .max_width = request.width_limit,
                                 .start_ms = request.start_ms,
                                 .origin = kSourceOrigin,
                                 .read_ahead = kFramesReadAhead,
                                 .quick_start = true,
                                 .yuv420p = request.yuv420p,
                                 .whole_pipe_reads = request.whole_pipe_reads};
    if (!request.probe || request.ahead) {
      auto reader = request.probe ? media::VideoReader::open(request.file, options, *request.probe)
                                  : media::VideoReader::open(request.file, options);
      if (!reader) return fail(std::move(reader).error());
      return std::unique_ptr<FrameReader>(std::make_unique<VideoFileReader>(std::move(*reader)));
    }
    std::lock_guard lock(standby->mutex);
    // The oldest waiting decoder has had the longest to load.
    std::optional<media::StandbyDecoder> taken;
    if (!standby->decoders.empty()) {
      taken = std::move(standby->decoders.front());
      standby->decoders.pop_front();
    }
    auto reader = media::VideoReader::open(request.file, options, *request.probe, taken);
    if (taken) standby->decoders.push_front(std::move(*taken));  // not taken: it waits on
    if (!reader) return fail(std::move(reader).error());
    // Files that are no playlist never take one.
    if (!is_playlist(request.file)) {
      standby->decoders.clear();
      return std::unique_ptr<FrameReader>(std::make_unique<VideoFileReader>(std::move(*reader)));
    }
    // From the second start on (a jump, not the first frame or playing on)
    // later jumps find decoders waiting. They start once this decoder's
    // first frame is read, so that their loading does not slow it down; and
    // two wait, so that a jump right after this one still finds one that
    // had the time of a whole jump to load.
    if (++standby->starts < 2 || standby->decoders.size() >= kStandbyDecoders)
      return std::unique_ptr<FrameReader>(std::make_unique<VideoFileReader>(std::move(*reader)));
    const std::size_t frame_bytes = std::size_t{reader->width()} * reader->height() * 4;
    auto top_up = [weak = std::weak_ptr<Standby>(standby), frame_bytes] {
      const std::shared_ptr<Standby> pool = weak.lock();
      if (!pool) return;
      std::lock_guard lock(pool->mutex);
      while (pool->decoders.size() < kStandbyDecoders) {
        auto started = start_standby_decoder(frame_bytes);
        if (!started) break;
        pool->decoders.push_back(std::move(*started));
      }
    };
    return std::unique_ptr<FrameReader>(std::make_unique<VideoFileReader>(std::move(*reader), std::move(top_up)));
  };
}

Result<MediaSource, SessionError> new_media_source(const render::Gpu& gpu, std::vector<MediaPiece> pieces,
                                                   std::string label) {
  static constexpr std::array<std::uint8_t, 16> kPlaceholder{};
  auto texture = render::create_rgba_texture(gpu, 2, 2, kPlaceholder, label);
  if (!texture) return fail(SessionError::message(texture.error().text()));
  MediaSource source;
  source.pieces = std::move(pieces);
  source.texture = std::move(*texture);
  source.label = std::move(label);
  return source;
}

Result<MediaSource, SessionError> new_media_source(const render::Gpu& gpu, fs::path file, std::string label) {
  std::vector<MediaPiece> pieces;
  pieces.push_back({.file = std::move(file)});
  return new_media_source(gpu, std::move(pieces), std::move(label));
}

const media::Frame* find_shown_frame(const ShownFrames& shown, std::size_t piece, double fps,
                                     std::optional<std::uint32_t> width_limit, double time_ms) {
  const double h = 500.0 / fps;
  for (auto it = shown.entries.rbegin(); it != shown.entries.rend(); ++it) {
    if (it->piece != piece || rate_differs(it->fps, fps) || it->width_limit != width_limit) continue;
    if (it->frame.time_ms - h <= time_ms && time_ms < it->frame.time_ms + h) return &it->frame;
  }
  return nullptr;
}

void remember_shown_frame(ShownFrames& shown, ShownFrames::Entry entry) {
  const std::size_t size = entry.frame.size_bytes();
  if (size > shown.budget_bytes) return;
  for (const ShownFrames::Entry& kept : shown.entries)
    if (kept.frame.data == entry.frame.data) return;
  shown.entries.push_back(std::move(entry));
  shown.bytes += size;
  std::size_t drop = 0;
  while (shown.bytes > shown.budget_bytes) shown.bytes -= shown.entries[drop++].frame.size_bytes();
  shown.entries.erase(shown.entries.begin(), shown.entries.begin() + static_cast<std::ptrdiff_t>(drop));
}

namespace {

// Makes `frame` the held one: false when it already is.
Result<bool, SessionError> show(MediaSource& source, const render::Gpu& gpu, const media::Frame& frame) {
  if (source.held && source.held->data == frame.data) return false;
  source.held = frame;
  KR_TRY(upload(source, gpu));
  return true;
}

// A decoder for source time `t` of `piece` at the source's rate, started
// half a frame before it so that its first frame is the one for `t`.
Result<MediaSource::OpenReader, SessionError> start_reader(MediaSource& source, std::size_t piece, double t,
                                                          bool ahead = false) {
  const double f = source.fps;
  const double h = 500.0 / f;
  MediaPiece& wanted = source.pieces[piece];
  read_key_frames(wanted);
  ReaderRequest request{.file = wanted.file,
                        .start_ms = std::max(t - wanted.start_ms + wanted.file_offset_ms - h, 0.0),
                        .fps = f,
                        .width_limit = source.width_limit,
                        .probe = wanted.probe ? &*wanted.probe : nullptr,
                        .yuv420p = source.yuv420p,
                        .whole_pipe_reads = source.whole_pipe_reads,
                        .ahead = ahead};
  ++source.reader_starts;
  auto opened = source.open_reader(request);
  if (!opened) return fail(remember_failure(source, std::move(opened).error(), t));
  if (!wanted.probe && (*opened)->media_info()) wanted.probe = *(*opened)->media_info();
  return MediaSource::OpenReader{std::move(*opened), f, piece, std::nullopt};
}

// Starts a decoder for source time `t` of `piece` at the source's rate.
Result<void, SessionError> restart(MediaSource& source, std::size_t piece, double t) {
  auto started = start_reader(source, piece, t);
  if (!started) return fail(std::move(started).error());
  source.reader.emplace(std::move(*started));
  source.held.reset();
  source.failure.reset();
  return {};
}

// Reads the open decoder on until its last frame is the one for `t` (or the
// last before the end).
Result<void, SessionError> read_on(MediaSource& source, double t) {
  MediaSource::OpenReader& open = *source.reader;
  const double h = 500.0 / open.fps;
  const MediaPiece& current = source.pieces[open.piece];
  while (!open.last || open.last->time_ms + h <= t) {
    auto frame = open.reader->next_frame();
    if (!frame) {
      source.reader.reset();
      return fail(remember_failure(source, std::move(frame).error(), t));
    }
    if (!*frame) break;
    open.last = in_source_time(std::move(**frame), current);
  }
  return {};
}

}  // namespace

Result<MediaSource::OpenReader, SessionError> open_reader_at(MediaSource& source, double time_ms) {
  if (source.pieces.empty()) return fail(SessionError::message("the " + source.label + " source has no file"));
  const double t = time_ms > 0 ? time_ms : 0.0;
  return start_reader(source, piece_at(source.pieces, t), t, true);
}

bool decoder_must_restart(const MediaPiece& piece, double fps, double position_ms, double time_ms) {
  const double h = 500.0 / fps;
  if (is_jump(time_ms, position_ms, h)) return true;
  const std::vector<double>& keys = piece.key_frames_ms;
  if (keys.empty()) return false;
  // A new decoder starts half a frame early, in the segment holding that.
  const double start_ms = std::max(time_ms - piece.start_ms + piece.file_offset_ms - h, 0.0);
  const auto after = std::upper_bound(keys.begin(), keys.end(), start_ms);
  if (after == keys.begin()) return false;
  const double dropped = std::max(start_ms - *std::prev(after), 0.0) * fps / 1000.0;
  const double read_on = (time_ms - position_ms) * fps / 1000.0;
  return read_on > kStartInFramesReadOn + dropped / kDroppedFramesPerFrameReadOn;
}

bool reads_on_to(const MediaSource& source, const MediaSource::OpenReader& open, double position_ms,
                 double time_ms) {
  if (source.pieces.empty()) return false;
  const double t = time_ms > 0 ? time_ms : 0.0;
  return open.piece == piece_at(source.pieces, t) && !rate_differs(open.fps, source.fps) &&
         !decoder_must_restart(source.pieces[open.piece], open.fps, position_ms, t);
}

Result<std::optional<media::Frame>, SessionError> decode_frame_at(MediaSource& source, double time_ms) {
  if (source.pieces.empty()) return fail(SessionError::message("the " + source.label + " source has no file"));
  const double t = time_ms > 0 ? time_ms : 0.0;  // also for not-a-number
  const double f = source.fps;
  const double h = 500.0 / f;
  const std::size_t piece = piece_at(source.pieces, t);
  using Decoded = std::optional<media::Frame>;

  const bool reads_on = source.reader && source.reader->piece == piece && !rate_differs(source.reader->fps, f) &&
                        (!source.reader->last ||
                         !decoder_must_restart(source.pieces[piece], f, source.reader->last->time_ms, t));
  // The decoder's last frame is the one wanted, or the frame is one step on.
  if (reads_on && source.reader->last && t < source.reader->last->time_ms + 3 * h) {
    KR_TRY(read_on(source, t));
    return Decoded(source.reader->last);
  }
  if (const media::Frame* kept = find_shown_frame(source.shown, piece, f, source.width_limit, t))
    return Decoded(*kept);

  if (!reads_on) {
    // A failed decoder is started again only after a while or for a seek,
    // not on every frame of the playback that keeps asking for it.
    if (source.failure && Clock::now() - source.failure->at < kReopenInterval &&
        !is_jump(t, source.failure->time_ms, h))
      return fail(source.failure->error);
    KR_TRY(restart(source, piece, t));
  }
  KR_TRY(read_on(source, t));
  if (!source.reader->last) return Decoded();
  if (!reads_on)
    remember_shown_frame(source.shown, {*source.reader->last, piece, f, source.width_limit});
  return Decoded(source.reader->last);
}

Result<bool, SessionError> source_frame_at(MediaSource& source, const render::Gpu& gpu, double time_ms) {
  if (source.background) return background_frame_at(source, gpu, time_ms);
  KR_TRY_ASSIGN(const std::optional<media::Frame> frame, decode_frame_at(source, time_ms));
  if (!frame) return false;
  return show(source, gpu, *frame);
}

Result<bool, SessionError> show_source_frame(MediaSource& source, const render::Gpu& gpu, const media::Frame& frame) {
  return show(source, gpu, frame);
}

}  // namespace kr::session

#include "session/media_source.hpp"

#include <array>
#include <cmath>

#include "core/log.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class VideoFileReader final : public FrameReader {
 public:
  explicit VideoFileReader(media::VideoReader reader) : reader_(std::move(reader)) {}
  Result<std::optional<media::Frame>, media::MediaError> next_frame() override { return reader_.next_frame(); }
  const media::MediaInfo* media_info() const override { return &reader_.media_info(); }

 private:
  media::VideoReader reader_;
};

// The piece shown at source time `time_ms`: the last one starting at or
// before it, the first one for earlier times.
std::size_t piece_at(const std::vector<MediaPiece>& pieces, double time_ms) {
  std::size_t index = 0;
  while (index + 1 < pieces.size() && pieces[index + 1].start_ms <= time_ms) ++index;
  return index;
}

// Whether a decoder positioned at `position_ms` must restart to show `time_ms`.
bool is_jump(double time_ms, double position_ms, double half_frame_ms) {
  return time_ms > position_ms + 3000.0 || time_ms < position_ms - half_frame_ms;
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

Result<void, SessionError> upload(MediaSource& source, const render::Gpu& gpu) {
  const media::Frame& frame = *source.held;
  if (!source.texture || source.texture.width() != frame.width || source.texture.height() != frame.height) {
    auto texture = render::create_frame_texture(gpu, frame.width, frame.height, source.label);
    if (!texture) return fail(SessionError::message(texture.error().text()));
    source.texture = std::move(*texture);
  }
  auto written = render::write_rgba_pixels(source.texture, frame.pixels());
  if (!written) return fail(SessionError::message(written.error().text()));
  return {};
}

}  // namespace

FrameReaderFactory video_file_readers() {
  return [](const ReaderRequest& request) -> Result<std::unique_ptr<FrameReader>, media::MediaError> {
    media::ReaderOptions options{.fps = request.fps,
                                 .max_width = request.width_limit,
                                 .start_ms = request.start_ms,
                                 .origin = media::InputOrigin::Foreign,
                                 .read_ahead = kFramesReadAhead};
    auto reader = request.probe ? media::VideoReader::open(request.file, options, *request.probe)
                                : media::VideoReader::open(request.file, options);
    if (!reader) return fail(std::move(reader).error());
    return std::unique_ptr<FrameReader>(std::make_unique<VideoFileReader>(std::move(*reader)));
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

Result<bool, SessionError> source_frame_at(MediaSource& source, const render::Gpu& gpu, double time_ms) {
  if (source.pieces.empty()) return fail(SessionError::message("the " + source.label + " source has no file"));
  const double t = time_ms > 0 ? time_ms : 0.0;  // also for not-a-number
  const double f = source.fps;
  const double h = 500.0 / f;
  const std::size_t piece = piece_at(source.pieces, t);

  bool restart = !source.reader || source.reader->piece != piece || rate_differs(source.reader->fps, f);
  if (source.held && !restart) {
    restart = is_jump(t, source.held->time_ms, h);
    if (!restart && t < source.held->time_ms + h) return false;
  }

  if (restart) {
    // A failed decoder is started again only after a while or for a seek,
    // not on every frame of the playback that keeps asking for it.
    if (source.failure && Clock::now() - source.failure->at < kReopenInterval &&
        !is_jump(t, source.failure->time_ms, h))
      return fail(source.failure->error);
    MediaPiece& wanted = source.pieces[piece];
    ReaderRequest request{.file = wanted.file,
                          .start_ms = std::max(t - wanted.start_ms + wanted.file_offset_ms - h, 0.0),
                          .fps = f,
                          .width_limit = source.width_limit,
                          .probe = wanted.probe ? &*wanted.probe : nullptr};
    auto opened = source.open_reader(request);
    if (!opened) return fail(remember_failure(source, std::move(opened).error(), t));
    if (!wanted.probe && (*opened)->media_info()) wanted.probe = *(*opened)->media_info();
    source.reader = MediaSource::OpenReader{std::move(*opened), f, piece};
    source.held.reset();
    source.failure.reset();
  }

  const MediaPiece& current = source.pieces[source.reader->piece];
  auto read = [&]() -> Result<std::optional<media::Frame>, SessionError> {
    auto frame = source.reader->reader->next_frame();
    if (!frame) {
      source.reader.reset();
      return fail(remember_failure(source, std::move(frame).error(), t));
    }
    if (!*frame) return std::optional<media::Frame>{};
    return std::optional<media::Frame>(in_source_time(std::move(**frame), current));
  };

  KR_TRY_ASSIGN(std::optional<media::Frame> first, read());
  if (!first) return false;
  source.held = std::move(first);
  while (source.held->time_ms + h <= t) {
    KR_TRY_ASSIGN(std::optional<media::Frame> next, read());
    if (!next) break;
    source.held = std::move(next);
  }
  KR_TRY(upload(source, gpu));
  return true;
}

}  // namespace kr::session

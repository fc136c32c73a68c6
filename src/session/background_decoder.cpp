#include "session/background_decoder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "media/key_frames.hpp"
#include "render/image.hpp"
#include "render/jpeg_writer.hpp"

namespace kr::session {
namespace {

std::shared_ptr<spdlog::logger> background_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::logger("kr_session::background");
  return logger;
}

double half_frame_ms(double fps) { return 500.0 / fps; }

bool same_rate(double a, double b) { return std::fabs(a - b) <= 0.001; }

}  // namespace

std::optional<media::Frame> KeyFrameStrip::nearest(double time_ms) const {
  std::lock_guard lock(mutex_);
  if (pictures_.empty()) return std::nullopt;
  auto after = std::lower_bound(pictures_.begin(), pictures_.end(), time_ms,
                                [](const Picture& picture, double t) { return picture.time_ms < t; });
  if (after == pictures_.end()) {
    after = std::prev(after);
  } else if (after != pictures_.begin()) {
    auto before = std::prev(after);
    if (time_ms - before->time_ms <= after->time_ms - time_ms) after = before;
  }
  const Picture& picture = *after;
  if (decoded_ && decoded_->time_ms == picture.time_ms) return decoded_;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.jpeg.data());
  auto image = render::decode_image_rgba({bytes, picture.jpeg.size()});
  if (!image || image->width != picture.width || image->height != picture.height) return std::nullopt;
  std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[image->pixels.size()]);
  std::copy(image->pixels.begin(), image->pixels.end(), pixels.get());
  decoded_ = media::Frame{.data = std::move(pixels), .time_ms = picture.time_ms, .width = picture.width,
                          .height = picture.height};
  return decoded_;
}

std::size_t KeyFrameStrip::size() const {
  std::lock_guard lock(mutex_);
  return pictures_.size();
}

std::size_t KeyFrameStrip::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

bool KeyFrameStrip::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void KeyFrameStrip::add(const media::Frame& frame, std::size_t budget_bytes) {
  if (frame.format != media::PixelFormat::Rgba || frame.width == 0 || frame.height == 0 || !frame.data) return;
  std::uint64_t serial = 0;
  {
    // Past a thinning only every `stride_`-th key frame offered is kept, so
    // that the strip stays even.
    std::lock_guard lock(mutex_);
    serial = offered_++;
    if (serial % stride_ != 0) return;
  }
  const std::size_t pixels = std::size_t{frame.width} * frame.height;
  std::vector<std::uint8_t> rgb(pixels * 3);
  const std::uint8_t* rgba = frame.data.get();
  for (std::size_t i = 0; i < pixels; ++i) {
    rgb[i * 3] = rgba[i * 4];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
  }
  auto jpeg = render::encode_jpeg_rgb(rgb, frame.width, frame.height, kStripQuality);
  if (!jpeg) return;
  std::lock_guard lock(mutex_);
  if (serial % stride_ != 0) return;  // thinned meanwhile
  auto at = std::lower_bound(pictures_.begin(), pictures_.end(), frame.time_ms,
                             [](const Picture& kept, double t) { return kept.time_ms < t; });
  bytes_ += jpeg->size();
  pictures_.insert(at, {frame.time_ms, frame.width, frame.height, serial, std::move(*jpeg)});
  while (bytes_ > budget_bytes && pictures_.size() > 1) {
    stride_ *= 2;
    std::erase_if(pictures_, [&](const Picture& picture) { return picture.serial % stride_ != 0; });
    bytes_ = 0;
    for (const Picture& picture : pictures_) bytes_ += picture.jpeg.size();
  }
}

void KeyFrameStrip::drop_piece(double from_ms) {
  std::lock_guard lock(mutex_);
  std::erase_if(pictures_, [&](const Picture& picture) { return picture.time_ms >= from_ms; });
  bytes_ = 0;
  for (const Picture& picture : pictures_) bytes_ += picture.jpeg.size();
}

void KeyFrameStrip::finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
}

BackgroundDecoder::BackgroundDecoder(MediaSource decoding, core::RepaintRequest repaint,
                                     std::optional<std::pair<std::uint32_t, std::uint32_t>> strip_size)
    : decoding_(std::move(decoding)), reader_width_limit_(decoding_.width_limit), repaint_(std::move(repaint)) {
  if (strip_size && strip_size->first > 0 && strip_size->second > 0) {
    const auto [strip_width, strip_height] =
        media::reader_output_size(strip_size->first, strip_size->second, kStripWidth);
    if (strip_width > 0 && strip_height > 0)
      strip_thread_ = core::spawn_named(
          "key-frames", [this, pieces = decoding_.pieces, width = strip_width, height = strip_height] {
            make_strip(pieces, width, height);
          });
  }
  if (!strip_thread_.joinable()) strip_->finish();
  thread_ = core::spawn_named("decode-" + decoding_.label, [this] { run(); });
}

BackgroundDecoder::~BackgroundDecoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  strip_stop_ = true;
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (strip_thread_.joinable()) strip_thread_.join();
}

void BackgroundDecoder::make_strip(std::vector<MediaPiece> pieces, std::uint32_t width, std::uint32_t height) {
  for (std::size_t p = 0; p < pieces.size() && !strip_stop_; ++p) {
    const MediaPiece& piece = pieces[p];
    if (core::ascii_lower(piece.file.extension().string()) != ".m3u8") continue;
    auto text = core::read_file(piece.file);
    if (!text) continue;
    const std::optional<media::Fmp4Playlist> playlist = media::read_fmp4_playlist(*text, piece.file.parent_path());
    if (!playlist) continue;
    const std::vector<media::Fmp4Playlist::Segment>& segments = playlist->segments;
    // Shown from the piece's start on (the first piece from time 0), up to
    // the next piece's start.
    const double shift = piece.start_ms - piece.file_offset_ms;
    const double from_ms = p == 0 ? 0.0 : piece.start_ms;
    const double until_ms = p + 1 < pieces.size() ? pieces[p + 1].start_ms : 1e300;
    std::size_t seen = 0;
    auto decoded = media::decode_key_frames(
        piece.file, media::InputOrigin::Foreign, width, height, strip_stop_,
        [&](std::size_t index, std::shared_ptr<const std::uint8_t[]> pixels) {
          seen = index + 1;
          if (index >= segments.size()) return;
          const double t = std::max(segments[index].start_ms + shift, from_ms);
          if (t >= until_ms) return;
          strip_->add({.data = std::move(pixels), .time_ms = t, .width = width, .height = height});
        });
    if (!decoded || seen != segments.size()) {
      if (strip_stop_) break;
      background_log()->debug("no key-frame strip of {}: {}", piece.file.string(),
                              decoded ? std::to_string(seen) + " key frames for " +
                                            std::to_string(segments.size()) + " segments"
                                      : decoded.error().display());
      strip_->drop_piece(from_ms);
    }
  }
  strip_->finish();
  core::request_repaint(repaint_);
}

void BackgroundDecoder::ask(const DecodeAsk& ask) {
  {
    std::lock_guard lock(mutex_);
    if (asked_serial_ > 0 && asked_ == ask) return;
    asked_ = ask;
    asked_at_ = std::chrono::steady_clock::now();
    ++asked_serial_;
  }
  changed_.notify_all();
}

void BackgroundDecoder::position_readers(std::vector<double> times, const DecodeAsk& shape) {
  if (times.size() > kPositionedReaders) times.resize(kPositionedReaders);
  for (double& t : times) t = t > 0 ? t : 0.0;
  const DecodeAsk kept_shape{0, shape.fps, shape.width_limit};
  {
    std::lock_guard lock(mutex_);
    if (wanted_positions_ == times && position_shape_ == kept_shape) return;
    wanted_positions_ = std::move(times);
    position_shape_ = kept_shape;
    settled_positions_.clear();
  }
  changed_.notify_all();
}

std::size_t BackgroundDecoder::positioned_readers() const {
  std::lock_guard lock(mutex_);
  return positioned_.size();
}

BackgroundDecoder::Positioning BackgroundDecoder::positioning() const {
  Positioning work;
  const auto near = [](double a, double b) { return std::fabs(a - b) < 0.5; };
  const auto wanted = [&](double t) {
    return std::ranges::any_of(wanted_positions_, [&](double w) { return near(w, t); });
  };
  for (std::size_t i = 0; i < positioned_.size(); ++i)
    if (!wanted(positioned_[i].time_ms) || !(positioned_[i].shape == position_shape_)) work.drop.push_back(i);
  for (double t : wanted_positions_) {
    const bool held = std::ranges::any_of(positioned_, [&](const Positioned& p) {
      return near(p.time_ms, t) && p.shape == position_shape_;
    });
    const bool settled = std::ranges::any_of(settled_positions_, [&](double f) { return near(f, t); });
    if (!held && !settled) work.open.push_back(t);
  }
  return work;
}

void BackgroundDecoder::reposition(const Positioning& work, const DecodeAsk& shape) {
  std::vector<Positioned> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = work.drop.rbegin(); it != work.drop.rend(); ++it) {
      dropped.push_back(std::move(positioned_[*it]));
      positioned_.erase(positioned_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
  }
  dropped.clear();  // their decoders end here, outside the lock
  if (work.open.empty()) return;
  const double t = work.open.front();
  // Started as the source starts a decoder, at the positions' shape; the
  // source's own decoder, rate and limit stay as they were.
  const double fps = decoding_.fps;
  const std::optional<std::uint32_t> width_limit = decoding_.width_limit;
  const std::optional<MediaSource::Failure> failure = decoding_.failure;
  decoding_.fps = shape.fps;
  decoding_.width_limit = shape.width_limit;
  auto opened = open_reader_at(decoding_, t);
  decoding_.fps = fps;
  decoding_.width_limit = width_limit;
  decoding_.failure = failure;
  std::lock_guard lock(mutex_);
  if (opened) {
    positioned_.push_back({t, shape, std::move(*opened)});
  } else {
    background_log()->debug("{}: no decoder positioned at {:.0f} ms: {}", decoding_.label, t, opened.error().chain());
    settled_positions_.push_back(t);
  }
}

void BackgroundDecoder::adopt_positioned(const DecodeAsk& ask) {
  const DecodeAsk shape{0, ask.fps, ask.width_limit};
  std::optional<double> at_hand;
  if (decoding_.reader && decoding_.reader->last && reader_width_limit_ == ask.width_limit &&
      reads_on_to(decoding_, *decoding_.reader, decoding_.reader->last->time_ms, ask.time_ms))
    at_hand = decoding_.reader->last->time_ms;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < positioned_.size(); ++i) {
    const Positioned& p = positioned_[i];
    if (!(p.shape == shape) || !reads_on_to(decoding_, p.open, p.time_ms, ask.time_ms)) continue;
    if (at_hand && *at_hand >= p.time_ms) continue;  // reading on gets there as soon
    if (!best || p.time_ms > positioned_[*best].time_ms) best = i;
  }
  if (!best) return;
  std::optional<MediaSource::OpenReader> taken;
  {
    std::lock_guard lock(mutex_);
    taken = std::move(positioned_[*best].open);
    settled_positions_.push_back(positioned_[*best].time_ms);  // not started there again for now
    positioned_.erase(positioned_.begin() + static_cast<std::ptrdiff_t>(*best));
  }
  background_log()->trace("{} at {:.1f} ms takes the decoder positioned before it", decoding_.label, ask.time_ms);
  decoding_.reader = std::move(taken);
  reader_width_limit_ = ask.width_limit;
}

std::uint64_t BackgroundDecoder::publications() const {
  std::lock_guard lock(mutex_);
  return publications_;
}

const BackgroundDecoder::Recent* BackgroundDecoder::recent_on_grid(const DecodeAsk& ask) const {
  const double h = half_frame_ms(ask.fps);
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
    if (!same_rate(it->fps, ask.fps) || it->width_limit != ask.width_limit) continue;
    if (it->frame.time_ms - h <= ask.time_ms && ask.time_ms < it->frame.time_ms + h) return &*it;
  }
  return nullptr;
}

void BackgroundDecoder::keep_recent(const media::Frame& frame, const DecodeAsk& ask) {
  for (const Recent& kept : recent_)
    if (kept.frame.data == frame.data) return;
  recent_.push_back({frame, ask.fps, ask.width_limit});
  recent_bytes_ += frame.size_bytes();
  while (recent_.size() > 1 && (recent_.size() > kRecentFrames || recent_bytes_ > kRecentFrameBytes)) {
    recent_bytes_ -= recent_.front().frame.size_bytes();
    recent_.pop_front();
  }
}

DecodePick BackgroundDecoder::pick(const DecodeAsk& ask) const {
  DecodePick pick;
  const auto distance = [&](const media::Frame& frame) { return std::fabs(frame.time_ms - ask.time_ms); };
  {
    std::lock_guard lock(mutex_);
    pick.publication = publications_;
    if (served_.serial == asked_serial_ && asked_ == ask) {
      pick.exact = true;
      pick.error = served_.error;
      pick.frame = served_.frame;
      return pick;
    }
    if (const Recent* kept = recent_on_grid(ask)) {
      pick.frame = kept->frame;
      pick.exact = true;
      return pick;
    }
    for (const Recent& kept : recent_)
      if (!pick.frame || distance(kept.frame) < distance(*pick.frame)) pick.frame = kept.frame;
    if (served_.frame && (!pick.frame || distance(*served_.frame) < distance(*pick.frame)))
      pick.frame = served_.frame;
  }
  // The strip's picture is decoded outside the decoder's lock.
  if (auto key = strip_->nearest(ask.time_ms); key && (!pick.frame || distance(*key) < distance(*pick.frame)))
    pick.frame = std::move(key);
  return pick;
}

bool BackgroundDecoder::wants_ahead() const {
  if (ahead_ended_ || taken_serial_ != asked_serial_ || served_.serial != taken_serial_ || !served_.frame)
    return false;
  if (!decoding_.reader || !decoding_.reader->last) return false;
  const double step = 1000.0 / asked_.fps;
  return decoding_.reader->last->time_ms < asked_.time_ms + (double(kFramesAhead) - 0.5) * step;
}

void BackgroundDecoder::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] {
      return stopping_ || asked_serial_ != taken_serial_ || wants_ahead() || !positioning().empty();
    });
    if (stopping_) return;
    const bool fresh = asked_serial_ != taken_serial_;
    if (!fresh && !wants_ahead()) {
      // Nothing asked: a decoder is positioned, one at a time, so that an
      // ask coming meanwhile waits for no more than one start.
      const Positioning work = positioning();
      const DecodeAsk shape = position_shape_;
      lock.unlock();
      reposition(work, shape);
      lock.lock();
      continue;
    }
    DecodeAsk ask = asked_;
    const std::uint64_t serial = asked_serial_;
    const auto asked_at = asked_at_;
    double previous_ms = 0;
    if (fresh) {
      taken_serial_ = serial;
      ahead_ended_ = false;
      if (const Recent* kept = recent_on_grid(ask)) {
        served_ = {serial, kept->frame, std::nullopt};
        ++publications_;
        lock.unlock();
        core::request_repaint(repaint_);
        lock.lock();
        continue;
      }
    } else {
      previous_ms = decoding_.reader->last->time_ms;
      ask.time_ms = previous_ms + 1000.0 / ask.fps;
    }
    lock.unlock();

    // A decoder of frames of another size must start again (a drag's small
    // frames, then the exact one at full size).
    if (ask.width_limit != reader_width_limit_) decoding_.reader.reset();
    decoding_.fps = ask.fps;
    decoding_.width_limit = ask.width_limit;
    if (fresh) adopt_positioned(ask);
    const auto started = std::chrono::steady_clock::now();
    const std::uint64_t starts = decoding_.reader_starts;
    auto decoded = decode_frame_at(decoding_, ask.time_ms);
    reader_width_limit_ = ask.width_limit;
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    if (fresh)
      background_log()->trace("{} at {:.1f} ms{} in {:.1f} ms, taken {:.1f} ms after it was asked", decoding_.label,
                              ask.time_ms, decoding_.reader_starts != starts ? ", a new decoder," : "",
                              ms(std::chrono::steady_clock::now() - started), ms(started - asked_at));
    else
      background_log()->trace("{} at {:.1f} ms (ahead) in {:.1f} ms", decoding_.label, ask.time_ms,
                              ms(std::chrono::steady_clock::now() - started));

    lock.lock();
    const bool has_frame = decoded && decoded->has_value();
    if (has_frame && (fresh || (*decoded)->time_ms > previous_ms)) {
      keep_recent(**decoded, ask);
    } else {
      ahead_ended_ = true;
    }
    if (!fresh) continue;
    served_ = {serial, has_frame ? std::optional<media::Frame>(**decoded) : std::nullopt,
               decoded ? std::nullopt : std::optional<SessionError>(decoded.error())};
    ++publications_;
    lock.unlock();
    core::request_repaint(repaint_);
    lock.lock();
  }
}

void decode_in_background(MediaSource& source, core::RepaintRequest repaint,
                          std::optional<std::pair<std::uint32_t, std::uint32_t>> strip_size) {
  if (source.background) return;
  MediaSource decoding;
  decoding.reader = std::move(source.reader);
  decoding.pieces = source.pieces;
  decoding.width_limit = source.width_limit;
  decoding.label = source.label;
  decoding.fps = source.fps;
  decoding.open_reader = std::move(source.open_reader);
  decoding.failure = std::move(source.failure);
  decoding.shown = std::move(source.shown);
  source.reader.reset();
  source.failure.reset();
  source.shown = {};
  source.background = std::make_shared<BackgroundDecoder>(std::move(decoding), std::move(repaint), strip_size);
}

void background_position_readers(MediaSource& source, std::vector<double> times) {
  if (!source.background) return;
  source.background->position_readers(std::move(times), DecodeAsk{0, source.fps, source.width_limit});
}

bool background_has_news(const MediaSource& source) {
  return source.background && source.awaiting_exact && source.background->publications() != source.seen_publication;
}

Result<bool, SessionError> background_frame_at(MediaSource& source, const render::Gpu& gpu, double time_ms) {
  if (source.pieces.empty()) return fail(SessionError::message("the " + source.label + " source has no file"));
  const DecodeAsk ask{time_ms > 0 ? time_ms : 0.0, source.fps, source.width_limit};  // also for not-a-number
  BackgroundDecoder& decoder = *source.background;
  decoder.ask(ask);
  DecodePick pick = decoder.pick(ask);
  const bool news = pick.publication != source.seen_publication;
  source.seen_publication = pick.publication;
  source.awaiting_exact = !pick.exact;
  if (pick.error) {
    if (news) ++source.failed_attempts;
    return fail(std::move(*pick.error));
  }
  if (!pick.frame) return false;
  // A frame nearer than the one at hand is worth showing; a farther one
  // only when it is the exact one.
  if (!pick.exact && source.held &&
      std::fabs(source.held->time_ms - ask.time_ms) <= std::fabs(pick.frame->time_ms - ask.time_ms))
    return false;
  return show_source_frame(source, gpu, *pick.frame);
}

void background_decode_ahead(MediaSource& source, double time_ms) {
  if (!source.background || source.pieces.empty()) return;
  source.background->ask(DecodeAsk{time_ms > 0 ? time_ms : 0.0, source.fps, source.width_limit});
}

}  // namespace kr::session

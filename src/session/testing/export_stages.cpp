#include "session/testing/export_stages.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "media/writer.hpp"
#include "render/readback.hpp"
#include "session/frame_scene.hpp"

namespace kr::session::testing {

namespace {

// Frames between the read-back and the encoder's thread: `push` waits while
// `depth` frames are queued, `pop` while none is, and gives nothing once the
// queue is closed and empty.
class FrameQueue {
 public:
  explicit FrameQueue(std::size_t depth) : depth_(std::max<std::size_t>(depth, 1)) {}

  // False when the consumer has stopped (it failed): the frame is dropped.
  bool push(std::vector<std::uint8_t> frame) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return frames_.size() < depth_ || stopped_; });
    if (stopped_) return false;
    frames_.push_back(std::move(frame));
    ready_.notify_one();
    return true;
  }
  std::optional<std::vector<std::uint8_t>> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !frames_.empty() || closed_; });
    if (frames_.empty()) return std::nullopt;
    std::vector<std::uint8_t> frame = std::move(frames_.front());
    frames_.pop_front();
    room_.notify_one();
    return frame;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::vector<std::uint8_t>> frames_;
  std::size_t depth_;
  bool closed_ = false;
  bool stopped_ = false;
};

Error media_error(const char* stage, const media::MediaError& error) {
  return Error{std::string(stage) + ": " + error.display()};
}

Result<void, media::MediaError> push(media::VideoWriter& writer, const std::vector<std::uint8_t>& pixels) {
  return media::video_writer_push_frame(writer, std::as_bytes(std::span(pixels)));
}

std::uint64_t frame_count(const ExportStageSettings& settings) {
  std::uint64_t n = 0;
  while (double(n) * 1000.0 / settings.fps < settings.duration_ms) ++n;
  return n;
}

Result<void> render(EditSession& session, render::Compositor& compositor, const ExportStageSettings& settings,
                    std::uint64_t i) {
  auto drawn = render_session_frame(session, compositor, double(i) * 1000.0 / settings.fps, settings.width,
                                    settings.height);
  if (!drawn) return fail(Error{"Rendering frame " + std::to_string(i) + " failed: " + drawn.error().chain()});
  return {};
}

Result<void> run_serial(EditSession& session, render::Compositor& compositor, media::VideoWriter& writer,
                        const ExportStageSettings& settings, std::uint64_t frames) {
  for (std::uint64_t i = 0; i < frames; ++i) {
    KR_TRY(render(session, compositor, settings, i));
    auto pixels = render::read_back_frame(compositor);
    if (!pixels) return fail(Error{"Reading back frame " + std::to_string(i) + " failed: " + pixels.error().text()});
    if (auto pushed = push(writer, *pixels); !pushed) return fail(media_error("Encoding failed", pushed.error()));
  }
  return {};
}

Result<void> run_overlapped(EditSession& session, render::Compositor& compositor, media::VideoWriter& writer,
                            const ExportStageSettings& settings, std::uint64_t frames) {
  FrameQueue queue(settings.queue_depth);
  std::optional<media::MediaError> encode_error;
  std::thread encoder([&] {
    while (auto frame = queue.pop()) {
      if (auto pushed = push(writer, *frame); !pushed) {
        encode_error = pushed.error();
        queue.stop();
        return;
      }
    }
  });
  const auto finish = [&](Result<void> result) -> Result<void> {
    queue.close();
    encoder.join();
    if (encode_error) return fail(media_error("Encoding failed", *encode_error));
    return result;
  };

  render::ReadBackRing ring(compositor.gpu(), settings.ring_depth);
  const auto hand_over = [&]() -> Result<void> {
    auto frame = ring.finish();
    if (!frame) return fail(Error{"Reading back failed: " + frame.error().text()});
    queue.push(std::move(frame->pixels));
    return {};
  };
  for (std::uint64_t i = 0; i < frames; ++i) {
    if (auto drawn = render(session, compositor, settings, i); !drawn) return finish(drawn);
    if (ring.pending() == ring.depth())
      if (auto handed = hand_over(); !handed) return finish(handed);
    if (auto started = ring.start(compositor); !started)
      return finish(fail(Error{"Reading back frame " + std::to_string(i) + " failed: " + started.error().text()}));
  }
  while (ring.pending() > 0)
    if (auto handed = hand_over(); !handed) return finish(handed);
  return finish({});
}

}  // namespace

Result<ExportStageRun> run_export_stages(EditSession& session, render::Compositor& compositor,
                                         const std::filesystem::path& output, const ExportStageSettings& settings) {
  media::WriterSettings writer_settings;
  writer_settings.fps = settings.fps;
  writer_settings.quality = settings.quality;
  writer_settings.width = settings.width;
  writer_settings.height = settings.height;
  writer_settings.codec = media::VideoCodec::H264;
  const std::uint64_t frames = frame_count(settings);

  const auto started = std::chrono::steady_clock::now();
  auto writer = media::video_writer_spawn(output, writer_settings);
  if (!writer) return fail(media_error("Starting the encoder failed", writer.error()));
  Result<void> ran = settings.overlapped ? run_overlapped(session, compositor, *writer, settings, frames)
                                         : run_serial(session, compositor, *writer, settings, frames);
  if (!ran) {
    media::video_writer_abort(std::move(*writer));
    return fail(ran.error());
  }
  if (auto finished = media::video_writer_finish(std::move(*writer)); !finished)
    return fail(media_error("Finishing the encode failed", finished.error()));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  return ExportStageRun{frames, took.count()};
}

}  // namespace kr::session::testing

#include "export/export_worker.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "export/audio_inputs.hpp"
#include "export/side_files.hpp"
#include "media/writer.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "render/readback.hpp"
#include "session/edit_session.hpp"
#include "session/frame_scene.hpp"

namespace kr::export_ {

namespace {

// A frame read back, with its index, on its way to the encoder.
struct PendingFrame {
  std::uint64_t index = 0;
  std::vector<std::uint8_t> pixels;
};

// The bounded hand-over between the render thread and the writer thread.
// `push` waits while `depth` frames are queued; `pop` waits while none is and
// gives nothing once the queue is closed and empty; `stop` drops what is
// queued and makes every later push and pop give up.
class FrameHandOver {
 public:
  explicit FrameHandOver(std::size_t depth) : depth_(std::max<std::size_t>(depth, 1)) {}

  bool push(PendingFrame frame) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return frames_.size() < depth_ || stopped_; });
    if (stopped_) return false;
    frames_.push_back(std::move(frame));
    ready_.notify_one();
    return true;
  }
  std::optional<PendingFrame> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !frames_.empty() || closed_ || stopped_; });
    if (stopped_ || frames_.empty()) return std::nullopt;
    PendingFrame frame = std::move(frames_.front());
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
    frames_.clear();
    room_.notify_all();
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<PendingFrame> frames_;
  std::size_t depth_;
  bool closed_ = false;
  bool stopped_ = false;
};

media::VideoCodec codec_of(OutputKind kind) {
  switch (kind) {
    case OutputKind::H264: return media::VideoCodec::H264;
    case OutputKind::Hevc: return media::VideoCodec::Hevc;
    case OutputKind::ProRes: return media::VideoCodec::ProRes;
    case OutputKind::Gif: return media::VideoCodec::Gif;
    case OutputKind::WebM: return media::VideoCodec::WebM;
  }
  return media::VideoCodec::H264;
}

// Renders, reads back and encodes frames 0 .. frame_count - 1. Returns the
// first failure's text ("cancelled" for the cancel flag); the caller then
// aborts the writer.
std::optional<std::string> encode_frames(const ProjectVideoJob& job, const ExportWorkerOptions& options,
                                         const FrameWritten& frame_written, session::EditSession& session,
                                         render::Compositor& compositor, media::VideoWriter& writer,
                                         ExportSize size, std::uint64_t frame_count, double frame_ms) {
  FrameHandOver hand_over(options.queue_depth);
  std::optional<std::string> write_error;
  std::thread writer_thread([&] {
    while (auto frame = hand_over.pop()) {
      auto pushed = media::video_writer_push_frame(writer, std::as_bytes(std::span(frame->pixels)));
      if (!pushed) {
        write_error = pushed.error().display();
        hand_over.stop();
        return;
      }
      if (frame_written) frame_written({frame->index + 1, frame_count, double(frame->index) * frame_ms});
    }
  });
  // Ends the writer thread: with `failure`, dropping what is queued; without,
  // after every queued frame is written. The writer's own failure comes first
  // when the render side only saw the queue stop.
  const auto end = [&](std::optional<std::string> failure) -> std::optional<std::string> {
    if (failure) hand_over.stop();
    else hand_over.close();
    writer_thread.join();
    if (write_error) return write_error;
    return failure;
  };

  render::ReadBackRing ring(compositor.gpu(), options.ring_depth);
  std::uint64_t queued_index = 0;  // index of the oldest copy in the ring
  const auto hand_oldest = [&]() -> std::optional<std::string> {
    auto frame = ring.finish();
    if (!frame) return frame.error().text();
    // A stopped queue means the writer failed; its error is reported.
    if (!hand_over.push({queued_index++, std::move(frame->pixels)})) return std::string("writer failed");
    return std::nullopt;
  };
  for (std::uint64_t i = 0; i < frame_count; ++i) {
    if (job.cancel.is_cancelled()) return end(std::string(kCancelledText));
    const double t = double(i) * frame_ms;
    if (auto drawn = session::render_session_frame(session, compositor, t, size.width, size.height); !drawn)
      return end(drawn.error().chain());
    if (ring.pending() == ring.depth())
      if (auto failed = hand_oldest()) return end(failed);
    if (auto started = ring.start(compositor); !started) return end(started.error().text());
  }
  while (ring.pending() > 0)
    if (auto failed = hand_oldest()) return end(failed);
  return end(std::nullopt);
}

void finish(const ExportJob& job, std::variant<std::filesystem::path, std::string> result) {
  job.progress.send(ExportFinished{std::move(result)});
}

}  // namespace

ExportSize export_output_size(double width, double height, std::uint32_t job_height) {
  const std::uint32_t working = job_height >= 3 ? job_height : 2;
  double w = std::round(double(working) * width / height);
  if (!(w >= 0)) w = 0;  // also not-a-number
  constexpr double kMax = double(std::numeric_limits<std::uint32_t>::max());
  const std::uint32_t out_width = w >= kMax ? std::numeric_limits<std::uint32_t>::max() : std::uint32_t(w);
  return {out_width & ~std::uint32_t{1}, working & ~std::uint32_t{1}};
}

std::uint64_t export_frame_count(double end_ms, double fps) {
  const double frames = std::ceil(end_ms / (1000.0 / fps));
  if (!(frames >= 1)) return 1;  // also not-a-number
  if (frames >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return std::uint64_t(frames);
}

Result<ProjectVideo, std::string> render_project_video(const ProjectVideoJob& job,
                                                      const ExportWorkerOptions& options,
                                                      const FrameWritten& frame_written) {
  if (!(job.fps > 0) || !std::isfinite(job.fps))
    return fail(std::string("The export's frame rate must be a positive number of frames per second."));

  auto gpu = render::gpu_init();
  if (!gpu) return fail(gpu.error().text());
  auto opened = session::open_package(job.package, *gpu);
  if (!opened) return fail(opened.error().chain());
  session::EditSession& session = *opened;
  auto compositor = render::compositor_new(*gpu);
  if (!compositor) return fail(compositor.error().text());
  // The decoders deliver the export's frame rate, no frame it would skip.
  session.decode_divisor = std::max(60.0 / job.fps, 1.0);

  const project::Rect& canvas = session.output_layout.layout.canvas;
  const ExportSize size = export_output_size(canvas.width, canvas.height, job.height);
  const double frame_ms = 1000.0 / job.fps;
  const double end_ms = session.segments.output_length_ms();
  const std::uint64_t frame_count = export_frame_count(end_ms, job.fps);
  const bool gif = job.kind == OutputKind::Gif;

  media::WriterSettings settings;
  settings.duration_ms = double(frame_count) * frame_ms;
  if (job.include_audio && !gif) settings.audio_inputs = export_audio_inputs(session);
  std::vector<engine::ChapterMark> chapters;
  if (!gif) chapters = export_chapters_in_range(session, 0, end_ms);
  for (const engine::ChapterMark& chapter : chapters) settings.chapters.push_back({chapter.output_ms, chapter.title});
  settings.fps = job.fps;
  settings.quality = job.quality;
  settings.width = size.width;
  settings.height = size.height;
  settings.sample_rate = 48000;
  settings.bgra = false;
  settings.codec = codec_of(job.kind);

  auto writer = media::video_writer_spawn(job.output, settings);
  if (!writer) return fail(writer.error().display());
  if (auto failed =
          encode_frames(job, options, frame_written, session, *compositor, *writer, size, frame_count, frame_ms)) {
    // Stopped or failed after the encoder started: the temporary output goes,
    // an earlier video at the output path stays as it was.
    media::video_writer_abort(std::move(*writer));
    return fail(std::move(*failed));
  }
  auto written = media::video_writer_finish(std::move(*writer));
  if (!written) return fail(written.error().display());

  ProjectVideo video{*written, size, end_ms, std::nullopt};
  if (auto text = chapters_file_text(chapters, end_ms)) {
    const std::filesystem::path file = chapters_file_path(video.video);
    if (auto saved = core::atomic_write(file, *text); !saved) return fail(saved.error().display());
    video.chapters_file = file;
  }
  return video;
}

void export_worker(ExportJob job, const ExportWorkerOptions& options) {
  const ProjectVideoJob render{job.output, job.fps,     job.quality, job.height,
                               job.include_audio, job.kind, job.package, job.cancel};
  // The panel may be gone; the export goes on without it.
  auto rendered = render_project_video(render, options, [&](const ExportFrameProgress& progress) {
    job.progress.send(progress);
  });
  if (!rendered) return finish(job, std::move(rendered.error()));
  const std::filesystem::path video = rendered->video;

  VideoDetails details;
  if (auto received = job.details.recv_for(options.details_wait); received.value) {
    details = std::move(*received.value);
  } else {
    details = engine::local_video_details(details_source_text(job.details_source));
    details.from_model = false;
  }
  ExportDetailsMessage message{details, std::nullopt};
  if (auto saved = core::atomic_write(details_file_path(video), engine::format_video_details(details)); !saved)
    message.details_file_error = saved.error().display();
  job.progress.send(std::move(message));
  finish(job, video);
}

}  // namespace kr::export_

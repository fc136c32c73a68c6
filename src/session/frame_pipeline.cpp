#include "session/frame_pipeline.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "render/quads.hpp"
#include "render/readback.hpp"
#include "render/yuv420.hpp"
#include "render/yuva444p10.hpp"
#include "session/frame_scene.hpp"
#include "session/session_queries.hpp"

namespace kr::session {

namespace {

// A frame on its way to the encoder, with its index: read back, or made of
// the screen's planes in memory and the rows drawn over them.
struct PendingFrame {
  std::uint64_t index = 0;
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<render::Yuv420MemoryFrame> planes;
};

// The bounded hand-over between the drawing thread and the encoder's thread.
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

FramePipelineStop failure(std::string text) { return {false, std::move(text)}; }

// True when the screen, decoded at `session.screen_decode_width`, is drawn
// inside a width × height frame without covering it, at a place where its
// planes pass through (`render::planes_pass_through_block`) as BT.709.
bool inset_planes_pass_through(const EditSession& session, std::uint32_t width, std::uint32_t height) {
  if (!session.screen_decode_width || !session.screen.pieces.front().probe) return false;
  const double k = double(height) / 1000.0;
  const project::Rect& screen = session.output_layout.layout.screen;
  const render::Rect drawn{std::round(screen.x * k), std::round(screen.y * k), std::round(screen.width * k),
                           std::round(screen.height * k)};
  if (drawn.w >= width && drawn.h >= height) return false;
  // Drawn between pixels, the screen is sampled and its planes cannot pass
  // through either.
  if (std::abs(drawn.x - screen.x * k) > 1e-6 || std::abs(drawn.y - screen.y * k) > 1e-6) return false;
  if (!render::planes_fit_at(drawn)) return false;
  for (const media::StreamInfo& stream : session.screen.pieces.front().probe->streams) {
    if (stream.codec_type != "video" || !stream.width || !stream.height) continue;
    // Decoded at a size near the drawn one, the screen is stretched there
    // and its planes cannot pass through.
    const auto decoded = media::reader_output_size(*stream.width, *stream.height, session.screen_decode_width);
    if (double(decoded.first) != drawn.w || double(decoded.second) != drawn.h) return false;
    return media::yuv420p_format_of(stream, std::uint32_t(drawn.w), std::uint32_t(drawn.h)) ==
           media::PixelFormat::Yuv420pBt709;
  }
  return false;
}

}  // namespace

void prepare_export_session(EditSession& session, double fps) {
  session.decode_divisor = fps > 0 ? std::max(60.0 / fps, 1.0) : 1.0;
  session.screen.whole_pipe_reads = true;
  if (session.camera) session.camera->whole_pipe_reads = true;
}

namespace {

// True when the screen is one probed file drawn whole, in one part, over
// exactly the canvas.
bool screen_covers_canvas(const EditSession& session) {
  if (session.screen.pieces.size() != 1 || !session.screen.pieces.front().probe) return false;
  const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
  const project::Rect& screen = session.output_layout.layout.screen;
  const project::Rect& canvas = session.output_layout.layout.canvas;
  return near(screen.x, canvas.x) && near(screen.y, canvas.y) && near(screen.width, canvas.width) &&
         near(screen.height, canvas.height) && session.output_layout.parts.size() == 1 &&
         session.output_layout.parts.front().uv == project::Rect{0, 0, 1, 1};
}

}  // namespace

bool screen_planes_pass_through(const EditSession& session, std::uint32_t width, std::uint32_t height) {
  if (!screen_covers_canvas(session)) return false;
  for (const media::StreamInfo& stream : session.screen.pieces.front().probe->streams) {
    if (stream.codec_type != "video") continue;
    if (stream.width != width || stream.height != height || media::display_rotation_degrees(stream) != 0) return false;
    return media::yuv420p_format_of(stream, width, height) == media::PixelFormat::Yuv420pBt709;
  }
  return false;
}

namespace {

// True when the screen fills the width × height frame in one part,
// uncropped and upright, decoded (at `export_screen_width`, or at its own
// size) to exactly the frame's size as BT.709 planar YUV 4:2:0.
bool screen_fills_frame_as_decoded(const EditSession& session, std::uint32_t width, std::uint32_t height) {
  if (session.preview_width || !screen_covers_canvas(session)) return false;
  const std::optional<std::uint32_t> decode_width = export_screen_width(session, width, height);
  for (const media::StreamInfo& stream : session.screen.pieces.front().probe->streams) {
    if (stream.codec_type != "video") continue;
    if (!stream.width || !stream.height || media::display_rotation_degrees(stream) != 0) return false;
    const auto decoded = decode_width ? media::reader_output_size(*stream.width, *stream.height, *decode_width)
                                      : std::pair{*stream.width, *stream.height};
    if (decoded.first != width || decoded.second != height) return false;
    return media::yuv420p_format_of(stream, width, height) == media::PixelFormat::Yuv420pBt709;
  }
  return false;
}

}  // namespace

bool export_frames_are_screen_planes(const EditSession& session, std::uint32_t width, std::uint32_t height) {
  if (!screen_fills_frame_as_decoded(session, width, height)) return false;
  if (session.package.project.scenes.empty()) return false;
  const project::Config& config = session.package.project.config;
  const project::Scene& scene = session.package.project.scenes.front();
  const bool zoomed = std::any_of(scene.zooms.begin(), scene.zooms.end(),
                                  [](const project::Zoom& zoom) { return !zoom.isDisabled; });
  if (zoomed || !scene.masks.empty() || !scene.layouts.empty()) return false;
  if (session.camera && !config.camera.hide) return false;
  if (config.device.enableMockup && config.device.frameKey) return false;
  if (!(config.styles.screenBorderRadius <= 0)) return false;  // also not-a-number
  if (!(config.styles.screenInset.size <= 0)) return false;    // its border is drawn over the screen's edges
  if (std::any_of(session.segments.begin(), session.segments.end(),
                  [](const engine::Segment& segment) { return segment.held; }))
    return false;
  if (std::any_of(scene.slices.begin(), scene.slices.end(),
                  [](const project::Slice& slice) { return slice.krTransition.has_value(); }))
    return false;
  return session.tracks.tracks.empty() && session.captions.lines.empty() && session.captions.words.empty() &&
         session.shortcut_labels.labels.empty();
}

std::optional<std::uint32_t> export_screen_width(const EditSession& session, std::uint32_t width,
                                                 std::uint32_t height) {
  if (session.screen.pieces.size() != 1 || !session.screen.pieces.front().probe) return std::nullopt;
  const project::Config& config = session.package.project.config;
  if (session.package.project.scenes.empty()) return std::nullopt;
  const project::Scene& scene = session.package.project.scenes.front();
  const bool zoomed = std::any_of(scene.zooms.begin(), scene.zooms.end(),
                                  [](const project::Zoom& zoom) { return !zoom.isDisabled; });
  if (zoomed || !scene.masks.empty() || !scene.layouts.empty()) return std::nullopt;
  if (session.camera && !config.camera.hide) return std::nullopt;
  if (config.device.enableMockup && config.device.frameKey) return std::nullopt;
  if (session.output_layout.parts.size() != 1 || session.output_layout.parts.front().uv != project::Rect{0, 0, 1, 1})
    return std::nullopt;
  const double k = double(height) / 1000.0;
  const project::Rect& screen = session.output_layout.layout.screen;
  for (const media::StreamInfo& stream : session.screen.pieces.front().probe->streams) {
    if (stream.codec_type != "video") continue;
    if (!stream.width || !stream.height || media::display_rotation_degrees(stream) != 0) return std::nullopt;
    return screen_decode_width_for(*stream.width, *stream.height,
                                   {screen.x * k, screen.y * k, screen.width * k, screen.height * k}, width, height);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> screen_decode_width_for(std::uint32_t source_width, std::uint32_t source_height,
                                                     const project::Rect& drawn, std::uint32_t frame_width,
                                                     std::uint32_t frame_height) {
  if (!(drawn.width >= 2) || !(drawn.height >= 2) || !(drawn.width < double(source_width))) return std::nullopt;
  // The decoder gives even sides, its height following from the width: of
  // the even widths on either side of the drawn one, one whose frame lies
  // inside the output's where the frame scene places it
  // (`export_screen_rect`), else the nearest.
  const double below = 2 * std::floor(drawn.width / 2);
  std::optional<std::uint32_t> best;
  bool best_fits = false;
  double best_off = 0;
  for (const double candidate : {below, below + 2}) {
    if (candidate >= double(source_width)) continue;
    const auto width = static_cast<std::uint32_t>(candidate);
    const auto [decoded_width, decoded_height] = media::reader_output_size(source_width, source_height, width);
    const double off =
        std::max(std::abs(double(decoded_width) - drawn.width), std::abs(double(decoded_height) - drawn.height));
    if (off > kScreenDecodeSlack) continue;
    const double x = std::round(drawn.x), y = std::round(drawn.y);
    const bool fits = x >= 0 && y >= 0 && x + decoded_width <= frame_width && y + decoded_height <= frame_height;
    if (best && (best_fits > fits || (best_fits == fits && best_off <= off))) continue;
    best = width;
    best_fits = fits;
    best_off = off;
  }
  return best;
}

namespace {

// The screen decoded at the size it is drawn at, where that holds still;
// set before its first decoder starts, as its pixel format is. Only where
// the planes pass through, into the whole frame or into the inset, does the
// decoder's YUV cost less: a software GPU samples planes dearer than RGBA
// that ffmpeg converted.
void choose_screen_pixels(EditSession& session, const FramePipeline& pipeline) {
  if (session.screen.reader) return;
  if (!session.preview_width)
    session.screen_decode_width = export_screen_width(session, pipeline.width, pipeline.height);
  const std::uint32_t width = pipeline.width, height = pipeline.height;
  session.screen.yuv420p =
      pipeline.yuv420p && (screen_planes_pass_through(session, width, height) ||
                           inset_planes_pass_through(session, width, height) ||
                           (pipeline.screen_planes_alone && export_frames_are_screen_planes(session, width, height)));
}

}  // namespace

void start_export_decoder(EditSession& session, const FramePipeline& pipeline) {
  if (session.screen.reader || session.screen.background || pipeline.frame_count == 0) return;
  choose_screen_pixels(session, pipeline);
  // As the frame scene asks for the first frame's picture.
  session.screen.width_limit = session.preview_width ? session.preview_width : session.screen_decode_width;
  session.screen.fps = 60.0 / std::max(session.decode_divisor, 1.0);
  auto opened = open_reader_at(session.screen, frame_source_time(session, 0));
  if (opened) session.screen.reader = std::move(*opened);
}

Result<void, FramePipelineStop> encode_session_frames(EditSession& session, render::Compositor& compositor,
                                                      media::VideoWriter& writer, const FramePipeline& pipeline,
                                                      const core::CancelFlag& cancel, const FrameEncoded& encoded) {
  render::ReadBackRing ring(compositor.gpu(), pipeline.ring_depth, pipeline.read_back);
  // Frames leave as planar YUV alone: where the screen fills the frame as
  // decoded, its planes pass through.
  render::set_yuv420_frames(compositor, pipeline.yuv420p);
  choose_screen_pixels(session, pipeline);
  // The compositor draws frames wanted as YUV alone into two sets of
  // textures in turn, and the screen's frames go into two textures in turn:
  // a frame is drawn while the GPU still draws and reads back the one before.
  session.screen.alternate_textures = pipeline.yuv420p;
  std::optional<render::Yuva444p10Converter> to_planes;
  if (pipeline.yuva444p10le) {
    auto made = render::yuva444p10_converter_new(compositor.gpu());
    if (!made) return fail(failure(made.error().text()));
    to_planes = std::move(*made);
  }
  FrameHandOver hand_over(pipeline.queue_depth);
  std::optional<std::string> write_error;
  std::thread writer_thread([&, buffers = ring.buffers()] {
    std::vector<std::span<const std::byte>> pieces;
    while (auto frame = hand_over.pop()) {
      pieces.clear();
      if (frame->planes)
        for (const std::span<const std::uint8_t> piece : render::yuv420_pieces(*frame->planes))
          pieces.push_back(std::as_bytes(piece));
      else
        pieces.push_back(std::as_bytes(std::span(frame->pixels)));
      auto pushed = media::video_writer_push_frame_pieces(writer, pieces);
      if (frame->planes) frame->planes.reset();  // the decoder's buffer goes back to it
      else buffers->give_back(std::move(frame->pixels));
      if (!pushed) {
        write_error = pushed.error().display();
        hand_over.stop();
        return;
      }
      if (encoded) encoded(frame->index);
    }
  });
  // Ends the encoder's thread: after a stop, dropping what is queued; else
  // after every queued frame is written. The encoder's own failure comes
  // first when the drawing side only saw the queue stop.
  const auto end = [&](std::optional<FramePipelineStop> stop) -> Result<void, FramePipelineStop> {
    if (stop) hand_over.stop();
    else hand_over.close();
    writer_thread.join();
    render::set_yuv420_frames(compositor, false);
    if (write_error) return fail(failure(std::move(*write_error)));
    if (stop) return fail(std::move(*stop));
    return {};
  };

  // Frames wanted as planar YUV at a size the GPU's packed layout does not
  // fit (the width not a multiple of 8) are made of the screen's planes in
  // memory; any other is read back as RGBA and converted here.
  const bool yuv_on_processor = pipeline.yuv420p && !render::yuv420_convertible(pipeline.width, pipeline.height);
  std::uint64_t queued_index = 0;  // index of the oldest copy in the ring
  const auto hand_oldest = [&]() -> std::optional<FramePipelineStop> {
    auto frame = ring.finish();
    if (!frame) return failure(frame.error().text());
    if (yuv_on_processor) {
      std::vector<std::uint8_t> planes = render::rgba_to_yuv420(frame->pixels, pipeline.width, pipeline.height);
      ring.buffers()->give_back(std::exchange(frame->pixels, std::move(planes)));
    }
    // A stopped queue means the encoder failed; its error is reported.
    if (!hand_over.push({queued_index++, std::move(frame->pixels), nullptr})) return failure("writer failed");
    return std::nullopt;
  };
  // The last frame's YUV, read back only once the next frame has been
  // drawn, so that the GPU draws one while the other is read back.
  render::GpuImage unread;
  const auto start_unread = [&]() -> std::optional<FramePipelineStop> {
    if (!unread) return std::nullopt;
    if (ring.pending() == ring.depth())
      if (auto stopped = hand_oldest()) return stopped;
    auto started = ring.start(std::exchange(unread, render::GpuImage{}));
    if (!started) return failure(started.error().text());
    return std::nullopt;
  };
  // The last frame made of the screen's planes in memory, its band read
  // back only once the next frame has been drawn, as `unread` is: the render
  // thread then finds it drawn instead of waiting for the GPU.
  std::optional<render::PendingYuv420MemoryFrame> unread_band;
  const auto hand_unread_band = [&]() -> std::optional<FramePipelineStop> {
    if (!unread_band) return std::nullopt;
    render::PendingYuv420MemoryFrame pending = std::move(*unread_band);
    unread_band.reset();
    auto frame = render::finish_yuv420_memory_frame(compositor.gpu(), std::move(pending));
    if (!frame) return failure(frame.error().text());
    if (!hand_over.push({queued_index++, {}, std::make_unique<render::Yuv420MemoryFrame>(std::move(*frame))}))
      return failure("writer failed");
    return std::nullopt;
  };
  for (std::uint64_t i = 0; i < pipeline.frame_count; ++i) {
    if (cancel.is_cancelled()) return end(FramePipelineStop{true, {}});
    const double t = double(i) * pipeline.frame_ms;
    // A frame that first fills the held frame of a transition is drawn
    // twice, through both sets of textures: the frame before must leave
    // its set before that.
    if (held_frame_fill_time(session, compositor, t, pipeline.width, pipeline.height)) {
      if (auto stopped = start_unread()) return end(std::move(stopped));
      if (auto stopped = hand_unread_band()) return end(std::move(stopped));
    }
    if (auto drawn = render_session_frame(session, compositor, t, pipeline.width, pipeline.height); !drawn)
      return end(failure(drawn.error().chain()));
    // A frame made of the screen's planes in memory goes to the encoder as
    // they are, with the rows drawn over them: after the frames before it.
    if (auto in_memory = render::start_yuv420_memory_frame(compositor)) {
      if (auto stopped = start_unread()) return end(std::move(stopped));
      while (ring.pending() > 0)
        if (auto stopped = hand_oldest()) return end(std::move(stopped));
      if (auto stopped = hand_unread_band()) return end(std::move(stopped));
      unread_band = std::move(*in_memory);
      continue;
    }
    if (auto stopped = hand_unread_band()) return end(std::move(stopped));
    if (pipeline.yuv420p && !yuv_on_processor) {
      if (auto converted = render::convert_frame_to_yuv420(compositor); !converted)
        return end(failure(converted.error().text()));
      const render::GpuImage frame = compositor.yuv420_image();
      if (auto stopped = start_unread()) return end(std::move(stopped));
      unread = frame;
      continue;
    }
    if (to_planes) {
      // Read back once the next frame is drawn, as the YUV 4:2:0 above.
      auto planes = render::convert_to_yuva444p10(*to_planes, compositor.target());
      if (!planes) return end(failure(planes.error().text()));
      if (auto stopped = start_unread()) return end(std::move(stopped));
      unread = std::move(*planes);
      continue;
    }
    if (ring.pending() == ring.depth())
      if (auto stopped = hand_oldest()) return end(std::move(stopped));
    if (auto started = ring.start(compositor); !started) return end(failure(started.error().text()));
  }
  if (auto stopped = start_unread()) return end(std::move(stopped));
  while (ring.pending() > 0)
    if (auto stopped = hand_oldest()) return end(std::move(stopped));
  if (auto stopped = hand_unread_band()) return end(std::move(stopped));
  return end(std::nullopt);
}

}  // namespace kr::session

#include "session/testing/export_stages.hpp"

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "media/writer.hpp"
#include "render/readback.hpp"
#include "session/frame_pipeline.hpp"
#include "session/frame_scene.hpp"

namespace kr::session::testing {

namespace {

Error media_error(const char* stage, const media::MediaError& error) {
  return Error{std::string(stage) + ": " + error.display()};
}

std::uint64_t frame_count(const ExportStageSettings& settings) {
  std::uint64_t n = 0;
  while (double(n) * 1000.0 / settings.fps < settings.duration_ms) ++n;
  return n;
}

// Each frame rendered, read back blocking and pushed, one step after the
// other: what the pipeline is measured against.
Result<void> run_serial(EditSession& session, render::Compositor& compositor, media::VideoWriter& writer,
                        const FramePipeline& frames) {
  for (std::uint64_t i = 0; i < frames.frame_count; ++i) {
    auto drawn = render_session_frame(session, compositor, double(i) * frames.frame_ms, frames.width, frames.height);
    if (!drawn) return fail(Error{"Rendering frame " + std::to_string(i) + " failed: " + drawn.error().chain()});
    auto pixels = render::read_back_frame(compositor);
    if (!pixels) return fail(Error{"Reading back frame " + std::to_string(i) + " failed: " + pixels.error().text()});
    if (auto pushed = media::video_writer_push_frame(writer, std::as_bytes(std::span(*pixels))); !pushed)
      return fail(media_error("Encoding failed", pushed.error()));
  }
  return {};
}

Result<void> run_overlapped(EditSession& session, render::Compositor& compositor, media::VideoWriter& writer,
                            const FramePipeline& frames) {
  auto encoded = encode_session_frames(session, compositor, writer, frames, core::CancelFlag{});
  if (!encoded) return fail(Error{"Exporting the frames failed: " + encoded.error().text});
  return {};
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
  const FramePipeline frames{settings.width,      settings.height,     frame_count(settings),
                             1000.0 / settings.fps, settings.ring_depth, settings.queue_depth};
  prepare_export_session(session, settings.fps);

  const auto started = std::chrono::steady_clock::now();
  auto writer = media::video_writer_spawn(output, writer_settings);
  if (!writer) return fail(media_error("Starting the encoder failed", writer.error()));
  Result<void> ran = settings.overlapped ? run_overlapped(session, compositor, *writer, frames)
                                         : run_serial(session, compositor, *writer, frames);
  if (!ran) {
    media::video_writer_abort(std::move(*writer));
    return fail(ran.error());
  }
  if (auto finished = media::video_writer_finish(std::move(*writer)); !finished)
    return fail(media_error("Finishing the encode failed", finished.error()));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  return ExportStageRun{frames.frame_count, took.count()};
}

}  // namespace kr::session::testing

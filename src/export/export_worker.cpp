#include "export/export_worker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/log.hpp"
#include "export/audio_inputs.hpp"
#include "export/side_files.hpp"
#include "media/probe.hpp"
#include "media/writer.hpp"
#include "render/compositor.hpp"
#include "render/gpu.hpp"
#include "render/yuv420.hpp"
#include "render/yuva444p10.hpp"
#include "session/edit_session.hpp"
#include "session/frame_pipeline.hpp"

namespace kr::export_ {

namespace {

std::shared_ptr<spdlog::logger> export_log() { return core::logger("kr_export::worker"); }

// The encoder's failure for the user: what ffmpeg wrote goes to the log, and
// the user reads one sentence instead.
std::string encoder_failure(const media::MediaError& error) {
  export_log()->error("the encoder failed: {}", error.display());
  if (error.kind != media::MediaError::Kind::FfmpegFailed) return error.display();
  return "The encoder stopped with an error, so the video was not exported. The details are in the log.";
}

// The music files of the export, each checked before the encoder starts: one
// that cannot be played (a broken file added before files were checked)
// would make the encoder fail with its own words. The export is refused with
// a sentence naming the file and the fix; the tools' words go to the log.
Result<void, std::string> check_music_inputs(const std::vector<media::AudioInput>& inputs) {
  std::vector<std::filesystem::path> checked;
  for (const media::AudioInput& input : inputs) {
    if (!input.looping || std::find(checked.begin(), checked.end(), input.path) != checked.end()) continue;
    checked.push_back(input.path);
    if (auto playable = media::check_playable_audio(input.path); !playable) {
      export_log()->error("the background audio {} cannot be played: {}", core::path_display(input.path),
                          playable.error());
      return fail("The background audio “" + core::path_display(input.path.filename()) +
                  "” cannot be played, so the video was not exported. Remove it or pick another file under Audio.");
    }
  }
  return {};
}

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

  // The installed ffmpeg is asked for the codec's encoders (once per
  // process) while the package opens, instead of when the encoder starts.
  struct Joined {
    std::thread thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } encoders{core::spawn_named("encoders", [codec = codec_of(job.kind)] { (void)media::choose_encoders(codec); })};
  auto gpu = render::gpu_init();
  if (!gpu) return fail(gpu.error().text());
  auto opened = session::open_package(job.package, *gpu);
  if (!opened) return fail(opened.error().chain());
  session::EditSession& session = *opened;
  session::prepare_export_session(session, job.fps);

  const project::Rect& canvas = session.output_layout.layout.canvas;
  const ExportSize size = export_output_size(canvas.width, canvas.height, job.height);
  const double frame_ms = 1000.0 / job.fps;
  const double end_ms = session.segments.output_length_ms();
  const std::uint64_t frame_count = export_frame_count(end_ms, job.fps);
  const bool gif = job.kind == OutputKind::Gif;

  media::WriterSettings settings;
  settings.duration_ms = double(frame_count) * frame_ms;
  if (job.include_audio && !gif) settings.audio_inputs = export_audio_inputs(session);
  KR_TRY(check_music_inputs(settings.audio_inputs));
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
  // The GPU converts the frames into the encoder's own format where the
  // codec takes it: less to read back and to pipe, nothing to convert.
  // Where each frame is the screen's planes with at most the cursor drawn
  // over them, an encoder that converts planar YUV 4:2:0 (ProRes, the GIF)
  // takes them as it would take the recording's, with the cursor's rows
  // drawn into them: no RGBA is decoded, drawn, read back or piped.
  // At a width the GPU's packed planes do not fit (the GIF's 852 at 480p)
  // the rows drawn over the planes are converted on the processor.
  settings.yuv420p = media::codec_takes_yuv420p(settings.codec)
                         ? render::yuv420_convertible(size.width, size.height)
                         : options.screen_planes_to_encoder && size.width % 2 == 0 && size.height % 4 == 0 &&
                               media::codec_converts_yuv420p(settings.codec, media::choose_encoders(settings.codec)) &&
                               session::export_frames_are_screen_planes(session, size.width, size.height);

  session::FramePipeline pipeline{size.width, size.height, frame_count, frame_ms, options.ring_depth,
                                  options.queue_depth};
  pipeline.yuv420p = settings.yuv420p;
  pipeline.screen_planes_alone = settings.yuv420p && !media::codec_takes_yuv420p(settings.codec);
  // The screen's decoder, the encoder and the compositor's shaders start up
  // side by side: the first frame waits for the slowest alone.
  session::start_export_decoder(session, pipeline);
  encoders.thread.join();
  // ProRes takes its own planes, made on the GPU, where its encoder is
  // ffmpeg's: the encoder then converts nothing.
  settings.yuva444p10le = options.prores_planes_on_gpu.value_or(gpu->is_hardware()) &&
                          media::codec_takes_yuva444p10le(settings.codec, media::choose_encoders(settings.codec)) &&
                          render::yuva444p10_convertible(*gpu, size.width, size.height);
  pipeline.yuva444p10le = settings.yuva444p10le;
  auto writer = media::video_writer_spawn(job.output, settings);
  if (!writer) return fail(encoder_failure(writer.error()));
  auto compositor = render::compositor_new(*gpu);
  if (!compositor) return fail(compositor.error().text());
  auto encoded = session::encode_session_frames(
      session, *compositor, *writer, pipeline, job.cancel, [&](std::uint64_t index) {
        if (frame_written) frame_written({index + 1, frame_count, double(index) * frame_ms});
      });
  if (!encoded) {
    // Stopped or failed after the encoder started: the temporary output goes,
    // an earlier video at the output path stays as it was.
    media::video_writer_abort(std::move(*writer));
    return fail(encoded.error().cancelled ? std::string(kCancelledText) : std::move(encoded.error().text));
  }
  auto written = media::video_writer_finish(std::move(*writer));
  if (!written) return fail(encoder_failure(written.error()));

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

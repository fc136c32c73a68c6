#include "export/share_worker.hpp"

#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/log.hpp"
#include "export/export_worker.hpp"
#include "export/share_upload.hpp"
#include "media/probe.hpp"
#include "net/backend_settings.hpp"
#include "platform/paths.hpp"

namespace kr::export_ {

namespace fs = std::filesystem;

namespace {

// A number of milliseconds as a whole unsigned count: truncated toward zero,
// 0 below zero or for not-a-number, saturating at the top.
std::uint64_t whole_ms(double ms) {
  if (!(ms > 0)) return 0;
  if (ms >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return std::uint64_t(ms);
}

Result<ShareLinks, std::string> share_existing(const ShareJob& job, const ShareExisting& existing,
                                               const ShareProgressCallback& progress) {
  auto probe = media::probe_media(existing.video);
  if (!probe) return fail("Could not read the exported video: " + probe.error().display());
  return share_upload(job.package, existing.video, job.details, share_video_info(*probe), job.cancel, progress);
}

// Removes the temporary render and its chapters side file when it goes,
// whatever the share's outcome.
class TemporaryRender {
 public:
  explicit TemporaryRender(fs::path video) : video_(std::move(video)) {}
  ~TemporaryRender() {
    std::error_code ignored;
    fs::remove(video_, ignored);
    fs::remove(chapters_file_path(video_), ignored);
  }
  TemporaryRender(const TemporaryRender&) = delete;
  TemporaryRender& operator=(const TemporaryRender&) = delete;

  const fs::path& path() const { return video_; }

 private:
  fs::path video_;
};

Result<ShareLinks, std::string> share_render(const ShareJob& job, const ShareRender& render,
                                             const ShareProgressCallback& progress) {
  const std::optional<fs::path> cache = platform::user_folders().cache;
  if (!cache) return fail(std::string("no cache folder"));
  const fs::path folder = *cache / "shares";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Could not create " + folder.string() + ": " + error.message());

  const TemporaryRender output(folder / share_render_name(std::chrono::system_clock::now()));
  const ProjectVideoJob video_job{output.path(), render.fps,   render.quality, render.height, render.include_audio,
                                  OutputKind::H264, job.package, job.cancel};
  auto rendered = render_project_video(video_job, {}, [&](const ExportFrameProgress& frame) {
    progress(kShareStageRendering, float(frame.frames_done) / float(frame.frame_count));
  });
  if (!rendered) {
    if (rendered.error().find(kCancelledText) != std::string::npos) return fail(std::string(kCancelledText));
    return fail("Rendering the video failed: " + rendered.error());
  }
  if (job.cancel.is_cancelled()) return fail(std::string(kCancelledText));
  progress(kShareStageUploading, 0);
  const ShareVideoInfo info{rendered->size.width, rendered->size.height, whole_ms(rendered->end_ms)};
  return share_upload(job.package, rendered->video, job.details, info, job.cancel, progress);
}

}  // namespace

ShareVideoInfo share_video_info(const media::MediaInfo& probe) {
  ShareVideoInfo info;
  for (const media::StreamInfo& stream : probe.streams) {
    if (stream.codec_type != "video") continue;
    info.width = stream.width.value_or(0);
    info.height = stream.height.value_or(0);
    break;
  }
  info.duration_ms = whole_ms(media::media_duration_ms(probe).value_or(0));
  return info;
}

std::string share_render_name(std::chrono::system_clock::time_point now) {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return std::to_string(nanoseconds < 0 ? 0 : nanoseconds) + ".mp4";
}

void share_worker(ShareJob job) {
  const auto repaint = [&] {
    if (job.repaint) job.repaint();
  };
  // A send nobody receives any more is ignored: the share goes on.
  const ShareProgressCallback progress = [&](std::uint32_t stage, float fraction) {
    job.sender.send(ShareProgress{stage, fraction});
    repaint();
  };
  // Without a backend there is no link to make: say why before any render.
  if (auto backend = net::backend_available(); !backend) {
    job.sender.send(ShareDone{ShareFailed{backend.error().text()}});
    repaint();
    return;
  }
  Result<ShareLinks, std::string> outcome =
      std::holds_alternative<ShareExisting>(job.source)
          ? share_existing(job, std::get<ShareExisting>(job.source), progress)
          : share_render(job, std::get<ShareRender>(job.source), progress);
  if (!outcome && outcome.error() != kCancelledText)
    core::logger("kr_export::share")->warn("sharing {} failed: {}", job.package.filename().string(), outcome.error());
  ShareResult result = outcome ? ShareResult(std::move(*outcome)) : ShareResult(ShareFailed{std::move(outcome.error())});
  job.sender.send(ShareDone{std::move(result)});
  repaint();
}

void spawn_share_worker(ShareJob job) {
  core::spawn_named("share-link", [job = std::move(job)]() mutable { share_worker(std::move(job)); }).detach();
}

}  // namespace kr::export_

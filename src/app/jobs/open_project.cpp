#include "app/jobs/open_project.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <memory>
#include <thread>

#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "core/private_files.hpp"
#include "core/utf8.hpp"
#include "update/release_manifest.hpp"
#include "recording/ffmpeg_job.hpp"
#include "recording/loom_download.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/video_probe.hpp"
#include "recording/video_to_recording.hpp"
#include "render/gpu.hpp"
#include "project/package/package_files.hpp"
#include "session/package_create.hpp"
#include "session/package_import.hpp"
#include "session/package_preview.hpp"
#include "app/jobs/package_lock.hpp"
#include "app/jobs/unused_video.hpp"
#include "app/jobs/recorded_takes.hpp"
#include "app/services/recordings_folder.hpp"
#include "app/services/file_kinds.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;
using recording::RecordingError;

// The thousandths of a Loom import that the download fills; the conversion
// fills the rest.
constexpr std::uint64_t kLoomTotal = 1000;
constexpr std::uint64_t kLoomDownloadShare = 500;

// Removes what is inside `folder`, which stays.
void empty_folder(const fs::path& folder) {
  std::error_code ignored;
  for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored)) {
    std::error_code each;
    fs::remove_all(it->path(), each);
  }
}

void remove_tree(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

double unix_now_ms() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// How much shorter than its declared length a converted video may come out
// before the import says so: containers round their lengths, and a last
// frame's length is counted one way or the other.
constexpr double kShortfallAllowanceMs = 500;

// "8.3 s" (tenths of a second).
std::string seconds_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::max(ms, 0.0) / 1000.0);
  return text;
}

// The conversion of `video` into the new folder `folder`, then its metadata.
// The recording's length is what was converted: a file cut short (whose
// index still claims its whole length) gives a shorter recording, and
// `notice` then says so.
Result<void, RecordingError> convert_video(const fs::path& video, const recording::VideoProbe& probe,
                                           const fs::path& folder, const JobProgress& progress,
                                           std::optional<std::uint64_t> share, std::optional<std::string>& notice) {
  double duration = probe.duration_ms;
  auto on_done = [&](std::uint64_t ms) {
    if (!share) {
      progress.progress.set_done(ms);
      return;
    }
    const double fraction = std::min(static_cast<double>(ms), duration) / std::max(duration, 1.0);
    progress.progress.set_done(*share + saturating_count(fraction * static_cast<double>(*share)));
  };
  auto convert = [&](recording::VideoCopy copy) {
    return recording::run_ffmpeg_job(recording::video_to_recording_args(video, probe, recording::kVideoImportQuality, copy),
                                     folder, "convert the video", duration, on_done, progress.cancel);
  };
  auto converted_length = [&] {
    return recording::ffprobe_json(folder / recording::kImportedScreenPlaylist, media::InputOrigin::OwnRecording);
  };
  KR_TRY(convert(recording::VideoCopy::Allowed));
  auto converted = converted_length();
  // A copied picture whose playlist came out short (the frames' stated
  // lengths of a video whose frame rate changes) is encoded again, on a grid
  // that keeps every frame at its time; only what is still short after that
  // is missing from the file.
  const double frame_ms = 1000.0 / std::max(probe.base_fps > 0 ? probe.base_fps : probe.fps, 1.0);
  const double picture_ms = probe.video_duration_ms > 0 ? std::min(probe.video_duration_ms, duration) : duration;
  bool encoded_again = false;
  if (recording::video_import_copies(probe) && converted && converted->duration_ms < picture_ms - frame_ms) {
    core::logger("kestrova::jobs")->info("the copied picture of {} holds {:.0f} ms of {:.0f} ms; encoding it again", core::path_display(video),
                converted->duration_ms, duration);
    empty_folder(folder);
    KR_TRY(convert(recording::VideoCopy::Never));
    converted = converted_length();
    encoded_again = true;
  }
  if (converted && converted->duration_ms < duration - kShortfallAllowanceMs) {
    notice = "“" + core::path_display(video.filename()) + "” is shorter than it claims: it says it holds " +
             seconds_text(duration) + ", but only " + seconds_text(converted->duration_ms) +
             " of it could be read. The project holds those " + seconds_text(converted->duration_ms) + ".";
    duration = converted->duration_ms;
  }

  recording::RecordingDescription description;
  description.version = "kestrova-import-" + update::app_version();
  description.bounds = {0, 0, static_cast<double>(probe.width), static_cast<double>(probe.height)};
  const bool on_a_grid = (encoded_again || !recording::video_import_copies(probe)) && !recording::video_frames_steady(probe);
  description.display_refresh_rate = on_a_grid ? recording::video_import_frame_rate(probe) : probe.fps;
  const double end = unix_now_ms();
  description.sessions.push_back({.index = 0,
                                  .process_start_ms = end - duration,
                                  .process_end_ms = end,
                                  .unix_start_ms = end - duration,
                                  .unix_end_ms = end});
  if (probe.has_audio)
    description.audio_channels.push_back({.device_id = "imported", .kind = "microphone", .channel = 2});
  auto written = recording::write_recording_metadata(description, folder, recording::kStateComplete);
  if (!written) {
    remove_tree(folder);
    return fail(written.error());
  }
  return {};
}

Result<fs::path, JobError> import_video_as(const fs::path& video, const JobProgress& progress,
                                           std::optional<std::uint64_t> share, const JobFolders& folders,
                                           std::string stem, std::optional<std::string>& notice) {
  KR_TRY_ASSIGN(auto probe, recording::ffprobe_json(video));
  if (!share) progress.progress.set_total(std::max<std::uint64_t>(saturating_count(probe.duration_ms), 1));

  const fs::path folder = folders.recordings / ("Import " + stem + " " + local_folder_stamp());

  std::error_code ec;
  if (fs::exists(folder, ec)) {
    fs::directory_iterator entries(folder, ec);
    if (ec || entries != fs::directory_iterator()) return fail(RecordingError::output_exists(folder));
  } else if (auto made = core::create_private_folders(folder); !made) {
    return fail(RecordingError::io(folder, made.error()));
  }
  // `run_ffmpeg_job` and the metadata step remove the folder on their failures.
  KR_TRY(convert_video(video, probe, folder, progress, share, notice));

  session::NewPackageOptions options;
  options.title = stem;
  options.projects_dir = folders.projects;
  options.device_frame = static_cast<double>(probe.height) >= 1.6 * static_cast<double>(probe.width);
  KR_TRY_ASSIGN(auto package, session::create_package(folder, options));
  session::spawn_package_preview(package.path);
  return package.path;
}

std::string video_stem(const fs::path& video) {
  std::string stem = core::utf8_lossy(video.stem().string());
  return stem.empty() ? "Video" : stem;
}

}  // namespace

JobFolders JobFolders::user() { return {recordings_dir(), session::projects_dir()}; }

std::string local_folder_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
  return std::string(text, n);
}

Result<fs::path, JobError> import_video_file(const fs::path& video, const JobProgress& progress,
                                             std::optional<std::uint64_t> share, const JobFolders& folders,
                                             std::optional<std::string>* notice) {
  std::optional<std::string> said;
  auto imported = import_video_as(video, progress, share, folders, video_stem(video), said);
  if (notice) *notice = std::move(said);
  return imported;
}

std::optional<std::string> loom_link_text(const fs::path& path, const recording::LoomSettings& loom) {
  const std::string text = core::utf8_lossy(path.string());
  if (!recording::parse_loom_share_link(text, loom)) return std::nullopt;
  return std::string(core::trim_unicode_white_space(text));
}

Result<fs::path, JobError> import_loom_video(std::string_view link, const JobProgress& progress,
                                             const JobFolders& folders, const recording::LoomSettings& loom) {
  progress.progress.set_total(kLoomTotal);
  const fs::path folder = folders.recordings / ("Loom download " + local_folder_stamp());
  auto id = recording::parse_loom_share_link(link, loom);
  if (!id)
    return fail(RecordingError::invalid_config("that is not a Loom video link (" + loom.domain + "/share/…)"));
  const recording::LoomVideo video = recording::loom_get_video(*id, loom);
  if (video.downloadable == false)
    return fail(RecordingError::capture(
        "The owner of this Loom video turned downloads off. In Loom, turn on “Allow downloads” for it (or ask its "
        "owner to), then import it again."));
  KR_TRY_ASSIGN(auto source, recording::loom_video_source(*id, loom));
  if (source.kind != recording::LoomSourceKind::Mp4 && source.kind != recording::LoomSourceKind::Hls)
    return fail(RecordingError::capture(
        "Loom offers this video only in a format Kestrova cannot download. Download it from Loom and drop the "
        "file here instead."));

  if (auto made = core::create_private_folders(folder); !made) return fail(RecordingError::io(folder, made.error()));
  auto imported = [&]() -> Result<fs::path, JobError> {
    const std::string name = recording::sanitize_import_file_name(video.name);
    const fs::path file = folder / (name + ".mp4");
    auto on_fraction = [&](double fraction) {
      progress.progress.set_done(
          saturating_count(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(kLoomDownloadShare)));
    };
    if (source.kind == recording::LoomSourceKind::Mp4) {
      auto partial = core::AtomicFile::filled_elsewhere(folder / (name + ".mp4.part"), file);
      KR_TRY(recording::loom_download_file(source.url, partial.temp_path(), on_fraction, progress.cancel.flag(),
                                           loom));
      if (auto renamed = partial.commit(); !renamed) return fail(RecordingError::io(file, renamed.error()));
    } else {
      KR_TRY(recording::loom_download_and_remux(source.url, file, on_fraction, progress.cancel.flag(), loom));
    }
    std::optional<std::string> ignored;  // a download that ended early fails as such
    return import_video_as(file, progress, kLoomDownloadShare, folders, name, ignored);
  }();
  remove_tree(folder);
  return imported;
}

Result<fs::path, JobError> prepare_package_path(const fs::path& path, const JobProgress& progress,
                                                const JobFolders& folders, const recording::LoomSettings& loom,
                                                std::optional<std::string>* notice) {
  if (auto link = loom_link_text(path, loom)) return import_loom_video(*link, progress, folders, loom);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error)))
    return fail(JobError::message(core::path_display(path.filename().empty() ? path : path.filename()) +
                                  " does not exist."));
  if (recording::is_video_file(path)) return import_video_file(path, progress, std::nullopt, folders, notice);
  if (is_recording_folder(path)) {
    // A package's own recording folder opens its package; any other is a
    // take that never became a project.
    const fs::path folder = path.filename().empty() ? path.parent_path() : path;
    if (project::is_project_package(folder.parent_path())) return folder.parent_path();
    return make_take_a_project(folder, folders.projects);
  }
  const project::ImportProgress bytes{progress.progress, progress.cancel};
  KR_TRY_ASSIGN(auto package, session::import_ruzadevoridi_package(path, bytes, folders.projects));
  return package;
}

void open_project_worker(OpenJob job) {
  auto outcome = [&]() -> OpenOutcome {
    std::optional<std::string> notice;
    KR_TRY_ASSIGN(auto package, prepare_package_path(job.path, job.progress, job.folders, job.loom, &notice));
    // A GL context belongs to one thread: the job opens on a device of its own.
    auto gpu = render::gpu_init();
    if (!gpu) return fail(JobError::message("could not start the GPU: " + gpu.error().text()));
    PackageLock lock(package);
    drop_unused_appended_video(package);
    // The editor shows the first frame while the input events are read.
    KR_TRY_ASSIGN(auto session, session::open_package(package, *gpu, session::InputEventsRead::Later));
    session.preview_width = kOpenPreviewLimit;
    session.open_notice = std::move(notice);
    return session;
  }();
  (void)std::move(job.reply).send(std::move(outcome));
  core::request_repaint(job.repaint);
}

core::ReplyReceiver<OpenOutcome> start_open_project(fs::path path, JobProgress progress, core::RepaintRequest repaint,
                                                    JobFolders folders) {
  auto [reply, receiver] = core::make_reply<OpenOutcome>();
  OpenJob job{std::move(reply), std::move(path), std::move(progress), std::move(repaint), std::move(folders), {}};
  auto owned = std::make_shared<OpenJob>(std::move(job));
  core::spawn_named("open-project", [owned] { open_project_worker(std::move(*owned)); }).detach();
  return std::move(receiver);
}

}  // namespace kr::app

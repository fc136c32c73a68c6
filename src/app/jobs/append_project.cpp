#include "app/jobs/append_project.hpp"

#include <algorithm>

#include "core/id.hpp"
#include "core/utf8.hpp"
#include "project/merge/merge_recording.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "recording/append_video.hpp"
#include "recording/join_recordings.hpp"
#include "recording/video_probe.hpp"
#include "render/gpu.hpp"
#include "session/edit_session.hpp"
#include "app/jobs/package_lock.hpp"
#include "app/jobs/unused_video.hpp"

namespace kr::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoScene = "the project has no scene to add the video to";

void set_total(const JobProgress& progress, double current_ms, double added_ms) {
  progress.progress.set_total(saturating_count(std::max(current_ms + added_ms, 1.0)));
}

Result<void, JobError> append_video(const AppendJob& job) {
  KR_TRY_ASSIGN(auto probe, recording::ffprobe_json(job.added_path));
  set_total(job.progress, job.current_length_ms, probe.duration_ms);
  KR_TRY_ASSIGN(auto package, project::read_package_files(job.package_path));
  if (package.project.scenes.empty()) return fail(JobError::message(std::string(kNoScene)));
  KR_TRY_ASSIGN(auto range, recording::append_video_to_recording(project::package_recording_dir(package), job.added_path,
                                                         job.progress.progress, job.progress.cancel));
  project::Slice slice;
  slice.id = core::new_id();
  slice.timeScale = 1;
  slice.sourceStartMs = range.first;
  slice.sourceEndMs = range.first + range.second;
  package.project.scenes.front().slices.push_back(std::move(slice));
  KR_TRY(project::save_package(package));
  return {};
}

double recording_length_ms(const project::PackageFiles& package) {
  double length = 0;
  if (package.recording)
    for (const auto& session : package.recording->sessions) length += session.durationMs;
  return length;
}

Result<void, JobError> append_project(const AppendJob& job) {
  KR_TRY_ASSIGN(auto other, project::read_package_files(job.added_path));
  set_total(job.progress, job.current_length_ms, recording_length_ms(other));
  KR_TRY_ASSIGN(other, project::read_package_files(job.added_path));
  if (!other.recording)
    return fail(JobError::message("“" + core::utf8_lossy(job.added_path.stem().string()) + "” has no recording in it"));
  KR_TRY_ASSIGN(auto package, project::read_package_files(job.package_path));
  if (package.project.scenes.empty()) return fail(JobError::message(std::string(kNoScene)));
  KR_TRY_ASSIGN(auto join, recording::join_recordings(project::package_recording_dir(package),
                                               project::package_recording_dir(other),
                                               package.project.config.crop.rect01, other.project.config.crop.rect01,
                                               job.progress.progress, job.progress.cancel));
  KR_TRY(project::merge_recording_into_project(package, other, join));
  KR_TRY(project::save_package(package));
  return {};
}

}  // namespace

Result<void, JobError> append_to_package(const AppendJob& job) {
  return recording::is_video_file(job.added_path) ? append_video(job) : append_project(job);
}

void append_to_project_worker(AppendJob job) {
  OpenOutcome outcome = [&]() -> OpenOutcome {
    PackageLock lock(job.package_path);
    auto appended = append_to_package(job);
    if (!appended) {
      if (!job.progress.cancel.is_cancelled() && job.append_notice) {
        std::lock_guard notice(job.append_notice->mutex);
        job.append_notice->text = appended.error().chain();
      }
      drop_unused_appended_video(job.package_path);
    }
    auto gpu = render::gpu_init();
    if (!gpu) return fail(JobError::message("could not start the GPU: " + gpu.error().text()));
    KR_TRY_ASSIGN(auto session, session::open_package(job.package_path, *gpu));
    return session;
  }();
  (void)std::move(job.reply).send(std::move(outcome));
  core::request_repaint(job.repaint);
}

}  // namespace kr::app

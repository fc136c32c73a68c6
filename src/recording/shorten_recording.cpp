#include "recording/shorten_recording.hpp"

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/json/json_reader.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_job.hpp"
#include "recording/folder_json.hpp"
#include "recording/input_merge.hpp"
#include "recording/join_source.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

constexpr std::string_view kWorkFolderName = ".trim";

bool is_hls_camera(const fs::path& folder, const std::optional<std::string>& camera) {
  if (!camera || !camera->ends_with(".m3u8")) return false;
  std::error_code ec;
  return fs::is_regular_file(folder / *camera, ec);
}

// Keeps the elements of the array `key` of `configuration` whose start
// (`start_of`) is a number below `keep_ms`; `drop_empty` removes the key
// when none is left.
template <class StartOf>
void keep_before(Json& configuration, std::string_view key, double keep_ms, bool drop_empty, StartOf start_of) {
  Json* list = core::json_member(configuration, key);
  Json kept = Json::array();
  if (list && list->is_array())
    for (const Json& entry : *list)
      if (auto start = start_of(entry); start && *start < keep_ms) kept.push_back(entry);
  if (drop_empty && kept.empty()) {
    configuration.erase(std::string(key));
    return;
  }
  if (list && list->is_array()) *list = std::move(kept);
}

}  // namespace

std::vector<std::vector<std::string>> shorten_jobs(const fs::path& folder, const ChannelFiles& files, double keep_ms) {
  const std::string seconds = seconds_text(keep_ms);
  std::vector<std::vector<std::string>> jobs;
  auto video_job = [&](const std::string& file) {
    std::vector<std::string> job;
    add_ffmpeg_input(job, folder / file, media::InputOrigin::OwnRecording);
    job.insert(job.end(), {"-t", seconds, "-map", "0:v:0", "-c:v", "copy"});
    std::vector<std::string> hls = hls_output_args(playlist_stem(file));
    job.insert(job.end(), hls.begin(), hls.end());
    jobs.push_back(std::move(job));
  };
  auto audio_job = [&](const std::string& file) {
    std::vector<std::string> job;
    add_ffmpeg_input(job, folder / file, media::InputOrigin::OwnRecording);
    job.insert(job.end(), {"-t", seconds, "-map", "0:a:0", "-c:a", "copy", file});
    jobs.push_back(std::move(job));
  };
  video_job(files.display);
  if (files.microphone) audio_job(*files.microphone);
  if (files.system_audio) audio_job(*files.system_audio);
  if (is_hls_camera(folder, files.camera)) video_job(*files.camera);
  return jobs;
}

Result<void, RecordingError> shorten_recording(const fs::path& folder, double keep_ms, const FolderEditCheck& check) {
  KR_TRY_ASSIGN(Json metadata, read_metadata_document(folder));
  KR_TRY_ASSIGN(ChannelFiles files, recording_channel_files(metadata));
  Json& screen = *const_cast<Json*>(first_recorder(metadata, {"display"}));
  if (const Json* configuration = core::json_member(screen, "configuration");
      configuration && !configuration->is_null() && !configuration->is_object())
    return fail(RecordingError::invalid_config("the screen recorder's settings cannot be changed"));
  KR_TRY_ASSIGN(VideoProbe probe, ffprobe_json(folder / files.display, media::InputOrigin::OwnRecording));
  const double duration = probe.duration_ms;
  if (!(keep_ms > 0) || keep_ms >= duration - 1) return {};

  KR_TRY_ASSIGN(WorkFolder work, make_work_folder(folder, kWorkFolderName));
  std::vector<std::string> replaced = {files.display};
  if (is_hls_camera(folder, files.camera)) replaced.push_back(*files.camera);
  for (std::vector<std::string>& job : shorten_jobs(folder, files, keep_ms)) {
    std::vector<std::string> args = ffmpeg_job_head();
    args.insert(args.end(), std::make_move_iterator(job.begin()), std::make_move_iterator(job.end()));
    KR_TRY(run_ffmpeg_job(std::move(args), work.path(), "shorten the recording", keep_ms, core::Progress(),
                          core::CancelFlag()));
  }
  KR_TRY(check_stage(check, FolderEditStage::Encoded));
  KR_TRY(cut_input_events(folder, work.path(), metadata, keep_ms));
  KR_TRY(check_stage(check, FolderEditStage::InputsMerged));

  if (Json* configuration = core::json_member(screen, "configuration"); configuration && configuration->is_object()) {
    keep_before(*configuration, "krParts", keep_ms, false,
                [](const Json& part) { return json_number(core::json_member(part, "startMs")); });
    keep_before(*configuration, "krAppended", keep_ms, true, [](const Json& range) -> std::optional<double> {
      if (!range.is_array() || range.empty()) return std::nullopt;
      return json_number(&range[0]);
    });
  }
  adjust_recording_metadata(metadata, keep_ms - duration, std::nullopt);
  return finish_folder_edit(folder, std::move(work), replaced, metadata, {}, {}, check);
}

}  // namespace kr::recording

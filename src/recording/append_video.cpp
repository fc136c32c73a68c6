#include "recording/append_video.hpp"

#include <algorithm>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "recording/channel_files.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_child.hpp"
#include "recording/ffmpeg_job.hpp"
#include "recording/folder_json.hpp"
#include "recording/join_recordings.hpp"
#include "recording/join_source.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

constexpr std::string_view kWorkFolderName = ".append";
constexpr std::string_view kScreenChannel = "channel-1-display";
constexpr std::string_view kScreenPlaylist = "channel-1-display-0.m3u8";
constexpr std::string_view kMonoChain = "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=mono";

Json& screen_recorder_of(Json& metadata) { return *const_cast<Json*>(first_recorder(metadata, {"display"})); }

// How many milliseconds after the screen video the recorder of `type`
// began; 0 when either start is no number.
double start_offset(const Json& metadata, std::string_view type) {
  const Json* screen = first_recorder(metadata, {"display"});
  const Json* recorder = first_recorder(metadata, {type});
  const Json* screen_session = screen ? first_session(*screen) : nullptr;
  const Json* session = recorder ? first_session(*recorder) : nullptr;
  const auto screen_start = json_number(screen_session ? core::json_member(*screen_session, "processTimeStartMs") : nullptr);
  const auto start = json_number(session ? core::json_member(*session, "processTimeStartMs") : nullptr);
  if (!screen_start || !start) return 0;
  return *start - *screen_start;
}

// The channel of a new microphone: above every channel number in use, 2
// when none has one.
std::uint64_t new_channel_number(const Json& metadata) {
  std::optional<std::uint64_t> largest;
  if (const Json* recorders = core::json_member(metadata, "recorders"); recorders && recorders->is_array())
    for (const Json& recorder : *recorders)
      if (auto number = recorder_channel_number(recorder)) largest = std::max(largest.value_or(0), *number);
  if (!largest) return 2;
  return *largest == UINT64_MAX ? *largest : *largest + 1;
}

// At least 1 ms (NaN too).
double at_least_1ms(double ms) { return ms >= 1 ? ms : 1; }

}  // namespace

Result<std::pair<double, double>, RecordingError> append_video_to_recording(const fs::path& folder,
                                                                           const fs::path& video,
                                                                           const core::Progress& progress,
                                                                           const core::CancelFlag& cancel,
                                                                           const FolderEditCheck& check) {
  KR_TRY_ASSIGN(Json metadata, read_metadata_document(folder));
  KR_TRY_ASSIGN(ChannelFiles files, recording_channel_files(metadata));
  {
    const Json* configuration = core::json_member(screen_recorder_of(metadata), "configuration");
    if (configuration && !configuration->is_null() && !configuration->is_object())
      return fail(RecordingError::invalid_config("the screen recorder's settings cannot be changed"));
  }
  KR_TRY_ASSIGN(VideoProbe r, ffprobe_json(folder / files.display, media::InputOrigin::OwnRecording));
  KR_TRY_ASSIGN(VideoProbe v, ffprobe_json(video, media::InputOrigin::Foreign));
  const double dr = r.duration_ms;
  const double dv = v.duration_ms;
  const std::uint32_t width = r.width + r.width % 2;
  const std::uint32_t height = r.height + r.height % 2;

  std::optional<std::string> microphone = files.microphone;
  std::optional<std::string> new_microphone;
  if (!microphone && v.has_audio) {
    new_microphone = audio_channel_file_name(new_channel_number(metadata), "microphone", 0);
    microphone = new_microphone;
  }

  std::vector<std::string> args = ffmpeg_job_head();
  add_ffmpeg_input(args, folder / files.display, media::InputOrigin::OwnRecording);
  add_ffmpeg_input(args, video, media::InputOrigin::Foreign);
  std::size_t inputs = 2;
  std::optional<std::size_t> m, s;
  if (files.microphone) {
    add_ffmpeg_input(args, folder / *files.microphone, media::InputOrigin::OwnRecording);
    m = inputs++;
  }
  if (files.system_audio) {
    add_ffmpeg_input(args, folder / *files.system_audio, media::InputOrigin::OwnRecording);
    s = inputs++;
  }

  const std::string fps = std::to_string(whole_frame_rate(r.fps));
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  std::string graph = "[0:v]fps=" + fps + ",scale=" + w + ":" + h + ",setsar=1,format=yuv420p[v0];" + "[1:v]scale=" +
                      w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
                      ":(ow-iw)/2:(oh-ih)/2:color=black,fps=" + fps + ",setsar=1,format=yuv420p[v1];" +
                      "[v0][v1]concat=n=2:v=1:a=0[v]";
  if (microphone) {
    // The recording's part ends where its screen video ends, whatever the
    // microphone file's own length, so the video's sound meets its picture.
    if (m)
      graph += ";[" + std::to_string(*m) + ":a]" + std::string(kMonoChain) + ",apad,atrim=end=" +
               seconds_text(at_least_1ms(dr - start_offset(metadata, "microphone"))) + ",asetpts=N/SR/TB[ao]";
    else
      graph += ";anullsrc=r=48000:cl=mono,atrim=duration=" + seconds_text(dr) + "[ao]";
    if (v.has_audio)
      graph += ";[1:a:0]" + std::string(kMonoChain) + "[an]";
    else
      graph += ";anullsrc=r=48000:cl=mono,atrim=duration=" + seconds_text(dv) + "[an]";
    graph += ";[ao][an]concat=n=2:v=0:a=1[mic]";
  }
  if (s)
    graph += ";[" + std::to_string(*s) + ":a]apad,atrim=end=" +
             seconds_text(at_least_1ms(dr + dv - start_offset(metadata, "systemAudio"))) + "[sys]";
  args.insert(args.end(), {"-filter_complex", graph, "-map", "[v]"});
  std::vector<std::string> video_args =
      h264_encoder_args(kScreenChannel, joined_video_bitrate(width, height), video_encoder_name(), 0);
  args.insert(args.end(), video_args.begin(), video_args.end());
  if (microphone) args.insert(args.end(), {"-map", "[mic]", "-c:a", "aac", "-b:a", "160k", *microphone});
  if (files.system_audio) args.insert(args.end(), {"-map", "[sys]", "-c:a", "aac", "-b:a", "160k", *files.system_audio});

  KR_TRY_ASSIGN(WorkFolder work, make_work_folder(folder, kWorkFolderName));
  KR_TRY(run_ffmpeg_job(std::move(args), work.path(), "add the video", dr + dv, progress, cancel));
  KR_TRY(check_stage(check, FolderEditStage::Encoded));

  Json& screen = screen_recorder_of(metadata);
  if (files.display != kScreenPlaylist) (*first_session(screen))["outputFilename"] = std::string(kScreenPlaylist);
  add_appended_range(screen, dr, dv);
  adjust_recording_metadata(metadata, dv, new_microphone);
  KR_TRY(finish_folder_edit(folder, std::move(work), {files.display}, metadata, {}, {}, check));
  return std::pair(dr, dv);
}

}  // namespace kr::recording

#include "recording/join_recordings.hpp"

#include <algorithm>
#include <cmath>

#include "core/private_files.hpp"
#include "recording/channel_files.hpp"
#include "recording/encoder_args.hpp"
#include "recording/ffmpeg_job.hpp"
#include "recording/folder_json.hpp"
#include "recording/input_merge.hpp"
#include "recording/video_probe.hpp"
#include "recording/video_to_recording.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

constexpr std::string_view kWorkFolderName = ".join";
constexpr std::string_view kPlaylistEnd = "-0.m3u8";
constexpr std::uint32_t kCameraFps = 30;
// Where `copy_cursor_images` puts images when the base names no folder.
constexpr std::string_view kCursorImagesFolder = "cursors";

struct AudioChannel {
  std::string_view type;
  std::string_view label;
  std::string_view chain;
  std::string_view layout;
};

constexpr AudioChannel kAudioChannels[] = {
    {"microphone", "mic", "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=mono", "mono"},
    {"systemAudio", "sys", "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo", "stereo"},
};

std::uint32_t even(std::uint32_t value) { return value + (value % 2); }

std::string number_text(std::uint64_t value) { return std::to_string(value); }

// The length of a channel's base part in milliseconds: where the appended
// file must begin so that it keeps its distance to the appended screen video,
// at least 1 ms.
double base_part_ms(const std::optional<std::pair<std::string, double>>& a,
                    const std::optional<std::pair<std::string, double>>& b, double base_duration_ms) {
  const double length = (b ? b->second : 0) + base_duration_ms - (a ? a->second : 0);
  return length >= 1 ? length : 1;  // NaN too
}

// A copy of the appended recording's recorder settings for a new channel:
// null when its recorder has none, an empty object when there is no recorder.
Json copied_configuration(const std::optional<Json>& recorder) {
  if (!recorder) return Json::object();
  const Json* configuration = core::json_member(*recorder, "configuration");
  return configuration ? *configuration : Json();
}

Json new_recorder(Json configuration, std::string id, Json session, std::string type) {
  Json recorder = Json::object();
  recorder["configuration"] = std::move(configuration);
  recorder["id"] = std::move(id);
  recorder["sessions"] = Json::array({std::move(session)});
  recorder["type"] = std::move(type);
  return recorder;
}

// The camera stem of a base camera file: "cam-0.m3u8" and "cam-0.mp4" give
// "cam".
std::string camera_stem(const std::string& file) {
  if (file.size() >= kPlaylistEnd.size() && file.ends_with(kPlaylistEnd))
    return file.substr(0, file.size() - kPlaylistEnd.size());
  std::string stem = file.substr(0, std::min(file.size(), file.rfind('.')));
  while (stem.ends_with("-0")) stem.resize(stem.size() - 2);
  return stem;
}

Json& screen_recorder_of(Json& metadata) {
  return *const_cast<Json*>(first_recorder(metadata, {"display", "window"}));
}

}  // namespace

std::uint64_t joined_video_bitrate(std::uint32_t width, std::uint32_t height) {
  return video_import_bitrate(width, height, kVideoImportQuality);
}

bool add_appended_range(Json& screen_recorder, double start_ms, double length_ms) {
  if (!screen_recorder.is_object()) return false;
  Json& configuration = screen_recorder["configuration"];
  if (configuration.is_null()) configuration = Json::object();
  if (!configuration.is_object()) return false;
  Json ranges = Json::array();
  if (const Json* earlier = core::json_member(configuration, "krAppended"); earlier && earlier->is_array()) ranges = *earlier;
  ranges.push_back(Json::array({recording_json_number(start_ms), recording_json_number(length_ms)}));
  configuration["krAppended"] = std::move(ranges);
  return true;
}

Result<std::optional<std::pair<std::uint32_t, std::uint32_t>>, RecordingError> joined_camera_size(
    const JoinSource& base, const JoinSource& appended) {
  const JoinSource* source = &base;
  auto camera = recorder_file_offset(base, {"camera", "webcam"});
  if (!camera) {
    source = &appended;
    camera = recorder_file_offset(appended, {"camera", "webcam"});
  }
  if (!camera) return std::optional<std::pair<std::uint32_t, std::uint32_t>>();
  KR_TRY_ASSIGN(VideoProbe probe, ffprobe_json(source->folder / camera->first, media::InputOrigin::OwnRecording));
  return std::optional(std::pair(even(probe.width), even(probe.height)));
}

JoinCommand join_command(const JoinSource& base, const JoinSource& appended, const JoinedCanvasPlan& plan,
                         std::optional<std::pair<std::uint32_t, std::uint32_t>> camera_size) {
  JoinCommand command;
  JoinResult& result = command.result;
  const double db = base.display_probe.duration_ms;
  const double da = appended.display_probe.duration_ms;
  result.append_offset_ms = db;
  result.appended_duration_ms = da;
  result.marker_date_shift_ms = join_source_unix_start_ms(base) + db - join_source_unix_start_ms(appended);
  result.frame_replanned = plan.parts.has_value();

  std::vector<std::string> args = ffmpeg_job_head();
  std::vector<std::string> filters;
  std::vector<std::string> outputs;
  std::size_t inputs = 0;
  auto add_input = [&](const fs::path& file, media::InputOrigin origin) {
    add_ffmpeg_input(args, file, origin);
    return number_text(inputs++);
  };
  auto add_outputs = [&](std::vector<std::string> more) {
    outputs.insert(outputs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };

  // The screen.
  add_input(base.folder / base.display_file, media::InputOrigin::OwnRecording);
  add_input(appended.folder / appended.display_file, media::InputOrigin::OwnRecording);
  const std::string& display = base.display_file;
  command.screen_stem = display.size() >= kPlaylistEnd.size() && display.ends_with(kPlaylistEnd)
                            ? display.substr(0, display.size() - kPlaylistEnd.size())
                            : std::string("channel-1-display");
  command.replaced.push_back(display);
  const std::string fps = number_text(whole_frame_rate(base.display_probe.fps));
  const std::string w = number_text(plan.canvas_width);
  const std::string h = number_text(plan.canvas_height);
  if (!plan.parts) {
    filters.push_back("[0:v]fps=" + fps + ",scale=" + w + ":" + h + ",setsar=1,format=yuv420p[v0]");
    filters.push_back("[1:v]fps=" + fps + ",scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" +
                      w + ":" + h + ":(ow-iw)/2:(oh-ih)/2:color=black,setsar=1,format=yuv420p[v1]");
  } else {
    for (const char* index : {"0", "1"})
      filters.push_back(std::string("[") + index + ":v]fps=" + fps + ",pad=" + w + ":" + h +
                        ":0:0:color=black,setsar=1,format=yuv420p[v" + index + "]");
  }
  filters.push_back("[v0][v1]concat=n=2:v=1:a=0[v]");
  add_outputs({"-map", "[v]"});
  add_outputs(h264_encoder_args(command.screen_stem, joined_video_bitrate(plan.canvas_width, plan.canvas_height),
                                video_encoder_name(), 0));

  std::uint64_t channel = std::max(next_channel_number(base), next_channel_number(appended));

  for (const AudioChannel& row : kAudioChannels) {
    const auto a = recorder_file_offset(base, {row.type});
    const auto b = recorder_file_offset(appended, {row.type});
    if (!a && !b) continue;
    const std::string label(row.label);
    const double x_ms = base_part_ms(a, b, db);
    if (a) {
      const std::string i = add_input(base.folder / a->first, media::InputOrigin::OwnRecording);
      filters.push_back("[" + i + ":a]" + std::string(row.chain) + ",apad,atrim=end=" + seconds_text(x_ms) +
                        ",asetpts=N/SR/TB[" + label + "0]");
    } else {
      filters.push_back("anullsrc=r=48000:cl=" + std::string(row.layout) + ",atrim=duration=" + seconds_text(x_ms) +
                        "[" + label + "0]");
    }
    if (b) {
      const std::string j = add_input(appended.folder / b->first, media::InputOrigin::OwnRecording);
      filters.push_back("[" + j + ":a]" + std::string(row.chain) + ",asetpts=PTS-STARTPTS[" + label + "1]");
    } else {
      filters.push_back("anullsrc=r=48000:cl=" + std::string(row.layout) + ",atrim=duration=" + seconds_text(da) +
                        "[" + label + "1]");
    }
    filters.push_back("[" + label + "0][" + label + "1]concat=n=2:v=0:a=1[" + label + "]");
    std::string output;
    if (a) {
      output = a->first;
    } else {
      const std::string type(row.type);
      output = "channel-" + number_text(channel) + "-" + type + "-0.m4a";
      command.new_recorders.push_back(new_recorder(copied_configuration(find_recorder(appended, {row.type})),
                                                   "channel-" + number_text(channel) + "-" + type,
                                                   session_with_output_file(base.display_session, output), type));
      ++channel;
    }
    add_outputs({"-map", "[" + label + "]", "-c:a", "aac", "-b:a", "160k", output});
    if (row.type == "microphone") {
      result.has_microphone = true;
      if (b) result.microphone_offset_ms = x_ms;
    } else {
      result.has_system_audio = true;
    }
  }

  const auto a = recorder_file_offset(base, {"camera", "webcam"});
  const auto b = recorder_file_offset(appended, {"camera", "webcam"});
  if ((a || b) && camera_size) {
    const std::string cw = number_text(camera_size->first);
    const std::string ch = number_text(camera_size->second);
    const std::string chain = "fps=" + number_text(kCameraFps) + ",scale=" + cw + ":" + ch +
                              ":force_original_aspect_ratio=decrease,pad=" + cw + ":" + ch +
                              ":(ow-iw)/2:(oh-ih)/2:color=black,setsar=1,format=yuv420p";
    auto black = [&](double ms) {
      return "color=c=black:s=" + cw + "x" + ch + ":r=" + number_text(kCameraFps) + ":d=" + seconds_text(ms) +
             ",format=yuv420p,setsar=1";
    };
    const double x_ms = base_part_ms(a, b, db);
    if (a) {
      const std::string i = add_input(base.folder / a->first, media::InputOrigin::OwnRecording);
      filters.push_back("[" + i + ":v]" + chain + ",tpad=stop_mode=clone:stop_duration=" + seconds_text(x_ms) +
                        ",trim=end=" + seconds_text(x_ms) + ",setpts=PTS-STARTPTS[cam0]");
    } else {
      result.no_camera_ranges.emplace_back(0, db);
      filters.push_back(black(x_ms) + "[cam0]");
    }
    if (b) {
      const std::string j = add_input(appended.folder / b->first, media::InputOrigin::OwnRecording);
      filters.push_back("[" + j + ":v]" + chain + ",setpts=PTS-STARTPTS[cam1]");
    } else {
      result.no_camera_ranges.emplace_back(db, db + da);
      filters.push_back(black(da) + "[cam1]");
    }
    filters.push_back("[cam0][cam1]concat=n=2:v=1:a=0[cam]");
    std::string stem;
    if (a) {
      stem = camera_stem(a->first);
      command.replaced.push_back(a->first);
      if (stem + std::string(kPlaylistEnd) != a->first)
        command.camera_rename = std::pair(a->first, stem + std::string(kPlaylistEnd));
    } else {
      stem = "channel-" + number_text(channel) + "-camera";
      const auto recorder = find_recorder(appended, {"camera", "webcam"});
      const Json* type = recorder ? core::json_member(*recorder, "type") : nullptr;
      command.new_recorders.push_back(
          new_recorder(copied_configuration(recorder), stem,
                       session_with_output_file(base.display_session, stem + std::string(kPlaylistEnd)),
                       type && type->is_string() ? type->get<std::string>() : std::string("camera")));
      ++channel;
    }
    add_outputs({"-map", "[cam]"});
    add_outputs(h264_encoder_args(stem, joined_video_bitrate(camera_size->first, camera_size->second),
                                  video_encoder_name(), 0));
  }

  args.push_back("-filter_complex");
  std::string graph;
  for (const std::string& filter : filters) {
    if (!graph.empty()) graph += ';';
    graph += filter;
  }
  args.push_back(std::move(graph));
  args.insert(args.end(), std::make_move_iterator(outputs.begin()), std::make_move_iterator(outputs.end()));
  command.arguments = std::move(args);
  return command;
}

Result<JoinResult, RecordingError> join_recordings(const fs::path& base_folder, const fs::path& appended_folder,
                                                   const Rect& base_crop, const Rect& appended_crop,
                                                   const core::Progress& progress, const core::CancelFlag& cancel,
                                                   const FolderEditCheck& check) {
  KR_TRY_ASSIGN(JoinSource base, load_join_source(base_folder));
  KR_TRY_ASSIGN(JoinSource appended, load_join_source(appended_folder));
  Json metadata = base.metadata;
  {
    // The members the rewrite sets must have somewhere to go; only a
    // hand-edited document lacks it.
    const Json& screen = screen_recorder_of(metadata);
    const Json* configuration = core::json_member(screen, "configuration");
    const Json* session = first_session(screen);
    if ((configuration && !configuration->is_null() && !configuration->is_object()) || !session ||
        !session->is_object())
      return fail(RecordingError::invalid_config("the screen recorder's settings cannot be changed"));
  }
  const JoinedCanvasPlan plan =
      plan_joined_parts(joined_canvas_source(base), joined_canvas_source(appended), base_crop, appended_crop);
  KR_TRY_ASSIGN(auto camera_size, joined_camera_size(base, appended));
  JoinCommand command = join_command(base, appended, plan, camera_size);
  const JoinResult& result = command.result;

  KR_TRY_ASSIGN(WorkFolder work, make_work_folder(base_folder, kWorkFolderName));
  KR_TRY(run_ffmpeg_job(std::move(command.arguments), work.path(), "join the projects",
                        result.append_offset_ms + result.appended_duration_ms, progress, cancel));
  KR_TRY(check_stage(check, FolderEditStage::Encoded));
  std::vector<Json> new_recorders = std::move(command.new_recorders);
  KR_TRY(merge_input_and_cursors(base, appended, plan, work.path(), metadata, new_recorders));
  KR_TRY(check_stage(check, FolderEditStage::InputsMerged));

  // The document of the joined recording.
  if (Json* recorders = core::json_member(metadata, "recorders"); recorders && recorders->is_array()) {
    for (Json& recorder : *recorders) {
      Json* session = first_session(recorder);
      const std::string* file = session ? json_text(core::json_member(*session, "outputFilename")) : nullptr;
      if (!file) continue;
      if (*file == base.display_file)
        (*session)["outputFilename"] = command.screen_stem + std::string(kPlaylistEnd);
      else if (command.camera_rename && *file == command.camera_rename->first)
        (*session)["outputFilename"] = command.camera_rename->second;
    }
    for (Json& recorder : new_recorders) recorders->push_back(std::move(recorder));
  }
  Json& screen = screen_recorder_of(metadata);
  add_appended_range(screen, result.append_offset_ms, result.appended_duration_ms);
  if (plan.parts) {
    Json parts = Json::array();
    for (const Part& part : *plan.parts) {
      Json entry = Json::object();
      entry["startMs"] = recording_json_number(part.startMs);
      entry["rect01"] = recording_rect_to_json(part.rect01);
      parts.push_back(std::move(entry));
    }
    screen["configuration"]["krParts"] = std::move(parts);
    Json& bounds = (*first_session(screen))["bounds"];
    bounds = Json::object();
    bounds["x"] = recording_json_number(base.origin_x);
    bounds["y"] = recording_json_number(base.origin_y);
    bounds["width"] = recording_json_number(plan.crop_fraction.first * plan.canvas_width);
    bounds["height"] = recording_json_number(plan.crop_fraction.second * plan.canvas_height);
  }
  adjust_recording_metadata(metadata, result.appended_duration_ms, std::nullopt);

  const fs::path images = base_folder / cursor_images_folder(base).value_or(std::string(kCursorImagesFolder));
  KR_TRY(finish_folder_edit(
      base_folder, std::move(work), command.replaced, metadata, [&] { return copy_cursor_images(base, appended); },
      images, check));
  // What came from the appended recording is as private as the rest.
  (void)core::make_tree_private(base_folder);
  return command.result;
}

}  // namespace kr::recording

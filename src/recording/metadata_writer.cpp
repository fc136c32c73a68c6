#include "recording/metadata_writer.hpp"

#include <fcntl.h>

#include <system_error>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "core/posix_file.hpp"
#include "core/private_files.hpp"
#include "recording/folder_json.hpp"
#include "recording/recorder_log.hpp"

namespace kr::recording {
namespace {

using core::Json;

constexpr std::string_view kUnfinishedKey = "krUnfinished";

// The recorder's sessions: the session times of each finished session (and
// of the running one) as `channel` has them, extended by `extend(session
// object, session)`; no channel: the session's own times.
template <class Extend>
Json recorder_sessions(const RecordingDescription& description, std::optional<std::uint64_t> channel,
                       Extend&& extend) {
  Json sessions = Json::array();
  auto add = [&](const SessionRecord& record, bool unfinished) {
    Json session = session_times_json(channel ? channel_session(record, *channel) : record);
    extend(session, record);
    if (unfinished) session[std::string(kUnfinishedKey)] = true;
    sessions.push_back(std::move(session));
  };
  for (const SessionRecord& record : description.sessions) add(record, false);
  if (description.running) add(*description.running, true);
  return sessions;
}

Json display_configuration(const RecordingDescription& description) {
  Json configuration = Json::object();
  if (description.crop) {
    Json crop = recording_rect_to_json(*description.crop);
    crop["yAxis"] = "topBasedIncreasingDownwards";
    configuration["cropRect"] = std::move(crop);
  }
  configuration["displayId"] = description.display_id;
  configuration["excludeFinderDesktopIcons"] = description.exclude_desktop_icons;
  Json excluded = Json::array();
  for (std::uint32_t id : description.excluded_window_ids) excluded.push_back(id);
  configuration["excludedWindowIds"] = std::move(excluded);
  if (!description.bounds_moves.empty()) {
    Json moves = Json::array();
    for (const auto& move : description.bounds_moves)
      moves.push_back(Json::array({recording_json_number(move[0]), recording_json_number(move[1]),
                                   recording_json_number(move[2])}));
    configuration["krBoundsMoves"] = std::move(moves);
  }
  Json compression = Json::object();
  compression["maxKeyFrameInterval"] = description.max_key_frame_interval;
  compression["quality"] = recording_json_number(description.quality);
  configuration["videoCompressionSettings"] = std::move(compression);
  return configuration;
}

Json recorder(Json configuration, std::string id, Json sessions, std::string_view type) {
  Json object = Json::object();
  object["configuration"] = std::move(configuration);
  object["id"] = std::move(id);
  object["sessions"] = std::move(sessions);
  object["type"] = type;
  return object;
}

Result<void, RecordingError> write_metadata_file(const std::filesystem::path& path, std::string_view bytes) {
  // Leaves no temporary file when it fails.
  auto written = core::atomic_write(path, bytes, core::kPrivateFileMode);
  if (!written) {
    const core::ProjectError& error = written.error();
    if (error.kind() == core::ProjectError::Kind::Io) return fail(RecordingError::io(error.path(), error.text()));
    return fail(RecordingError::project(error));
  }
  return {};
}

}  // namespace

SessionRecord channel_session(const SessionRecord& session, std::uint64_t channel) {
  double start = session.media_start_ms.value_or(session.process_start_ms);
  for (const ChannelStart& late : session.channel_starts)
    if (late.channel == channel) start = late.process_ms;
  SessionRecord times = session;
  times.media_start_ms.reset();
  times.channel_starts.clear();
  times.unix_start_ms += start - session.process_start_ms;
  times.process_start_ms = start;
  return times;
}

Json session_times_json(const SessionRecord& session) {
  Json times = Json::object();
  times["durationMs"] = recording_json_number(session.process_end_ms - session.process_start_ms);
  times["processTimeStartMs"] = recording_json_number(session.process_start_ms);
  times["processTimeEndMs"] = recording_json_number(session.process_end_ms);
  times["unixStartMs"] = recording_json_number(session.unix_start_ms);
  times["unixEndMs"] = recording_json_number(session.unix_end_ms);
  return times;
}

std::tuple<std::string, std::string, std::string> input_event_file_names(std::uint64_t session) {
  const std::string suffix = "-" + std::to_string(session) + ".json";
  return {"keystrokes" + suffix, "mouseclicks" + suffix, "mousemoves" + suffix};
}

Json build_recording_metadata(const RecordingDescription& description, std::string_view state) {
  Json recorders = Json::array();
  if (description.capture_key_strokes) {
    Json cursor = Json::object();
    cursor["configuration"] = Json::object();
    cursor["cursorImagesFolder"] = "cursors";
    cursor["cursorsInfoFile"] = "cursors.json";
    cursor["id"] = "channel-0-cursor";
    cursor["type"] = "cursor";
    recorders.push_back(std::move(cursor));

    Json configuration = Json::object();
    configuration["captureKeyStrokes"] = *description.capture_key_strokes;
    recorders.push_back(recorder(std::move(configuration), "channel-0-input",
                                 recorder_sessions(description, kDisplayChannel,
                                                   [](Json& session, const SessionRecord& record) {
                                                     auto [keys, clicks, moves] = input_event_file_names(record.index);
                                                     session["keyStrokesFilename"] = std::move(keys);
                                                     session["mouseClicksFilename"] = std::move(clicks);
                                                     session["mouseMovesFilename"] = std::move(moves);
                                                   }),
                                 "input"));
  }

  recorders.push_back(recorder(display_configuration(description), "channel-1-display",
                               recorder_sessions(description, kDisplayChannel,
                                                 [&](Json& session, const SessionRecord& record) {
                                                   session["bounds"] = recording_rect_to_json(description.bounds);
                                                   session["displayRefreshRate"] =
                                                       recording_json_number(description.display_refresh_rate);
                                                   session["outputFilename"] =
                                                       "channel-1-display-" + std::to_string(record.index) + ".m3u8";
                                                   session["recordingScale"] =
                                                       recording_json_number(description.recording_scale);
                                                   if (record.dropped_frames)
                                                     session["krDroppedFrames"] = *record.dropped_frames;
                                                 }),
                               "display"));

  auto channel_recorder = [&](std::uint64_t channel, std::string_view kind, Json configuration,
                              std::string_view extension, std::string_view type) {
    std::string id = "channel-" + std::to_string(channel) + "-" + std::string(kind);
    Json sessions = recorder_sessions(description, channel, [&](Json& session, const SessionRecord& record) {
      session["outputFilename"] = id + "-" + std::to_string(record.index) + std::string(extension);
    });
    return recorder(std::move(configuration), std::move(id), std::move(sessions), type);
  };
  for (const AudioChannelDescription& channel : description.audio_channels) {
    Json configuration = Json::object();
    if (channel.device_id) configuration["deviceId"] = *channel.device_id;
    recorders.push_back(channel_recorder(channel.channel, channel.kind, std::move(configuration), ".m4a", channel.kind));
  }
  if (description.camera) {
    Json configuration = Json::object();
    configuration["deviceId"] = description.camera->device_id;
    recorders.push_back(channel_recorder(description.camera->channel, "camera", std::move(configuration), ".m3u8",
                                         "camera"));
  }

  Json document = Json::object();
  document["logFilename"] = kRecorderLogName;
  document["ravazavizireVersion"] = description.version;
  document["recorders"] = std::move(recorders);
  document["sessions"] = recorder_sessions(description, std::nullopt, [](Json&, const SessionRecord&) {});
  document["state"] = state;
  return recording_integerize_json_numbers(std::move(document));
}

Result<RecordingMetadata, RecordingError> write_recording_metadata(const RecordingDescription& description,
                                                                   const std::filesystem::path& folder,
                                                                   std::string_view state) {
  Json document = build_recording_metadata(description, state);
  const std::string text = core::write_json_pretty(document);
  // A document that would not read back is never written: the folder keeps
  // the last document that opens.
  auto metadata = recording_metadata_from_value(std::move(document));
  if (!metadata) return fail(RecordingError::json(std::move(metadata.error())));
  KR_TRY(write_metadata_file(folder / kMetadataFileName, text));
  KR_TRY(write_metadata_file(folder / kRawMetadataFileName, text));
  return std::move(*metadata);
}

bool reserve_finish_space(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kFinishReserveName;
  auto file = core::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!file) return false;
  // Blocks given to the file, not a hole: the room is taken from the disk now.
  const bool reserved = core::reserve_file_space(file->get(), kFinishReserveBytes).has_value();
  file = core::FileDescriptor();
  if (!reserved) release_finish_space(folder);
  return reserved;
}

void release_finish_space(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove(folder / kFinishReserveName, error);
}

}  // namespace kr::recording

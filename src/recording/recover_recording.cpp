#include "recording/recover_recording.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "core/files.hpp"
#include "core/json/json_reader.hpp"
#include "core/private_files.hpp"
#include "recording/fmp4_scan.hpp"
#include "recording/folder_edit.hpp"
#include "recording/folder_json.hpp"
#include "recording/input_merge.hpp"
#include "recording/join_source.hpp"
#include "recording/metadata_writer.hpp"
#include "recording/recorder_log.hpp"

namespace kr::recording {
namespace {

namespace fs = std::filesystem;
using core::Json;

constexpr std::string_view kUnfinishedKey = "krUnfinished";
constexpr std::string_view kInitSuffix = "-0000.mp4";
constexpr std::string_view kSegmentExtension = ".m4s";

Result<std::string, RecordingError> read_bytes(const fs::path& path) {
  auto text = core::read_file(path);
  if (!text) return fail(RecordingError::io(path, text.error()));
  return std::move(*text);
}

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool is_unfinished(const Json& session) {
  const Json* flag = core::json_member(session, kUnfinishedKey);
  return flag && flag->is_boolean() && flag->get<bool>();
}

// The number of a media segment "<stem>-<digits>.m4s" of `stem`; none for
// any other name.
std::optional<std::uint64_t> segment_number(std::string_view name, std::string_view stem) {
  if (!name.starts_with(stem) || !name.ends_with(kSegmentExtension)) return std::nullopt;
  name.remove_prefix(stem.size());
  name.remove_suffix(kSegmentExtension.size());
  if (!name.starts_with('-') || name.size() < 2) return std::nullopt;
  name.remove_prefix(1);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size() || number == 0) return std::nullopt;
  return number;
}

// The segments of the playlist `stem` in the folder, by number.
std::vector<std::pair<std::uint64_t, std::string>> media_segments(const fs::path& folder, std::string_view stem) {
  std::vector<std::pair<std::uint64_t, std::string>> segments;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (auto number = segment_number(name, stem)) segments.emplace_back(*number, name);
  }
  std::sort(segments.begin(), segments.end());
  return segments;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// A playlist written anew from what is on disk.
struct RebuiltPlaylist {
  double length_ms = 0;  // from the first whole segment's start to the last one's end
  bool any = false;      // it lists a segment
};

// Writes the playlist `name` of the folder anew from its init segment and
// its whole media segments, as ffmpeg writes a finished one; torn or empty
// segments are removed and their names added to `dropped`. A segment lasts
// from its first frame's decode time to the next segment's (the frames of a
// variable rate do not fill their fragments' sample durations exactly), the
// last one to the end of its last frame.
Result<RebuiltPlaylist, RecordingError> rebuild_playlist(const fs::path& folder, const std::string& name,
                                                         std::vector<std::string>& dropped) {
  const std::string stem = playlist_stem(name);
  const std::string init = stem + std::string(kInitSuffix);
  RebuiltPlaylist rebuilt;
  std::error_code error;
  if (!fs::is_regular_file(folder / init, error)) return rebuilt;
  KR_TRY_ASSIGN(std::string init_bytes, read_bytes(folder / init));
  const Fmp4Scan header = scan_fmp4(as_bytes(init_bytes));
  if (!header.timescale) return rebuilt;
  const double timescale = *header.timescale;

  struct Whole {
    std::string name;
    std::uint64_t start = 0;  // the first frame's decode time
    std::uint64_t end = 0;    // the end of its last frame
  };
  std::vector<Whole> segments;
  for (const auto& [number, segment] : media_segments(folder, stem)) {
    KR_TRY_ASSIGN(std::string bytes, read_bytes(folder / segment));
    const Fmp4Scan scan = scan_fmp4(as_bytes(bytes), header.default_sample_duration);
    if (scan.torn || scan.fragments.empty()) {
      fs::remove(folder / segment, error);
      dropped.push_back(segment);
      continue;
    }
    std::uint64_t end = 0;
    for (const Fmp4Fragment& fragment : scan.fragments) end = std::max(end, fragment.decode_time + fragment.duration);
    segments.push_back({segment, scan.fragments.front().decode_time, end});
  }
  if (segments.empty()) return rebuilt;
  std::string entries;
  double longest = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::uint64_t start = segments[i].start;
    const std::uint64_t end = i + 1 < segments.size() && segments[i + 1].start > start ? segments[i + 1].start
                                                                                      : std::max(segments[i].end, start);
    const double seconds = double(end - start) / timescale;
    longest = std::max(longest, seconds);
    entries += "#EXTINF:" + seconds_text(seconds) + ",\n" + segments[i].name + "\n";
  }
  rebuilt.any = true;
  rebuilt.length_ms = double(std::max(segments.back().end, segments.front().start) - segments.front().start) * 1000.0 /
                      timescale;
  const std::string text = "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:" +
                           std::to_string(static_cast<long long>(std::ceil(longest))) +
                           "\n#EXT-X-MEDIA-SEQUENCE:1\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-INDEPENDENT-SEGMENTS\n"
                           "#EXT-X-MAP:URI=\"" + init + "\"\n" + entries + "#EXT-X-ENDLIST\n";
  if (auto written = core::atomic_write(folder / name, text, core::kPrivateFileMode); !written)
    return fail(RecordingError::io(folder / name, written.error().text()));
  return rebuilt;
}

// Cuts a sound file's torn last fragment off.
Result<void, RecordingError> repair_sound(const fs::path& folder, const std::string& name,
                                          std::vector<std::string>& dropped) {
  std::error_code error;
  if (!fs::is_regular_file(folder / name, error)) return {};
  KR_TRY_ASSIGN(std::string bytes, read_bytes(folder / name));
  const Fmp4Scan scan = scan_fmp4(as_bytes(bytes));
  if (!scan.torn || !scan.timescale) return {};
  fs::resize_file(folder / name, scan.whole_bytes, error);
  if (error) return fail(RecordingError::io(folder / name, error));
  dropped.push_back(name + " (its last fragment)");
  return {};
}

// Closes the event files of an input session with the events they hold.
Result<void, RecordingError> close_event_files(const fs::path& folder, const Json& session) {
  for (std::string_view key : {"keyStrokesFilename", "mouseClicksFilename", "mouseMovesFilename"}) {
    const auto name = recording_file_name(core::json_member(session, key));
    std::error_code error;
    if (!name || !fs::is_regular_file(folder / *name, error)) continue;
    // A writer killed before its first write leaves the file empty.
    std::vector<Json> events;
    if (fs::file_size(folder / *name, error) > 0) {
      KR_TRY_ASSIGN(events, read_json_array_file(folder / *name));
    }
    KR_TRY(write_json_array_file(folder / *name, events));
  }
  return {};
}

bool is_video_recorder(const Json& recorder) {
  const std::string* type = json_text(core::json_member(recorder, "type"));
  return type && (*type == "display" || *type == "window" || *type == "camera" || *type == "webcam");
}

// Ends `session` at `end_ms` on the process clock: its length and Unix end
// follow from its own start.
void end_session_at(Json& session, double end_ms) {
  const double start = json_number(core::json_member(session, "processTimeStartMs")).value_or(end_ms);
  const double unix_start = json_number(core::json_member(session, "unixStartMs")).value_or(0);
  const double length = std::max(0.0, end_ms - start);
  session["durationMs"] = recording_json_number(length);
  session["processTimeEndMs"] = recording_json_number(start + length);
  session["unixEndMs"] = recording_json_number(unix_start + length);
  session.erase(std::string(kUnfinishedKey));
}

// Where session `n` ends: where the screen's does, else (no picture) at its
// own start.
double session_end(const std::vector<double>& ends, std::size_t n, const Json& session) {
  if (n < ends.size() && !std::isnan(ends[n])) return ends[n];
  return json_number(core::json_member(session, "processTimeStartMs")).value_or(0);
}

Json* sessions_of(Json& value) {
  Json* sessions = core::json_member(value, "sessions");
  return sessions && sessions->is_array() ? sessions : nullptr;
}

}  // namespace

bool playlist_finished(const fs::path& path) {
  auto text = core::read_file(path);
  return text && text->find("#EXT-X-ENDLIST") != std::string::npos;
}

bool needs_recovery(const fs::path& folder) {
  auto metadata = read_metadata_document(folder);
  if (!metadata) return false;
  const std::string* state = json_text(core::json_member(*metadata, "state"));
  return state && *state == kStatePartial && !recording_in_progress(folder);
}

bool recording_complete(const fs::path& folder) {
  auto metadata = read_metadata_document(folder);
  if (!metadata) return false;
  const std::string* state = json_text(core::json_member(*metadata, "state"));
  return state && *state == kStateComplete && !recording_in_progress(folder);
}

std::vector<fs::path> unfinished_recordings(const fs::path& recordings) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(recordings, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind) && needs_recovery(it->path())) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

Result<RecoveredRecording, RecordingError> recover_recording(const fs::path& folder) {
  KR_TRY_ASSIGN(Json metadata, read_metadata_document(folder));
  RecoveredRecording recovered;
  const std::string* state = json_text(core::json_member(metadata, "state"));
  if (!state || *state != kStatePartial) return recovered;
  if (recording_in_progress(folder)) return fail(RecordingError::invalid_config("the recording is still being made"));

  Json* recorders = core::json_member(metadata, "recorders");
  Json* screen = const_cast<Json*>(first_recorder(metadata, {"display", "window"}));
  Json* screen_sessions = screen ? sessions_of(*screen) : nullptr;
  if (!recorders || !recorders->is_array() || !screen_sessions || screen_sessions->empty())
    return fail(RecordingError::invalid_config("the recording holds no picture to recover"));

  // The screen's unfinished sessions end where their last whole segment
  // ends (not a number: no whole segment).
  std::vector<double> ends(screen_sessions->size(), std::nan(""));
  for (std::size_t n = 0; n < screen_sessions->size(); ++n) {
    Json& session = (*screen_sessions)[n];
    const auto name = recording_file_name(core::json_member(session, "outputFilename"));
    if (!name || (!is_unfinished(session) && playlist_finished(folder / *name))) continue;
    KR_TRY_ASSIGN(RebuiltPlaylist playlist, rebuild_playlist(folder, *name, recovered.dropped));
    const double start = json_number(core::json_member(session, "processTimeStartMs")).value_or(0);
    if (playlist.any) ends[n] = start + playlist.length_ms;
  }
  const bool any_picture = std::any_of(ends.begin(), ends.end(), [](double end) { return !std::isnan(end); }) ||
                           !std::all_of(screen_sessions->begin(), screen_sessions->end(), is_unfinished);
  if (!any_picture) return fail(RecordingError::invalid_config("the recording holds no picture to recover"));

  for (Json& recorder : *recorders) {
    Json* sessions = sessions_of(recorder);
    if (!sessions) continue;
    const std::string* type = json_text(core::json_member(recorder, "type"));
    for (std::size_t n = 0; n < sessions->size(); ++n) {
      Json& session = (*sessions)[n];
      if (!is_unfinished(session)) continue;
      const auto name = recording_file_name(core::json_member(session, "outputFilename"));
      if (&recorder != screen && name && is_video_recorder(recorder) && name->ends_with(".m3u8")) {
        KR_TRY(rebuild_playlist(folder, *name, recovered.dropped));
      } else if (name && name->ends_with(".m4a")) {
        KR_TRY(repair_sound(folder, *name, recovered.dropped));
      } else if (type && *type == "input") {
        KR_TRY(close_event_files(folder, session));
      }
      end_session_at(session, session_end(ends, n, session));
    }
  }
  if (Json* sessions = sessions_of(metadata))
    for (std::size_t n = 0; n < sessions->size(); ++n) {
      Json& session = (*sessions)[n];
      if (!is_unfinished(session)) continue;
      end_session_at(session, session_end(ends, n, session));
    }

  for (const Json& session : *screen_sessions)
    recovered.duration_ms += json_number(core::json_member(session, "durationMs")).value_or(0);
  metadata["state"] = kStateComplete;
  metadata[std::string(kRecoveredKey)] = true;
  KR_TRY_ASSIGN(std::string text, recording_metadata_text(metadata));
  // A recording cut short still holds the room it set aside for finishing.
  release_finish_space(folder);
  if (auto written = core::atomic_write(folder / kMetadataFileName, text, core::kPrivateFileMode); !written)
    return fail(RecordingError::io(folder / kMetadataFileName, written.error().text()));

  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", recovered.duration_ms / 1000.0);
  recovered.notice = "The recording \"" + folder.filename().string() + "\" was cut short; it has been recovered with the " +
                     seconds + " s it holds.";
  return recovered;
}

Result<void, RecordingError> restate_playlist_lengths(const fs::path& folder, const std::string& name) {
  std::vector<std::string> dropped;
  KR_TRY(rebuild_playlist(folder, name, dropped));
  return {};
}

Result<bool, RecordingError> finish_torn_playlist(const fs::path& folder, const std::string& name,
                                                  std::vector<std::string>& dropped) {
  if (playlist_finished(folder / name)) return false;
  KR_TRY_ASSIGN(RebuiltPlaylist rebuilt, rebuild_playlist(folder, name, dropped));
  return rebuilt.any;
}

std::vector<std::string> recover_unfinished_recordings(const fs::path& recordings) {
  std::vector<std::string> notices;
  for (const fs::path& folder : unfinished_recordings(recordings)) {
    auto recovered = recover_recording(folder);
    if (!recovered) {
      notices.push_back("The recording \"" + folder.filename().string() +
                        "\" was cut short and could not be recovered: " + recovered.error().display() + ".");
    } else if (!recovered->notice.empty()) {
      notices.push_back(std::move(recovered->notice));
    }
  }
  return notices;
}

}  // namespace kr::recording

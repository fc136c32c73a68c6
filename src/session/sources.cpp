#include "session/sources.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "media/reader.hpp"
#include "project/recording/input_events.hpp"
#include "project/recording/recorder_output.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;
using project::Recorder;
using project::RecorderSession;

const Recorder* first_recorder_of_type(const std::vector<Recorder>& recorders, std::string_view type) {
  for (const Recorder& recorder : recorders)
    if (recorder.type == type) return &recorder;
  return nullptr;
}

bool has_usable_sides(const project::Rect& rect) {
  return std::isfinite(rect.width) && rect.width > 0 && std::isfinite(rect.height) && rect.height > 0;
}

double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

// Where each session of `recorder` starts in source time.
std::vector<double> session_starts(const Recorder& recorder) {
  std::vector<double> starts;
  double start = 0;
  for (const RecorderSession& session : recorder.sessions) {
    starts.push_back(start);
    if (std::isfinite(session.durationMs) && session.durationMs > 0) start += session.durationMs;
  }
  return starts;
}

// The resolved files of every session of every recorder of `type`.
std::vector<fs::path> files_of_type(const std::vector<Recorder>& recorders, std::string_view type,
                                    const fs::path& folder) {
  std::vector<fs::path> files;
  for (const Recorder& recorder : recorders) {
    if (recorder.type != type) continue;
    for (const RecorderSession& session : recorder.sessions)
      if (auto file = project::resolve_recorder_output(session, folder)) files.push_back(std::move(*file));
  }
  return files;
}

// The sound files of every recorder of `type` placed in source time: session
// k of any recorder covers the screen recorder's session k, since all
// recorders pause and resume together (see `session_source_start_ms`).
std::vector<AudioPiece> audio_pieces_of_type(const std::vector<Recorder>& recorders, std::string_view type,
                                             const fs::path& folder, const RecordingSources& sources) {
  std::vector<AudioPiece> pieces;
  for (const Recorder& recorder : recorders) {
    if (recorder.type != type) continue;
    const std::size_t first = pieces.size();
    for (std::size_t k = 0; k < recorder.sessions.size(); ++k) {
      auto file = project::resolve_recorder_output(recorder.sessions[k], folder);
      if (!file) continue;
      pieces.push_back({.file = std::move(*file),
                        .start_ms = session_source_start_ms(sources, k, recorder.sessions[k].processTimeStartMs)});
    }
    for (std::size_t i = first; i + 1 < pieces.size(); ++i)
      if (pieces[i + 1].start_ms > pieces[i].start_ms) pieces[i].end_ms = pieces[i + 1].start_ms;
  }
  return pieces;
}

// The first recorder of `type` with at least one session that has a file.
const Recorder* camera_recorder_of_type(const std::vector<Recorder>& recorders, std::string_view type,
                                        const fs::path& folder) {
  for (const Recorder& recorder : recorders) {
    if (recorder.type != type) continue;
    for (const RecorderSession& session : recorder.sessions)
      if (project::resolve_recorder_output(session, folder)) return &recorder;
  }
  return nullptr;
}

void add_camera(RecordingSources& sources, const Recorder& screen, const Recorder& camera, const fs::path& folder) {
  const auto difference = [](const RecorderSession& display, const RecorderSession& cam) {
    return finite_or_zero(display.processTimeStartMs - cam.processTimeStartMs);
  };
  sources.camera_offset_ms = camera.sessions.empty() ? 0.0 : difference(screen.sessions.front(), camera.sessions.front());
  for (std::size_t k = 0; k < camera.sessions.size(); ++k) {
    auto file = project::resolve_recorder_output(camera.sessions[k], folder);
    if (!file) continue;
    sources.camera_files.push_back(*file);
    if (k >= screen.sessions.size()) continue;  // no display time to show it in
    MediaPiece piece{.file = std::move(*file)};
    if (k > 0) {
      piece.start_ms = sources.session_starts_ms[k] + sources.camera_offset_ms;
      piece.file_offset_ms = difference(screen.sessions[k], camera.sessions[k]);
    }
    sources.camera_pieces.push_back(std::move(piece));
  }
}

void apply_debug_camera(RecordingSources& sources) {
  const char* value = std::getenv("KR_DEBUG_CAMERA");
  if (!value) return;
  const fs::path file(value);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return;
  sources.camera_files = {file};
  sources.camera_pieces = {MediaPiece{.file = file}};
  sources.camera_offset_ms = 0;
  core::logger("kr_session::source")->info("using {} as the camera channel ({})", file.string(), "KR_DEBUG_CAMERA");
}

// The input recorder's events of every session in one list per kind, times
// moved from the recorder's clock to source time.
struct ShiftedEvents {
  project::SessionInputEvents events;
  std::vector<project::BoundsMove> moves;
};

Result<ShiftedEvents, SessionError> events_in_source_time(const Recorder& input, const RecordingSources& sources,
                                                          const fs::path& folder) {
  ShiftedEvents shifted;
  const std::size_t count = std::min(input.sessions.size(), sources.session_starts_ms.size());
  auto shift_of = [&](std::size_t k) { return sources.session_starts_ms[k] - input.sessions[k].processTimeStartMs; };
  for (std::size_t k = 0; k < count; ++k) {
    KR_TRY_ASSIGN(project::SessionInputEvents events, project::load_input_events(folder, input.sessions[k]));
    const double shift = shift_of(k);
    auto append = [shift](std::vector<project::InputEvent>& to, std::vector<project::InputEvent>& from) {
      for (project::InputEvent& event : from) {
        event.processTimeMs += shift;
        to.push_back(std::move(event));
      }
    };
    append(shifted.events.mouse_moves, events.mouse_moves);
    append(shifted.events.mouse_clicks, events.mouse_clicks);
    append(shifted.events.keystrokes, events.keystrokes);
  }
  // A move belongs to the last session that had started by its time.
  for (project::BoundsMove move : sources.bounds_moves) {
    std::size_t k = 0;
    while (k + 1 < count && input.sessions[k + 1].processTimeStartMs <= move.time_ms) ++k;
    move.time_ms += shift_of(k);
    shifted.moves.push_back(move);
  }
  return shifted;
}

// Fails with a sentence naming the first segment that the fMP4 playlist
// `playlist` lists but the folder lacks: without it the frames of its span
// would silently repeat the last frame before it. Playlists of another form
// are not looked into.
Result<void, SessionError> check_playlist_segments(const fs::path& playlist, std::string_view what) {
  if (playlist.extension() != ".m3u8") return {};
  auto text = core::read_file(playlist);
  if (!text) return {};  // opening the media reports it
  const auto read = media::read_fmp4_playlist(*text, playlist.parent_path());
  if (!read) return {};
  std::error_code error;
  for (const auto& segment : read->segments)
    if (!fs::is_regular_file(segment.file, error))
      return fail(SessionError::message("The " + std::string(what) + " recording is missing its segment \"" +
                                        segment.file.filename().string() + "\", so it cannot be opened."));
  return {};
}

}  // namespace

double session_source_start_ms(const RecordingSources& sources, std::size_t k, double clock_start_ms) {
  const std::vector<double>& starts = sources.session_starts_ms;
  if (starts.empty()) return 0;
  const std::size_t screen = std::min(k, starts.size() - 1);
  double later = 0;
  if (k < sources.session_clock_starts_ms.size()) later = finite_or_zero(clock_start_ms - sources.session_clock_starts_ms[k]);
  return starts[screen] + later;
}

namespace {

// The screen recorder of `package`: the first "display" recorder, else the
// first "window" one, with at least one session.
Result<const Recorder*, SessionError> screen_recorder(const project::PackageFiles& package) {
  if (!package.recording) return fail(SessionError::message("package has no recording/metadata.json"));
  const std::vector<Recorder>& recorders = package.recording->recorders;
  const Recorder* screen = first_recorder_of_type(recorders, "display");
  if (!screen) screen = first_recorder_of_type(recorders, "window");
  if (!screen) return fail(SessionError::message("no display/window recorder in metadata"));
  if (screen->sessions.empty()) return fail(SessionError::message("display recorder has no sessions"));
  return screen;
}

}  // namespace

Result<fs::path, SessionError> display_media_file(const project::PackageFiles& package) {
  KR_TRY_ASSIGN(const Recorder* screen, screen_recorder(package));
  auto file = project::resolve_recorder_output(screen->sessions.front(), project::package_recording_dir(package));
  if (!file) return fail(SessionError::message("display media file missing"));
  return std::move(*file);
}

Result<RecordingSources, SessionError> locate_recording_sources(const project::PackageFiles& package) {
  KR_TRY_ASSIGN(fs::path display_file, display_media_file(package));
  return locate_recording_sources(package, media::probe_media(display_file, media::InputOrigin::Foreign));
}

Result<RecordingSources, SessionError> locate_recording_sources(const project::PackageFiles& package,
                                                                Result<media::MediaInfo, media::MediaError> probed) {
  KR_TRY_ASSIGN(const Recorder* screen, screen_recorder(package));
  KR_TRY_ASSIGN(fs::path display, display_media_file(package));
  const fs::path folder = project::package_recording_dir(package);
  const std::vector<Recorder>& recorders = package.recording->recorders;

  RecordingSources sources;
  sources.display_session = screen->sessions.front();
  const std::optional<fs::path> display_file = display;
  sources.display_file = std::move(display);

  KR_TRY_ASSIGN(media::MediaInfo probe, std::move(probed));
  const media::StreamInfo* video = nullptr;
  for (const media::StreamInfo& stream : probe.streams) {
    if (stream.codec_type == "video") {
      video = &stream;
      break;
    }
  }
  if (!video) return fail(SessionError::message("display media has no video stream"));

  sources.session_starts_ms = session_starts(*screen);
  for (const RecorderSession& session : screen->sessions)
    sources.session_clock_starts_ms.push_back(session.processTimeStartMs);
  for (std::size_t k = 0; k < screen->sessions.size(); ++k) {
    auto file = k == 0 ? display_file : project::resolve_recorder_output(screen->sessions[k], folder);
    if (file) sources.display_pieces.push_back({.file = std::move(*file), .start_ms = sources.session_starts_ms[k]});
  }

  for (const MediaPiece& piece : sources.display_pieces) KR_TRY(check_playlist_segments(piece.file, "screen"));

  const Recorder* camera = camera_recorder_of_type(recorders, "webcam", folder);
  if (!camera) camera = camera_recorder_of_type(recorders, "camera", folder);
  if (camera) add_camera(sources, *screen, *camera, folder);
  apply_debug_camera(sources);
  for (const MediaPiece& piece : sources.camera_pieces) KR_TRY(check_playlist_segments(piece.file, "camera"));

  sources.video_width = video->width.value_or(0);
  sources.video_height = video->height.value_or(0);
  sources.fps = media::parse_frame_rate(*video).value_or(60.0);
  if (screen->sessions.size() == 1) {
    sources.duration_ms = media::media_duration_ms(probe).value_or(sources.display_session.durationMs);
  } else {
    sources.duration_ms = 0;
    for (const RecorderSession& session : screen->sessions)
      if (std::isfinite(session.durationMs) && session.durationMs > 0) sources.duration_ms += session.durationMs;
  }

  const std::optional<project::Rect> crop = project::recording_crop_rect(*screen);
  if (sources.display_session.bounds && has_usable_sides(*sources.display_session.bounds)) {
    sources.capture_rect = *sources.display_session.bounds;
  } else if (crop && has_usable_sides(*crop)) {
    sources.capture_rect = *crop;
  } else {
    sources.capture_rect = {0, 0, double(sources.video_width ? sources.video_width : 1),
                            double(sources.video_height ? sources.video_height : 1)};
  }
  sources.display_start_ms = sources.display_session.processTimeStartMs;
  sources.bounds_moves = project::recording_bounds_moves(*screen);
  sources.parts = project::recording_parts(*screen);
  sources.microphone_files = files_of_type(recorders, "microphone", folder);
  sources.system_audio_files = files_of_type(recorders, "systemAudio", folder);
  sources.microphone_pieces = audio_pieces_of_type(recorders, "microphone", folder, sources);
  sources.system_audio_pieces = audio_pieces_of_type(recorders, "systemAudio", folder, sources);
  sources.display_pieces.front().probe = std::move(probe);
  return sources;
}

Result<engine::InputTimeline, SessionError> load_session_input_timeline(const RecordingSources& sources,
                                                                        const project::PackageFiles& package) {
  if (!package.recording) return fail(SessionError::message("no recording"));
  const Recorder* input = first_recorder_of_type(package.recording->recorders, "input");
  if (!input) return fail(SessionError::message("no input recorder"));
  if (input->sessions.empty()) return fail(SessionError::message("input recorder has no sessions"));
  const fs::path folder = project::package_recording_dir(package);
  const double shake = package.project.config.cursor.removeShakeTreshold;

  if (input->sessions.size() == 1 || sources.session_starts_ms.size() <= 1) {
    KR_TRY_ASSIGN(project::SessionInputEvents events, project::load_input_events(folder, input->sessions.front()));
    return engine::build_input_timeline(events.mouse_moves, events.mouse_clicks, events.keystrokes,
                                        sources.capture_rect, sources.bounds_moves,
                                        input->sessions.front().processTimeStartMs, shake);
  }
  KR_TRY_ASSIGN(ShiftedEvents shifted, events_in_source_time(*input, sources, folder));
  return engine::build_input_timeline(shifted.events.mouse_moves, shifted.events.mouse_clicks,
                                      shifted.events.keystrokes, sources.capture_rect, shifted.moves, 0.0, shake);
}

}  // namespace kr::session

#include "session/edit_session.hpp"

#include <cmath>
#include <memory>
#include <system_error>
#include <tuple>
#include <utility>

#include "core/files.hpp"
#include "session/background_decoder.hpp"
#include "session/frame_background.hpp"

namespace kr::session {
namespace {

namespace fs = std::filesystem;

SessionError no_scenes() { return SessionError::message("project has no scenes"); }

// Refuses a project with more cuts in a scene than the editor can show.
Result<void, SessionError> check_project_size(const project::PackageFiles& package) {
  for (const project::Scene& scene : package.project.scenes) {
    if (scene.slices.size() > kMostSlicesInAScene)
      return fail(SessionError::message("the project has " + std::to_string(scene.slices.size()) +
                                        " cuts in one scene, more than the " + std::to_string(kMostSlicesInAScene) +
                                        " Kestrova opens"));
  }
  return {};
}

// The screen channel, and the camera channel when the recording has a camera.
// The frames a standby decoder started at opening is likely to decode: a
// full-HD frame (a hint for its output pipe).
constexpr std::size_t kFirstFrameBytes = std::size_t{1920} * 1080 * 4;

struct Channels {
  MediaSource screen;
  std::optional<MediaSource> camera;
};

Result<Channels, SessionError> new_channels(const render::Gpu& gpu, const RecordingSources& sources) {
  KR_TRY_ASSIGN(MediaSource screen, new_media_source(gpu, sources.display_pieces, "screen"));
  Channels channels{std::move(screen), std::nullopt};
  if (!sources.camera_pieces.empty()) {
    KR_TRY_ASSIGN(MediaSource camera, new_media_source(gpu, sources.camera_pieces, "camera"));
    channels.camera = std::move(camera);
  }
  return channels;
}

// Everything a refresh rebuilds from the project, computed before any of it
// is stored.
struct Derived {
  engine::SegmentList segments;
  OutputLayout output_layout;
  MotionState motion;
  SessionShortcuts shortcut_labels;
};

Derived derive(const project::PackageFiles& package, const RecordingSources& sources,
               const engine::InputTimeline& input_timeline, const std::vector<RecordedArea>& areas,
               FollowPathCache& follow_paths) {
  Derived derived;
  derived.segments = engine::timeline_segments(package.project.scenes.front().slices);
  derived.output_layout = session_output_size(package.project.config, sources.video_width, sources.video_height, areas);
  derived.motion = build_motion_state(package, sources.capture_rect.width, sources.capture_rect.height,
                                      input_timeline, derived.output_layout, &follow_paths);
  derived.shortcut_labels = build_shortcuts(input_timeline, package.project.config.captions);
  return derived;
}

void store(EditSession& session, Derived derived) {
  session.segments = std::move(derived.segments);
  session.output_layout = std::move(derived.output_layout);
  session.zoom_motion = std::move(derived.motion.zoom_motion);
  session.cursor_motion = std::move(derived.motion.cursor_motion);
  // The captions come last: they follow the new segments.
  refresh_captions(session.captions, session.package, session.sources, session.segments, session.transcripts);
  session.shortcut_labels = std::move(derived.shortcut_labels);
}

// Reads the input timeline on the "input-events" thread, from what that
// reading looks at: the recording's folder and metadata and the cursor's
// shake threshold.
core::ReplyReceiver<engine::InputTimeline> start_input_events_job(const RecordingSources& sources,
                                                                  const project::PackageFiles& package) {
  auto [reply, receiver] = core::make_reply<engine::InputTimeline>();
  project::PackageFiles looked_at;
  looked_at.path = package.path;
  looked_at.recording = package.recording;
  looked_at.project.config.cursor.removeShakeTreshold = package.project.config.cursor.removeShakeTreshold;
  auto job = std::make_shared<std::tuple<core::ReplySender<engine::InputTimeline>, RecordingSources,
                                         project::PackageFiles>>(std::move(reply), sources, std::move(looked_at));
  core::spawn_named("input-events", [job] {
    auto& [sender, sources, package] = *job;
    (void)std::move(sender).send(load_session_input_timeline(sources, package).value_or(engine::InputTimeline{}));
  }).detach();
  return std::move(receiver);
}

using ProbeOutcome = Result<media::MediaInfo, media::MediaError>;

// The probe of the package's display media file, run on the "probe" thread;
// none when the package names no such file (locating says why).
std::optional<core::ReplyReceiver<ProbeOutcome>> start_display_probe(const project::PackageFiles& package) {
  auto file = display_media_file(package);
  if (!file) return std::nullopt;
  auto [reply, receiver] = core::make_reply<ProbeOutcome>();
  core::spawn_named("probe", [reply = std::move(reply), file = std::move(*file)]() mutable {
    (void)std::move(reply).send(media::probe_media(file, media::InputOrigin::Foreign));
  }).detach();
  return std::move(receiver);
}

}  // namespace

Result<EditSession, SessionError> open_package(const fs::path& path, const render::Gpu& gpu, InputEventsRead events) {
  KR_TRY_ASSIGN(project::PackageFiles package, project::read_package_files(path));
  KR_TRY(check_project_size(package));
  // ffmpeg loads while the recording is probed, so that the first frame of
  // the screen does not wait for its start too.
  std::optional<media::StandbyDecoder> screen_decoder;
  if (package.recording) screen_decoder = start_standby_decoder(kFirstFrameBytes);
  // The background picture decodes meanwhile too.
  AssetRoots roots = asset_roots();
  std::optional<BackgroundDecodeJob> background =
      start_background_decode(package.project.config.styles.background, package.path, roots, gpu);
  // ffprobe runs on a thread while the parts that do not need its answer
  // load.
  std::optional<core::ReplyReceiver<ProbeOutcome>> probe = start_display_probe(package);
  FaceTracker face_tracker = face_tracker_new();
  RecordedCursors cursors = load_recorded_cursors(gpu, project::package_recording_dir(package));
  std::optional<ProbeOutcome> probed;
  if (probe) probed = probe->wait();
  auto sources = probed ? locate_recording_sources(package, std::move(*probed)) : locate_recording_sources(package);
  if (!sources) return fail(std::move(sources).error().with_context("locating the screen recording"));
  if (package.project.scenes.empty()) return fail(no_scenes());

  // An input timeline that cannot be built (no input recorder, unreadable
  // events) leaves the recording without zooms to follow, cursor and keys.
  engine::InputTimeline input_timeline;
  if (events == InputEventsRead::AtOpening)
    input_timeline = load_session_input_timeline(*sources, package).value_or(engine::InputTimeline{});
  KR_TRY_ASSIGN(Channels channels, new_channels(gpu, *sources));
  channels.screen.open_reader = video_file_readers(std::move(screen_decoder));
  if (channels.camera) channels.camera->open_reader = video_file_readers(start_standby_decoder(kFirstFrameBytes));

  EditSession session{
      .package = std::move(package),
      .sources = std::move(*sources),
      .screen = std::move(channels.screen),
      .camera = std::move(channels.camera),
      .gpu = gpu,
      .input_timeline = std::move(input_timeline),
      .input_events_pending = events == InputEventsRead::Later,
  };
  session.recorded_areas = recorded_areas(session.sources.parts);
  store(session, derive(session.package, session.sources, session.input_timeline, session.recorded_areas,
                        session.follow_paths));
  session.tracks = index_session_tracks(session.package.project, session.segments);
  session.asset_roots = std::move(roots);
  session.background_decode = std::move(background);
  session.face_tracker = std::move(face_tracker);
  session.camera_springs = new_camera_springs(session.package.project.config.animations.screenMovementSpring);
  session.recorded_cursors = std::move(cursors);
  return session;
}

void session_start_input_events(EditSession& session) {
  if (!session.input_events_pending) return;
  session.input_events_pending = false;
  session.input_events_job = start_input_events_job(session.sources, session.package);
}

bool session_apply_input_events(EditSession& session, bool wait) {
  if (wait) session_start_input_events(session);
  if (!session.input_events_job) return false;
  engine::InputTimeline timeline;
  if (wait) {
    timeline = session.input_events_job->wait().value_or(engine::InputTimeline{});
  } else {
    core::Received<engine::InputTimeline> received = session.input_events_job->try_take();
    if (received.status == core::RecvStatus::Empty) return false;
    if (received.value) timeline = std::move(*received.value);
  }
  session.input_events_job.reset();
  session.input_timeline = std::move(timeline);
  // The zooms' follow paths made at opening followed no pointer: none is
  // kept, every zoom follows the events now read.
  session.follow_paths.paths.clear();
  MotionState motion = build_motion_state(session.package, session.sources.capture_rect.width,
                                          session.sources.capture_rect.height, session.input_timeline,
                                          session.output_layout, &session.follow_paths);
  session.zoom_motion = std::move(motion.zoom_motion);
  session.cursor_motion = std::move(motion.cursor_motion);
  session.shortcut_labels = build_shortcuts(session.input_timeline, session.package.project.config.captions);
  session.camera_springs_primed = false;
  session.frame_state.previous_time_ms.reset();
  ++session.revision;
  return true;
}

Result<void, SessionError> session_refresh(EditSession& session) {
  if (session.package.project.scenes.empty()) return fail(no_scenes());
  store(session, derive(session.package, session.sources, session.input_timeline, session.recorded_areas,
                        session.follow_paths));
  set_camera_spring_parameters(session.camera_springs,
                               session.package.project.config.animations.screenMovementSpring);
  session.camera_springs_primed = false;
  session.frame_state.previous_time_ms.reset();
  load_session_tracks(session.tracks, session.package.project, session.segments);
  ++session.revision;
  return {};
}

Result<void, SessionError> session_relocate(EditSession& session, const fs::path& path) {
  session.package.path = path;
  KR_TRY_ASSIGN(RecordingSources sources, locate_recording_sources(session.package));
  KR_TRY_ASSIGN(Channels channels, new_channels(session.gpu, sources));
  std::optional<core::RepaintRequest> background;
  if (session.screen.background) background = session.screen.background->repaint();
  session.sources = std::move(sources);
  session.screen = std::move(channels.screen);
  session.screen.width_limit = session.preview_width;
  session.camera = std::move(channels.camera);
  session.frame_state.previous_time_ms.reset();
  if (background) session_decode_in_background(session, std::move(*background));
  return {};
}

void session_decode_in_background(EditSession& session, core::RepaintRequest repaint) {
  decode_in_background(session.screen, repaint,
                       std::pair{session.sources.video_width, session.sources.video_height});
  if (session.camera) decode_in_background(*session.camera, std::move(repaint));
}

bool session_has_decoded_news(const EditSession& session) {
  return background_has_news(session.screen) || (session.camera && background_has_news(*session.camera));
}

std::optional<fs::path> package_assets_file(const fs::path& package_folder, std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto path = core::join_confined(package_folder / "assets", file);
  if (!path) return std::nullopt;
  std::error_code error;
  if (!fs::is_regular_file(fs::status(*path, error))) return std::nullopt;
  return std::move(*path);
}

std::optional<fs::path> package_asset_path(const EditSession& session, std::string_view name) {
  if (auto path = package_assets_file(session.package.path, name)) return path;
  return background_audio_path(session.asset_roots, name);
}

project::Rect export_screen_rect(const EditSession& session, const project::Rect& rect, std::uint32_t texture_width,
                                 std::uint32_t texture_height) {
  if (!session.screen_decode_width || session.preview_width || session.scrubbing) return rect;
  const double w = texture_width, h = texture_height;
  if (!(std::abs(w - rect.width) <= kScreenDecodeSlack) || !(std::abs(h - rect.height) <= kScreenDecodeSlack))
    return rect;
  return {std::round(rect.x), std::round(rect.y), w, h};
}

}  // namespace kr::session

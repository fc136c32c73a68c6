#include "session/package_create.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/id.hpp"
#include "core/instant.hpp"
#include "core/log.hpp"
#include "core/private_files.hpp"
#include "core/utf8.hpp"
#include "engine/auto_zooms.hpp"
#include "engine/device_mockup.hpp"
#include "engine/input_timeline.hpp"
#include "platform/paths.hpp"
#include "project/document/package_meta.hpp"
#include "project/document/scene.hpp"
#include "project/merge/recording_markers.hpp"
#include "project/package/import.hpp"
#include "project/package/save_package.hpp"
#include "project/package/tree_copy.hpp"
#include "project/recording/input_events.hpp"
#include "project/recording/recorder_keys.hpp"
#include "project/recording/recording_metadata.hpp"
#include "project/timeline/scene_lists.hpp"
#include "session/system_wallpapers.hpp"

namespace kr::session {

namespace fs = std::filesystem;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_session::package");
  return logger;
}

constexpr std::size_t kMaxNameCharacters = 100;
constexpr double kChapterMarginMs = 1000;
constexpr double kChapterGapMs = 1000;
constexpr double kAutoZoomLevel = 2.0;
// A display whose long side is at least this many times its short side is a
// phone; anything squarer is a tablet.
constexpr double kPhoneAspect = 1.6;
constexpr double kDeviceFramePadding = 0.08;
constexpr double kAreaCornerRadius = 16;

bool is_removed_name_character(char32_t c) {
  switch (c) {
    case U'?': case U'/': case U'\\': case U'*': case U'"': case U'\'':
    case U'`': case U'.': case U'<': case U'>': case U'|':
      return true;
    default:
      // Control characters: a NUL would cut the path the system sees.
      return c < 0x20 || c == 0x7f;
  }
}

const project::Recorder* first_of_type(const std::vector<project::Recorder>& recorders, std::string_view type) {
  for (const project::Recorder& recorder : recorders)
    if (recorder.type == type) return &recorder;
  return nullptr;
}

// The display recorder's rectangle: its first session's bounds, else its
// crop rectangle.
std::optional<project::Rect> display_rect(const project::Recorder& display) {
  if (!display.sessions.empty() && display.sessions.front().bounds) return display.sessions.front().bounds;
  return project::recording_crop_rect(display);
}

bool is_replaced_wallpaper(const std::optional<std::string>& name) {
  return !name || *name == "Neon/dracula.jpg" || *name == "macOS/san-francisco-dark.jpg";
}

void adjust_config(project::Config& config, bool is_default, const project::Recorder* display,
                   const NewPackageOptions& options) {
  // Corners and margin: an area recording gets round corners and keeps its
  // margin; a whole display fills the frame.
  if (display && project::recording_crop_rect(*display)) {
    config.styles.screenBorderRadius = kAreaCornerRadius;
  } else {
    config.styles.screenBorderRadius = 0;
    if (is_default) config.output.paddingRatio01 = 0;
  }

  std::optional<std::string>& wallpaper = config.styles.background.systemName;
  if (is_replaced_wallpaper(wallpaper)) wallpaper = default_system_wallpaper().value_or(fallback_wallpaper());

  if (options.device_frame) {
    if (display) {
      if (const std::optional<project::Rect> rect = display_rect(*display)) {
        const double long_side = std::max(rect->width, rect->height);
        const double short_side = std::max(std::min(rect->width, rect->height), 1.0);
        const engine::DeviceKind kind =
            long_side / short_side >= kPhoneAspect ? engine::DeviceKind::Phone : engine::DeviceKind::Tablet;
        config.device.enableMockup = true;
        config.device.frameKey = engine::device_frame_key(kind, engine::DeviceColor::Black);
      }
    }
    config.output.paddingRatio01 = kDeviceFramePadding;
    config.styles.screenBorderRadius = 0;
  }
}

// The automatic zooms of the recording now in `recording_dir`, or nothing
// when it has no display and input recorder with sessions, or the events do
// not read.
std::optional<std::vector<project::Zoom>> recording_auto_zooms(const project::RecordingMetadata& metadata,
                                                               const project::Recorder* display,
                                                               const fs::path& recording_dir,
                                                               const project::Config& config, double duration_ms) {
  const project::Recorder* input = first_of_type(metadata.recorders, "input");
  if (!input || !display || input->sessions.empty() || display->sessions.empty()) return std::nullopt;
  auto events = project::load_input_events(recording_dir, input->sessions.front());
  if (!events) {
    log()->warn("The input events of the recording in {} do not read, so it gets no automatic zooms: {}",
                core::path_display(recording_dir), events.error().display());
    return std::nullopt;
  }
  const project::Rect capture = display->sessions.front().bounds.value_or(
      project::recording_crop_rect(*display).value_or(project::Rect{0, 0, 0, 0}));
  const std::vector<project::BoundsMove> moves = project::recording_bounds_moves(*display);
  const engine::InputTimeline timeline = engine::build_input_timeline(
      events->mouse_moves, events->mouse_clicks, events->keystrokes, capture, moves,
      input->sessions.front().processTimeStartMs, config.cursor.removeShakeTreshold);
  return engine::auto_zooms(timeline, duration_ms, kAutoZoomLevel, config.zooms.krZoomOnTyping.value_or(true));
}

project::Slice recording_slice(double duration_ms) {
  project::Slice slice;
  slice.id = core::new_id();
  slice.sourceStartMs = 0;
  slice.sourceEndMs = duration_ms;
  slice.timeScale = 1;
  return slice;
}

}  // namespace

std::error_code remove_folder_tree(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  return error;
}

fs::path projects_dir() {
  const platform::UserFolders folders = platform::user_folders();
  if (folders.projects) return *folders.projects;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / "Kestrova Projects";
}

std::string sanitize_project_name(std::string_view title) {
  std::string kept;
  kept.reserve(title.size());
  for (std::size_t i = 0; i < title.size();) {
    const char32_t c = core::next_code_point(title, i);
    if (!is_removed_name_character(c)) core::append_utf8(kept, c);
  }
  const std::string_view trimmed = core::trim_unicode_white_space(kept);
  if (trimmed.empty()) return "Recording";
  std::size_t end = 0;
  for (std::size_t count = 0; end < trimmed.size() && count < kMaxNameCharacters; ++count)
    core::next_code_point(trimmed, end);
  return std::string(trimmed.substr(0, end));
}

Result<FolderMove, core::ProjectError> move_folder(const fs::path& source, const fs::path& destination,
                                                  const FolderRemover& remover) {
  std::error_code error;
  fs::rename(source, destination, error);
  if (!error) return FolderMove{};

  // Another file system (or a rename refused for another reason): copy the
  // tree, then remove the original.
  FolderMove move{.copied = true};
  const project::ImportProgress progress;
  KR_TRY(project::copy_dir_recursive(source, destination, progress));
  if (const std::error_code removed = remover(source))
    move.source_left = core::ProjectError::io(source, removed);
  return move;
}

void push_numbered_chapter(std::vector<project::Chapter>& chapters, double time_ms) {
  project::Chapter chapter;
  chapter.id = core::new_id();
  chapter.title = "Chapter " + std::to_string(chapters.size() + 1);
  chapter.sourceMs = time_ms;
  chapters.push_back(std::move(chapter));
}

std::vector<project::Chapter> chapters_from_markers(const std::vector<double>& markers, double duration_ms) {
  std::vector<double> kept;
  for (double marker : markers)
    if (std::isfinite(marker) && marker >= kChapterMarginMs && marker <= duration_ms - kChapterMarginMs)
      kept.push_back(marker);
  std::vector<project::Chapter> chapters;
  if (kept.empty()) return chapters;
  std::sort(kept.begin(), kept.end());
  push_numbered_chapter(chapters, 0);
  std::optional<double> last;
  for (double marker : kept) {
    if (last && marker - *last < kChapterGapMs) continue;
    push_numbered_chapter(chapters, marker);
    last = marker;
  }
  return chapters;
}

std::string fallback_wallpaper() { return "Neon/dracula.jpg"; }

core::Json new_marker_record(double start_unix_ms, double offset_ms) {
  // Dates of the four-digit years: 0000-01-01 to 9999-12-31, in ms.
  constexpr double kFirstMs = -62167219200000.0;
  constexpr double kEndMs = 253402300800000.0;
  const double moment = start_unix_ms + offset_ms;
  std::string date;
  if (std::isfinite(moment) && moment >= kFirstMs && moment < kEndMs) {
    const double seconds = std::floor(moment / 1000.0);
    const auto millis = static_cast<std::uint32_t>(std::clamp(std::floor(moment - seconds * 1000.0), 0.0, 999.0));
    date = project::marker_date_text({static_cast<std::int64_t>(seconds), millis * 1'000'000u});
  }
  core::Json record = core::Json::object();
  record["id"] = core::new_id();
  record["date"] = std::move(date);
  return record;
}

Result<project::PackageFiles, SessionError> create_package(const fs::path& recording_folder,
                                                          const NewPackageOptions& options,
                                                          const FolderRemover& remover) {
  auto metadata = project::load_recording_metadata(recording_folder);
  if (!metadata) return fail(SessionError(std::move(metadata.error())).with_context("reading recording metadata"));

  std::error_code error;
  fs::create_directories(options.projects_dir, error);
  if (error)
    return fail(SessionError(core::ProjectError::io(options.projects_dir, error))
                    .with_context("creating " + core::path_display(options.projects_dir)));

  const std::string name = sanitize_project_name(options.title);
  const fs::path package = project::unique_package_path(options.projects_dir, name);
  // The package holds pictures and words of the recorded screen: it is
  // private like the recording, and every file written into it later is too
  // (project::package_file_mode).
  for (const char* folder : {"data", "QuickLook", "assets"}) {
    if (auto made = core::create_private_folders(package / folder); !made)
      return fail(SessionError(core::ProjectError::io(package / folder, made.error())));
  }

  const fs::path recording_dir = package / "recording";
  auto moved = move_folder(recording_folder, recording_dir, remover);
  if (!moved) return fail(SessionError(std::move(moved.error())).with_context("moving the recording into the package"));
  // The recording holds what was typed while it ran; a copy, or a recording
  // of an earlier version, becomes private to the user as well.
  if (auto made = core::make_tree_private(recording_dir); !made)
    log()->warn("Not every file of {} could be made private to you: {}", core::path_display(recording_dir),
                made.error().message());
  if (moved->source_left)
    log()->warn("The recording was copied into {}, but its old folder could not be removed: {}",
                core::path_display(package), moved->source_left->display());

  project::Project project;
  const core::Instant now = core::Instant::now();
  project.id = core::new_id();
  project.name = name;
  project.version = "4.0.0";
  project.createdAt = now;
  project.updatedAt = now;
  project.data["recordingFlags"] = core::Json::array();

  const bool is_default = !options.start_config;
  if (options.start_config) {
    project.config = project::clone_config(*options.start_config);
    project.config.crop = project::default_config().crop;
  } else {
    project.config = project::default_config();
  }
  const project::Recorder* display = first_of_type(metadata->recorders, "display");
  if (!display) display = first_of_type(metadata->recorders, "window");
  adjust_config(project.config, is_default, display, options);

  project::Scene scene = project::new_recording_scene("Default", 0);
  double duration_ms = 0;
  for (const project::Session& session : metadata->sessions) duration_ms += session.durationMs;
  scene.slices = {recording_slice(duration_ms)};
  if (options.auto_zoom && !metadata->recorders.empty()) {
    if (auto zooms = recording_auto_zooms(*metadata, display, recording_dir, project.config, duration_ms))
      scene.zooms = std::move(*zooms);
  }
  std::vector<project::Chapter> chapters = chapters_from_markers(options.markers, duration_ms);
  if (!chapters.empty()) project::write_scene_chapters(scene, std::move(chapters));
  project.scenes.push_back(std::move(scene));

  project::PackageFiles files;
  const double start_unix_ms = metadata->sessions.empty() ? 0 : metadata->sessions.front().unixStartMs;
  for (double marker : options.markers) files.markers.push_back(new_marker_record(start_unix_ms, marker));
  files.project = std::move(project);
  files.path = package;
  files.meta = project::new_package_meta();
  files.recording = std::move(*metadata);
  files.legacy = false;

  if (auto saved = project::save_package(files); !saved)
    return fail(SessionError(std::move(saved.error()))
                    .with_context("saving the package; the recording is now in " + core::path_display(recording_dir)));
  return files;
}

}  // namespace kr::session

#pragma once
// The edit session: an open project package in memory. The editor, the
// export and share jobs and the package preview each open their own and
// render every frame from it.
//
// `open_package` reads the package, locates and probes the recording (its
// media decode on first use), derives the timeline data from the project and
// starts the state the frame scene carries from frame to frame. After every
// edit of `package.project` its holder calls `session_refresh`; after moving
// the package folder, `session_relocate`.
//
// A session is used by one thread at a time (it may move between threads).
// Sessions share nothing but the GPU and reference-counted read-only data
// (textures, recorded cursors, the asset roots' archive).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobs.hpp"
#include "core/repaint.hpp"
#include "core/result.hpp"
#include "engine/input_timeline.hpp"
#include "engine/timeline.hpp"
#include "engine/zoom_viewport.hpp"
#include "engine/cursor_motion.hpp"
#include "project/config/values.hpp"
#include "project/package/package_files.hpp"
#include "render/gpu.hpp"
#include "render/image.hpp"
#include "render/lut.hpp"
#include "render/texture.hpp"
#include "session/assets.hpp"
#include "session/caption_layers.hpp"
#include "session/face_tracker.hpp"
#include "session/frame_motion.hpp"
#include "session/media_source.hpp"
#include "session/motion_state.hpp"
#include "session/output_layout.hpp"
#include "session/recorded_cursors.hpp"
#include "session/session_error.hpp"
#include "session/shortcut_overlay.hpp"
#include "session/sources.hpp"
#include "session/track_store.hpp"

namespace kr::session {

// What the frame scene keeps from one frame to the next to tell a
// continuation from a jump (for the camera's face tracking, which follows the
// pictures it was shown). Empty when a package opens.
struct FrameState {
  // The screen part the previous frame showed.
  std::optional<std::size_t> previous_screen_part;
  // The output time of the previous frame built from the screen. Cleared by
  // every refresh, relocation and raw frame lookup, so that the next frame
  // counts as a jump.
  std::optional<double> previous_time_ms;
  // Where the last frame drew the screen (output pixels); the editor's
  // canvas hit-tests against it.
  bool screen_shown = false;
  project::Rect screen_rect;
  // The zoomed view of the last frame built from the screen (output
  // pixels): the screen content's rectangle at its smoothed zoom, the
  // frame area the screen is shown in, and the content's unzoomed width.
  // The canvas's zoom indicator reads them; a card frame leaves them zero.
  project::Rect zoom_content;
  project::Rect zoom_frame;
  double unzoomed_width = 0;
};

// What a background file was when it failed to load: where it was found
// (none when it was not), its type, size and modification time. A later
// frame tries the file again only when one of these differs.
struct BackgroundFileStamp {
  std::optional<std::filesystem::path> path;
  std::filesystem::file_type type = std::filesystem::file_type::none;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  friend bool operator==(const BackgroundFileStamp&, const BackgroundFileStamp&) = default;
};

// The last background picture the frame scene loaded, by its key; or, with
// `failed` set and no image, the last one that failed to load.
struct BackgroundCacheEntry {
  std::string key;
  render::GpuImage image;
  std::optional<BackgroundFileStamp> failed;
};

// A background picture read, decoded and premultiplied on a thread of its
// own from the opening on, so that the first frame only uploads it; taken by
// the frame scene when it asks for the picture of that key and file stamp.
struct BackgroundDecodeJob {
  std::string key;
  BackgroundFileStamp stamp;
  core::ReplyReceiver<Result<render::RgbaImage, render::ImageError>> pixels;
};

// The last camera look-up table the frame scene looked for, by name.
struct LutCacheEntry {
  std::string name;
  render::LutTextureRef texture;  // null when it was not found
};

struct EditSession {
  // The package and its media.

  // The package files as read; the editor edits `package.project` in place
  // and saves it with `save_package`.
  project::PackageFiles package;
  // The recording's files and facts: the display's frame rate (`fps`), its
  // size in pixels (`video_width`, `video_height`), the capture rectangle
  // (its size is the input events' units), `display_start_ms` (the
  // recorder-clock time of source time 0), `camera_offset_ms`, and the
  // microphone and system-sound files.
  RecordingSources sources;
  // The decoding channels, labelled "screen" and "camera"; no camera when
  // the recording has no camera file.
  MediaSource screen;
  std::optional<MediaSource> camera;
  // The width limit for decoding, set by the editor; absent at opening.
  // Callers copy it into a channel's `width_limit` before it decodes.
  std::optional<std::uint32_t> preview_width;
  // Without `preview_width`: the width the screen is decoded at, set by the
  // export where the screen is drawn smaller than recorded and at one size
  // throughout (`export_screen_width`); absent at opening. The screen is
  // then drawn at its decoded size (`export_screen_rect`).
  std::optional<std::uint32_t> screen_decode_width;
  // What the user should read once the project shows, set by the job that
  // opened it (an imported video that held less than it claimed); the
  // editor's opening takes it.
  std::optional<std::string> open_notice;
  // The playback speed: channels decode at 60 / max(`decode_divisor`, 1)
  // frames per second. 1 at opening.
  double decode_divisor = 1.0;
  // Set by the editor while the playhead is dragged: the screen then
  // decodes at most `kScrubWidth` wide, so that a new time decodes sooner.
  bool scrubbing = false;
  // The GPU every texture of the session lives on.
  render::Gpu gpu;
  AssetRoots asset_roots;

  // Derived from the project; rebuilt by `session_refresh`.

  engine::SegmentList segments;  // of the first scene's slices
  // From the recording's input events; all lists empty when it has none
  // (and while they are still being read). Not rebuilt by a refresh.
  engine::InputTimeline input_timeline;
  // The input events being read on a job of their own, for a session
  // opened with `InputEventsRead::Later`; taken by
  // `session_apply_input_events`.
  std::optional<core::ReplyReceiver<engine::InputTimeline>> input_events_job;
  // True while that job waits to be started (`session_start_input_events`):
  // its threads would slow the decoding of the first frame's screen picture.
  bool input_events_pending = false;
  // The recording's recorded areas (from the sources' parts), ascending.
  std::vector<RecordedArea> recorded_areas;
  // The output's shape and its screen parts (`output_layout.parts`, at
  // least one).
  OutputLayout output_layout;
  SessionCaptions captions;
  SessionShortcuts shortcut_labels;
  TrackStore tracks;
  // 0 at opening, one more after every refresh; the frame scene folds it
  // into the keys of the frames it holds, so an edit invalidates them.
  std::uint64_t revision = 0;

  // Motion and per-frame state of the frame scene.

  // `MotionState`'s two halves, replaced whole by every refresh. After a
  // frame their springs stand where that frame had them.
  engine::ZoomPlan zoom_motion;
  engine::CursorMotion cursor_motion;
  // The camera rectangle's springs with `screenMovementSpring`'s parameters.
  CameraSprings camera_springs;
  // False at opening and after every refresh; set while the camera's box is
  // shown.
  bool camera_springs_primed = false;
  // The motion kept at points of output time (`frame_motion_at`); stale once
  // `revision` changes.
  MotionCache motion_cache;
  FaceTracker face_tracker;
  FrameState frame_state;

  // Caches.

  RecordedCursors recorded_cursors;  // loaded at opening
  CursorSprites cursor_textures;     // filled by the frame scene
  std::optional<BackgroundCacheEntry> background_cache;
  std::optional<BackgroundDecodeJob> background_decode;  // started at opening
  std::optional<LutCacheEntry> camera_lut_cache;
  // The zooms' follow paths, so that a refresh only makes those of zooms
  // that changed.
  FollowPathCache follow_paths;
  // The transcripts the captions were gathered from, by file, so that a
  // refresh reads only those that changed on disk.
  TranscriptCache transcripts;
};

// When `open_package` reads the recording's input events (a one-hour
// recording has tens of megabytes of them).
enum class InputEventsRead {
  AtOpening,  // before it returns: every frame has them (the export's)
  // On a job of their own, started by the first frame once it has the
  // screen's picture, while the first frames are shown without them (no
  // cursor, clicks, keys or followed zooms yet); the frame scene applies
  // them as soon as they are read (`session_apply_input_events`).
  Later,
};

// The most cuts (slices) one scene of a project that opens may hold. An hour
// cut every second holds 3,600; a project of 200,000 took half a minute and
// gigabytes to show, every frame drawing each cut.
inline constexpr std::size_t kMostSlicesInAScene = 10'000;

// Opens the package folder `path` with textures on `gpu`.
//
// Fails, in this order, with: the package error of `read_package_files` (no
// package; project.json unreadable, no envelope or no readable document;
// recording/metadata.json there but not loading); "the project has <n> cuts
// in one scene, more than the 10000 Kestrova opens" for a scene past
// kMostSlicesInAScene, before anything else is loaded; "locating the screen
// recording" above the error of `locate_recording_sources`; "project has no
// scenes"; a GPU error of the placeholder textures. Tolerated in silence: a
// missing or bad meta file or markers file, unreadable data files, no input
// events, no camera, cursor images that do not load.
//
// Media are probed but not decoded. Every opening builds an independent
// session.
Result<EditSession, SessionError> open_package(const std::filesystem::path& path, const render::Gpu& gpu,
                                               InputEventsRead events = InputEventsRead::AtOpening);

// For a session opened with `InputEventsRead::Later`: once its input events
// are read (at once with `wait`), stores their timeline and rebuilds what
// depends on it (the motion state with every zoom's follow path made anew,
// none taken from the paths cached without events, and the shortcut
// labels), then clears the previous frame time and raises `revision` as a
// refresh does, so that no frame or motion held from before is taken for
// one after; events that
// did not read leave the timeline empty, as at opening. True when it
// applied them; false while they are still being read (never with `wait`)
// or when nothing waits to be applied. Cheap when there is nothing to do.
bool session_apply_input_events(EditSession& session, bool wait = false);

// Starts the job reading the input events of a session opened with
// `InputEventsRead::Later` unless it has started (with `wait`,
// `session_apply_input_events` starts it too). Cheap when there is nothing
// to do.
void session_start_input_events(EditSession& session);

// Rebuilds what the session derives from `session.package.project` after an
// edit: the segments, the output layout, the motion state (its springs start
// again, unprimed), the camera springs' parameters (their positions stay;
// unprimed), the captions, the shortcut labels and the track store (in
// place, keeping its caches); clears the previous frame time and raises
// `revision` by one. The sources, channels, input timeline, face tracker and
// caches stay. Fails with "project has no scenes", leaving the session as it
// was, when an edit removed every scene.
Result<void, SessionError> session_refresh(EditSession& session);

// Points the session at its package folder's new place `path` after the
// folder was moved: the recording is located there again and new screen and
// camera channels are made on it (the screen keeps `preview_width` as its
// width limit); the previous frame time is cleared. Nothing derived from the
// project is rebuilt. Fails with the error of `locate_recording_sources`; the
// session then holds the new path with its old sources and channels.
Result<void, SessionError> session_relocate(EditSession& session, const std::filesystem::path& path);

// Moves the decoding of the screen and camera channels onto background
// decoders (`decode_in_background`), also of the channels a later
// relocation makes: their frames are then never waited for, and a frame
// holds the nearest picture at hand until the exact one is decoded.
// `repaint` asks the GUI for a frame.
void session_decode_in_background(EditSession& session, core::RepaintRequest repaint);

// True when a channel decoding in the background has something newer for
// the frame drawn last, which showed a picture other than the exact one.
bool session_has_decoded_news(const EditSession& session);

// The width limit of the screen's decoding while scrubbing.
inline constexpr std::uint32_t kScrubWidth = 640;

// How far, in pixels, the screen decoded for the export
// (`EditSession::screen_decode_width`) may be from the size the layout draws
// it at in either direction: it is drawn at its own size instead, which
// looks the same and costs a software GPU far less than bringing the
// recording's whole frame down to that size.
inline constexpr double kScreenDecodeSlack = 1.5;

// Where a frame draws the screen that the layout puts at `rect` (output
// pixels) when its picture is `texture_width` × `texture_height`: with the
// screen decoded for the export and a picture within `kScreenDecodeSlack`
// of the rectangle's size, the picture's own size at the rectangle's place
// rounded to whole pixels; else `rect`.
project::Rect export_screen_rect(const EditSession& session, const project::Rect& rect, std::uint32_t texture_width,
                                 std::uint32_t texture_height);

// The file of the package folder `package_folder`'s "assets" folder named by
// the part of `name` after its last "/" (the whole name without one), when
// that is a plain name and a regular file.
std::optional<std::filesystem::path> package_assets_file(const std::filesystem::path& package_folder,
                                                         std::string_view name);

// The package's music or audio file `name`: the file named by the part of
// `name` after its last "/" in the package's "assets" folder when that is a
// regular file, else the asset roots' background music of that name. None
// when neither is found, or the file part is no plain name.
std::optional<std::filesystem::path> package_asset_path(const EditSession& session, std::string_view name);

}  // namespace kr::session

#pragma once
// The states of the screens that the application shell routes between, as
// far as the shell reads and writes them: the start picker's, the recording
// screen's and the editor's. Each screen's own code keeps the rest of its
// fields here too; the shell only touches the members named below, and a
// fresh state (default-constructed) is what the shell makes when it shows the
// screen anew. The editor's state has a header of its own
// (app/editor/editor_state.hpp); here it is only named.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "project/config/values.hpp"
#include "recording/metadata_writer.hpp"
#include "app/app_host.hpp"

namespace kr::app {

// A one-line message with the instant it was set (a notice fades after a
// while, so it carries its age).
struct Notice {
  std::string text;
  std::chrono::steady_clock::time_point at;
};

// A capture target chosen in a capture-target overlay: an area of a display
// (`id` the display number in decimal) or a window (`id` the window id in
// decimal), with its rectangle in desktop points.
struct CaptureTarget {
  enum class Kind : std::uint8_t { Area, Window };
  Kind kind = Kind::Area;
  std::string id;
  project::Rect bounds;
  friend bool operator==(const CaptureTarget&, const CaptureTarget&) = default;
};

// What the start picker hands a recording: the capture target and the
// devices chosen (filled in by the picker's own code).
struct RecordRequest {
  // Set by the capture-target overlays; none when the picker's own choice
  // names the target.
  std::optional<CaptureTarget> target;
  friend bool operator==(const RecordRequest&, const RecordRequest&) = default;
};

// A loaded package preview: the toolkit's texture id and the picture's size
// in pixels.
struct ThumbnailTexture {
  void* texture = nullptr;
  int width = 0;
  int height = 0;
};

// The recent-project thumbnails the start picker keeps (loaded textures,
// previews being rendered). The shell only drops it, after a project left
// the list, so that it is built again. Paths compare component by
// component.
struct ProjectThumbnails {
  std::map<std::filesystem::path, ThumbnailTexture> textures;
  std::vector<std::filesystem::path> refreshing;
};

// The start picker's state.
struct PickerState {
  // The window height in points the picker wants.
  float desired_height = 82;
  // Where the bar and the recent-projects panel were drawn last (empty until
  // drawn).
  std::optional<PointRect> bar_rect;
  std::optional<PointRect> panel_rect;
  // The message shown above the bar ("Import of “x” cancelled").
  std::optional<Notice> notice;
  std::optional<ProjectThumbnails> thumbnails;
  // How often the capture sources were refreshed (listing the displays and
  // starting the device probe).
  int capture_refreshes = 0;
};

// The recording screen's state, made from a `RecordRequest` when a
// recording is prepared; the countdown, the recorder and the controls live
// here.
// The sessions of a recording that the recorder has started, on the
// recorder's process clock (recording/recording_config.hpp): the finished
// ones, oldest first, and when one runs, the instant it began.
struct RecordingSessions {
  std::vector<recording::SessionRecord> finished;
  std::optional<double> running_start_ms;
};

struct RecorderScreen {
  RecordRequest request;
  // Where the recording controls were drawn last.
  std::optional<PointRect> controls_rect;
  // None until the recorder has started the recording (during the
  // countdown); the recording screen keeps it current. The tray's tooltip
  // shows the recorded time from it.
  std::optional<RecordingSessions> sessions;
};

// The editor's state (app/editor/editor_state.hpp). The shell holds it
// through `EditorStatePtr`, so that the screens' states do not bring in the
// edit session, the audio player or the compositor with them.
struct EditorState;
struct EditorStateDelete {
  void operator()(EditorState* editor) const noexcept;
};
using EditorStatePtr = std::unique_ptr<EditorState, EditorStateDelete>;

}  // namespace kr::app

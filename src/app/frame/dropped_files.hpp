#pragma once
// Files dragged onto the main window. While they hover, a prompt says what a
// drop will do; when they are dropped, each is routed by what it is and by
// the screen that shows: a package or a video is opened (a video becomes a
// new project), a video or one of our packages dropped on the editor is
// added to the end of the open project, and an audio file dropped while the
// editor's My-voice form is open becomes one of the user's voice samples.
//
// The frame update runs the steps once per frame, in this order:
// `route_dropped_files`, the prompt (`drop_prompt`, painted by the window
// host), `add_voice_recordings`, `append_or_refuse`.
//
// Everything here runs on the GUI thread. Copying and decoding a voice
// sample are synchronous: a long audio file stalls that frame.

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "app/shell/app.hpp"
#include "app/editor/panel_states.hpp"

namespace kr::app {

// Where the files arrive: on the editor or elsewhere, and whether the
// editor's My-voice form is open.
struct DropPlace {
  bool editor = false;
  bool my_voice_form_open = false;
};

// What a frame's drops fill. `open` and `append` keep only the last file
// routed to them; `voice` keeps every audio file, in drop order.
struct DropSlots {
  std::optional<std::filesystem::path> open;    // the frame's open request
  std::optional<std::filesystem::path> append;  // to add to the open project
  std::vector<std::filesystem::path> voice;     // for the My-voice form
  // Files of no kind the program opens, in drop order.
  std::vector<std::filesystem::path> refused;
};

// True when the last path component's extension is exactly "kestrova"
// (letter case must match; a name that only starts with the dot has none).
bool has_own_package_name(const std::filesystem::path& path);

// True for a folder, not a link, named like one of our packages and holding
// a project document: what the editor appends instead of opening.
bool is_appendable_package(const std::filesystem::path& path);

// Routes `dropped` in order into `slots`, which hold what earlier sources of
// the frame wrote (an open request from the command line or the tray is
// replaced by a dropped one). Files of other kinds go to `refused`; empty
// paths (text or a web image dragged) are skipped.
void route_dropped_files(DropPlace place, std::span<const std::filesystem::path> dropped, DropSlots& slots);

// The prompt over the window while files hover: its message and its text
// size in points.
struct DropPrompt {
  std::string message;
  float size = 16;
  friend bool operator==(const DropPrompt&, const DropPrompt&) = default;
};

// The prompt for the hovered files, or none when no entry has a path (text
// or a web image being dragged).
std::optional<DropPrompt> drop_prompt(DropPlace place, std::span<const std::filesystem::path> hovered);

// A dropped audio file, copied into the samples folder and decoded.
struct VoiceRecordingCopy {
  std::filesystem::path file;  // the copy
  double length_ms = 0;        // samples at 16 kHz mono / 16
};

// Copies `source` into `folder` (created with its parents) as "dropped-" +
// `local_time` as HHMMSSmmm + "-" + the file's name, then decodes the copy's
// audio to mono at 16 kHz. The copy never replaces a file: when that name is
// taken (two files of one name in one drop), it takes the next free name
// ("dropped-…-take 2.wav"). On failure only the copy made here is deleted,
// and the error reads "Could not use <name>: <reason>".
Result<VoiceRecordingCopy, std::string> copy_voice_recording(const std::filesystem::path& folder,
                                                             const std::filesystem::path& source,
                                                             std::chrono::system_clock::time_point local_time);

// The name a dropped file shows: its last path component (characters that
// are not UTF-8 replaced), or "recording" when it has none.
std::string dropped_file_name(const std::filesystem::path& path);

// Whether `dropped` is the project at `open_package`: equal component by
// component, or equal once both are made canonical (a path that cannot be
// made canonical counts as different).
bool is_same_project(const std::filesystem::path& dropped, const std::filesystem::path& open_package);

// The message for a drop of the open project onto itself.
inline constexpr std::string_view kAppendSelfMessage =
    "That is the project open here. Drop another project to add it to the end of this one.";

// The application's side, run by the frame update.

// Where dropped files arrive now.
DropPlace drop_place(App& app);

// Copies each of `voice` into the samples folder (`copy_voice_recording`)
// and adds it to the form's chosen recordings and samples (named after the
// file). Each file's result sets (failure) or clears (success) the form's
// message, so the last file
// of the drop decides what it shows; the lists keep the earlier files.
void add_voice_recordings(MyVoiceState& form, std::span<const std::filesystem::path> voice);

// On the editor, with `append` filled: the open project itself is refused
// with `kAppendSelfMessage` in the error dialog; anything else starts the
// append job (which saves the open project first and shows the loading
// screen). Nothing otherwise.
void append_or_refuse(App& app, Frame& frame, const std::optional<std::filesystem::path>& append);

// Paints the drop prompt over everything (the window host's).
using DropPromptPainter = std::function<void(App&, Frame&, const DropPrompt&)>;

// The frame's file step: routes this frame's dropped files (a routed open
// replaces the frame's open request through `request_open`, which keeps a
// recording in progress), paints the prompt for the hovered
// ones, adds the voice samples and appends or refuses. When nothing of a drop
// could be used, the error dialog names the first refused file
// (`unopenable_file_text`).
FrameHooks::Step dropped_files_step(DropPromptPainter paint);

}  // namespace kr::app

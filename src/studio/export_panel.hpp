#pragma once
// The export panel: the one window of the editor through which the open
// project is exported. Before an export it shows the export dialog (format,
// frame rate, resolution, compression, the codec and audio under
// "Advanced", and the share-link section); while the video renders, and
// when shared uploads, a busy view with a bar; afterwards a result view with
// the file, the share links and the written details, or a failure view.
//
// The panel keeps its state in the editor's `ExportPanelState`
// (app/editor/export_panel_state.hpp, with the panel's logic). Every frame the
// editor first brings it up to date with what the export job reported
// (`update_export_panel`), hands a shared export's request to the shell's
// share jobs and takes their progress back (`exchange_export_share`), and
// then draws it (`export_result_panel`, inside a modal window:
// `show_export_panel` does all of it). Everything here runs on the GUI
// thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/editor/export_panel_state.hpp"
#include "ui/widgets.hpp"

namespace kr::app {
struct EditorState;  // app/editor/editor_state.hpp
}  // namespace kr::app

namespace kr::studio {

// ---- Drawing ----

// What the panel uses of the rest of the program; tests replace it.
struct ExportPanelServices {
  // The editor's visible save ("Saved" or "Save failed: …"), made before an
  // export starts; nothing is saved when empty.
  std::function<void(app::EditorState&)> save_project;
  // Starts the export (the footer's "Export"); `start_export` with
  // `save_project` when empty.
  std::function<void(app::EditorState&)> start_export;
  // Shows a file in the file manager; `reveal_in_file_manager` when empty.
  std::function<void(const std::filesystem::path&)> reveal;
  // Writes the share switch's setting file; `write_share_with_export` when empty.
  std::function<void(bool)> save_share_switch;
  // The height of the program's window content, in points (the dialog's
  // scroll area is at most this less 200, at least 160).
  float window_height = 800;
};

// The editor's preview frame as a texture with its aspect ratio.
struct PanelPreview {
  ImTextureID texture = nullptr;
  float aspect = 16.0f / 9.0f;
};

// The small "Cancel" of the upload row: sets `*stop` when clicked.
void stop_upload_button(ImU32 colour, bool* stop);
// The file name of `video` (the whole path as hover text) and a button that
// shows it in the file manager.
void export_file_row(const std::filesystem::path& video, ImU32 text_colour,
                     const std::function<void(const std::filesystem::path&)>& reveal);
// A 13-point "43%" in `colour`.
void progress_percent_label(float fraction, ImU32 colour);
// The title field of the chapter list: at least 60 wide, placeholder
// "Chapter title".
ui::Response chapter_title_field(std::string& title, float width);

// Shows `video` selected in the desktop's file manager (the session bus's
// file manager service), else opens its folder; never waits, never reports.
void reveal_in_file_manager(const std::filesystem::path& video);

// The dialog body (share-link section, format, frame rate, resolution,
// compression, "Advanced" for MP4).
void export_dialog(app::ExportPanelState& panel, double output_width, double output_height,
                   const ExportPanelServices& services);
// The footer: "Cancel" and, at the right edge, "Export".
void export_dialog_footer(app::ExportPanelState& panel, app::EditorState& editor, const ExportPanelServices& services);
// One frame of the panel's content (440 wide) in the current window: the
// settings view when `busy_or_done` is false, else the busy, result or
// failure view.
void export_result_panel(bool busy_or_done, app::EditorState& editor, const std::optional<PanelPreview>& preview,
                         const ExportPanelServices& services);

// The editor's whole part of the export panel in one frame: keeps the
// project id, updates the panel (Escape from the toolkit), exchanges the
// share, and while the panel is shown draws it in a modal window over the
// editor (a click on the backdrop closes the settings view). Returns
// whether the panel is shown (the editor then stops playback and runs no
// shortcuts).
bool show_export_panel(app::EditorState& editor, const std::optional<PanelPreview>& preview,
                       const ExportPanelServices& services);

}  // namespace kr::studio

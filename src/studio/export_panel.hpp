#pragma once
// The export panel: the one window of the editor through which the open
// project is exported. Before an export it shows the export dialog (format,
// frame rate, resolution, compression, the codec and audio under
// "Advanced", and the share-link section); while the video renders, and
// when shared uploads, a busy view with a bar; afterwards a result view with
// the file, the share links and the written details, or a failure view.
//
// The panel keeps its state in the editor's `export_::ExportPanelState`.
// Every frame the editor first brings it up to date with what the export job
// reported (`update_export_panel`), hands a shared export's request to the
// shell's share jobs and takes their progress back
// (`exchange_export_share`), and then draws it (`export_result_panel`,
// inside a modal window: `show_export_panel` does all of it). Everything here
// runs on the GUI thread.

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

#include "export/export_records.hpp"
#include "export/export_start.hpp"
#include "session/edit_session.hpp"
#include "studio/screen_states.hpp"
#include "ui/widgets.hpp"

namespace kr::studio {

// ---- The setting file of "Make a share link too" ----

// "share-with-export" in the per-user data folder; none without one.
std::optional<std::filesystem::path> share_with_export_file();
// On when the file's content, with surrounding white space removed, is
// exactly "on"; a missing or unreadable file, or anything else, is off.
bool read_share_with_export(const std::optional<std::filesystem::path>& file = share_with_export_file());
// Writes "on" or "off" (atomically), creating the folder first. Failures are
// only logged: the switch works on for the open project.
void write_share_with_export(bool on, const std::optional<std::filesystem::path>& file = share_with_export_file());

// The panel state of a newly opened project: the defaults, the share switch
// from its setting file and the project's id.
export_::ExportPanelState open_export_panel_state(std::string project_id,
                                                  const std::optional<std::filesystem::path>& setting_file =
                                                      share_with_export_file());

// ---- The dialog's choices ----

// The frame rates a format offers, in their order.
std::span<const double> frame_rate_options(std::uint8_t format);
// A resolution choice: its label and the height it sets.
struct ResolutionOption {
  std::string_view label;
  std::uint32_t height;
};
std::span<const ResolutionOption> resolution_options(std::uint8_t format);
// The compression levels a format offers (their labels; the index is the level).
std::span<const std::string_view> compression_options(std::uint8_t format);
// The codec choice's labels and the kinds they store.
std::span<const std::string_view> codec_labels();
std::span<const export_::OutputKind> codec_kinds();

// The highlighted option of each choice: the first frame rate equal to
// `fps` (else the first), the resolution of `height` (else the second), the
// level `compression` (else the second), and the codec (HEVC, ProRes, WebM,
// anything else H.264).
std::size_t highlighted_frame_rate(const export_::ExportSettings& settings);
std::size_t highlighted_resolution(const export_::ExportSettings& settings);
std::size_t highlighted_compression(const export_::ExportSettings& settings);
std::size_t highlighted_codec(const export_::ExportSettings& settings);

// Picking the other format: its frame rate, height and compression level
// (60, 1080 and "Social Media" for MP4; 15, 480 and "Studio" for GIF); the
// codec, the audio switch and the share switch keep their values. Picking
// the current format changes nothing.
void choose_format(export_::ExportSettings& settings, std::uint8_t format);

// "1920 px × 1080 px": the frame size the export renders for an output of
// `output_width` × `output_height` (only their ratio counts).
std::string output_size_hint(const export_::ExportSettings& settings, double output_width, double output_height);
// "42s of video at 60 fps".
std::string video_length_hint(double output_ms, double fps);
// The frame rate as a choice's label: the shortest decimal form ("60", "24").
std::string frame_rate_label(double fps);

// ---- The panel's views ----

enum class ExportPanelView : std::uint8_t { Settings, Busy, Result, Failure };
ExportPanelView export_panel_view(const export_::ExportPanelState& panel);
// Whether the editor shows the panel: asked for, a job runs or an outcome is
// there.
bool export_panel_shown(const export_::ExportPanelState& panel);
// The title of the busy and result views ("Exporting…", "Exported and shared").
std::string_view export_panel_title(const export_::ExportPanelState& panel);

// The busy view's bar (0 to 1) and status line at `now`.
struct BusyStatus {
  float bar = 0;
  std::string text;
};
BusyStatus busy_status(const export_::ExportPanelState& panel, std::chrono::steady_clock::time_point now);

// "43%": a fraction times 100, to the nearest whole number.
std::string percent_text(float fraction);

// One labelled row of the Details section: what it shows, its copy button's
// hover text and what that copies.
struct DetailsRow {
  std::string_view label;
  std::string value;
  std::string_view copy_hover;
};
std::vector<DetailsRow> details_rows(const export_::VideoDetails& details);
// "Details · written by AI" for the model's details, else "Details".
std::string_view details_caption(const export_::VideoDetails& details);
// The line under the details: "Also saved beside the video in Demo.details.txt."
// or, when that file could not be written, why.
std::optional<std::string> details_file_line(const export_::ExportPanelState& panel);

// ---- The per-frame update ----

// The failure shown for a worker that ended without saying how.
inline constexpr std::string_view kExportVanishedMessage = "The export stopped unexpectedly.";

// What an export's share uploads when it finished writing `video`: the file
// itself for H.264, else a fresh H.264 render (30 fps and 1080 for a GIF,
// else the settings' frame rate and height; the settings' quality and audio).
export_::ShareRequest share_request_for(const export_::ExportSettings& settings, const std::filesystem::path& video,
                                        const std::optional<export_::VideoDetails>& details);

// Brings the panel up to date with its job, once per frame before drawing:
// Escape (`escape`) closes the settings view or cancels the running job;
// the job's waiting messages are taken in order (progress, details, the
// end: a video, "cancelled" which closes the panel silently, or a failure);
// a job that ended, or whose worker went away, is dropped. Returns whether
// an export still runs (the editor then asks for a frame within 100 ms).
bool update_export_panel(export_::ExportPanelState& panel, bool escape);

// The bridge to the shell's share jobs (studio/share_jobs.hpp), which read
// the editor's share fields: hands a shared export's request (and its
// details) over, passes on a stop asked for, and takes the running upload's
// stage and fraction and its end back into the panel.
void exchange_export_share(EditorState& editor);

// ---- Drawing ----

// What the panel uses of the rest of the program; tests replace it.
struct ExportPanelServices {
  // The editor's visible save ("Saved" or "Save failed: …"), made before an
  // export starts; nothing is saved when empty.
  std::function<void(EditorState&)> save_project;
  // Starts the export (the footer's "Export"); `export_::run_export` with
  // `save_project` when empty.
  std::function<void(EditorState&)> start_export;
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
void export_dialog(export_::ExportPanelState& panel, double output_width, double output_height,
                   const ExportPanelServices& services);
// The footer: "Cancel" and, at the right edge, "Export".
void export_dialog_footer(export_::ExportPanelState& panel, EditorState& editor, const ExportPanelServices& services);
// One frame of the panel's content (440 wide) in the current window: the
// settings view when `busy_or_done` is false, else the busy, result or
// failure view.
void export_result_panel(bool busy_or_done, EditorState& editor, const std::optional<PanelPreview>& preview,
                         const ExportPanelServices& services);

// The editor's whole part of the export panel in one frame: keeps the
// project id, updates the panel (Escape from the toolkit), exchanges the
// share, and while the panel is shown draws it in a modal window over the
// editor (a click on the backdrop closes the settings view). Returns
// whether the panel is shown (the editor then stops playback and runs no
// shortcuts).
bool show_export_panel(EditorState& editor, const std::optional<PanelPreview>& preview,
                       const ExportPanelServices& services);

}  // namespace kr::studio

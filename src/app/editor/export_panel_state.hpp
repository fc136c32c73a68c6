#pragma once
// The export panel's state and logic, without drawing: the state one editor
// keeps, the share switch's setting file, the dialog's choice lists, which
// view shows, the busy bar, starting an export and the per-frame update from
// the job's messages. The panel itself is drawn by studio/export_panel.hpp.
// Everything here runs on the GUI thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "export/export_records.hpp"
#include "export/export_start.hpp"
#include "session/edit_session.hpp"

namespace kr::app {

// The end of the last export.
struct ExportOutcomeNone {};
struct ExportDone {
  std::filesystem::path video;
};
struct ExportFailed {
  std::string message;  // a complete sentence or the worker's error chain
};
using ExportOutcome = std::variant<ExportOutcomeNone, ExportDone, ExportFailed>;

// The export panel of one editor. Made with its defaults when the editor
// opens a project; `project_id` is kept equal to the open project's id.
struct ExportPanelState {
  bool open = false;  // the dialog was asked for
  export_::ExportSettings settings;
  std::optional<export_::ExportJobHandle> job;  // while an export runs
  // The latest progress of the running export: frames done, frame count.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> progress;
  std::optional<std::chrono::steady_clock::time_point> started_at;  // when Export was pressed
  ExportOutcome outcome;
  std::optional<export_::VideoDetails> details;
  // Why the details file of the last export could not be written; none when
  // it was (or no details arrived).
  std::optional<std::string> details_file_error;
  // The running or last export is also shared (copied from the settings when
  // Export is pressed).
  bool share_this_export = false;
  // Left by a shared export that has written its video, for the application
  // to start the upload.
  std::optional<export_::ShareRequest> share_request;
  std::optional<std::string> upload_stage;  // while an upload runs
  float upload_fraction = 0;                // 0 to 1
  std::optional<export_::ShareResult> share_result;
  bool stop_upload = false;  // the user asked to stop the running upload
  std::string project_id;
};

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
ExportPanelState open_export_panel_state(std::string project_id,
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
ExportPanelView export_panel_view(const ExportPanelState& panel);
// Whether the editor shows the panel: asked for, a job runs or an outcome is
// there.
bool export_panel_shown(const ExportPanelState& panel);
// The title of the busy and result views ("Exporting…", "Exported and shared").
std::string_view export_panel_title(const ExportPanelState& panel);

// The busy view's bar (0 to 1) and status line at `now`.
struct BusyStatus {
  float bar = 0;
  std::string text;
};
BusyStatus busy_status(const ExportPanelState& panel, std::chrono::steady_clock::time_point now);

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
std::optional<std::string> details_file_line(const ExportPanelState& panel);

// ---- Starting and the per-frame update ----

// Starts the export of the open `session` with the panel's settings
// (`export_::run_export`): the panel then holds the job's handle, its start
// time, no progress, outcome or details, and its settings view closes. A
// handle of an earlier job it replaces is dropped, which stops that job.
// Without a model in `options` the hosted model writes the video's details
// through the agent function (`agent::AgentDetailsModel`); without a
// configured service, or when it fails, the local details stay.
void start_export(ExportPanelState& panel, const session::EditSession& session,
                  const std::function<void()>& save_project, const export_::ExportStartOptions& options = {});

// The failure shown for a worker that ended without saying how.
inline constexpr std::string_view kExportVanishedMessage = "The export stopped unexpectedly.";

// What an export's share uploads when it finished writing `video`: the file
// itself for H.264, else a fresh H.264 render (30 fps and 1080 for a GIF,
// else the settings' frame rate and height; the settings' quality and audio).
export_::ShareRequest share_request_for(const export_::ExportSettings& settings, const std::filesystem::path& video,
                                        const std::optional<export_::VideoDetails>& details);

// Brings the panel up to date with its job, once per frame before drawing:
// Escape (`escape`) closes the settings view, cancels the running job or,
// while a shared export uploads, asks to stop the upload (`stop_upload`);
// the job's waiting messages are taken in order (progress, details, the
// end: a video, "cancelled" which closes the panel silently, or a failure);
// a job that ended, or whose worker went away, is dropped. Returns whether
// an export still runs (the editor then asks for a frame within 100 ms).
bool update_export_panel(ExportPanelState& panel, bool escape);

}  // namespace kr::app

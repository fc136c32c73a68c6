// The export panel's logic, without drawing: the share switch's setting
// file, the dialog's choice lists, which view shows, the busy bar, and the
// per-frame update from the job's messages.

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"
#include "export/export_worker.hpp"
#include "export/side_files.hpp"
#include "agent/details.hpp"
#include "platform/paths.hpp"
#include "app/editor/export_panel_state.hpp"

namespace kr::app {

namespace fs = std::filesystem;
using namespace export_;

namespace {

constexpr std::array<double, 7> kMp4Rates{60, 50, 30, 25, 24, 20, 10};
constexpr std::array<double, 6> kGifRates{50, 30, 25, 20, 15, 10};
constexpr std::array<ResolutionOption, 3> kMp4Resolutions{{{"720p", 720}, {"1080p", 1080}, {"4K", 2160}}};
constexpr std::array<ResolutionOption, 3> kGifResolutions{{{"480p", 480}, {"720p", 720}, {"1080p", 1080}}};
constexpr std::array<std::string_view, 4> kCompressionLabels{"Studio", "Social Media", "Web", "Web (Low)"};
constexpr std::array<std::string_view, 4> kCodecLabels{"H.264", "HEVC", "ProRes", "WebM"};
constexpr std::array<OutputKind, 4> kCodecKinds{OutputKind::H264, OutputKind::Hevc, OutputKind::ProRes,
                                                OutputKind::WebM};

bool is_gif(std::uint8_t format) { return format == kFormatGif; }

std::shared_ptr<spdlog::logger> panel_log() { return core::logger("kestrova::export"); }

}  // namespace

// ---- Setting file ----

std::optional<fs::path> share_with_export_file() {
  const auto& data = platform::user_folders().data;
  if (!data) return std::nullopt;
  return *data / "share-with-export";
}

bool read_share_with_export(const std::optional<fs::path>& file) {
  if (!file) return false;
  auto text = core::read_file(*file);
  return text && core::trim_unicode_white_space(*text) == "on";
}

void write_share_with_export(bool on, const std::optional<fs::path>& file) {
  if (!file) return;
  std::error_code error;
  fs::create_directories(file->parent_path(), error);
  if (auto written = core::atomic_write(*file, on ? "on" : "off"); !written)
    panel_log()->warn("The share switch could not be saved: {}", written.error().display());
}

ExportPanelState open_export_panel_state(std::string project_id, const std::optional<fs::path>& setting_file) {
  ExportPanelState panel;
  panel.settings.share_with_export = read_share_with_export(setting_file);
  panel.project_id = std::move(project_id);
  return panel;
}

// ---- Choices ----

std::span<const double> frame_rate_options(std::uint8_t format) {
  if (is_gif(format)) return kGifRates;
  return kMp4Rates;
}

std::span<const ResolutionOption> resolution_options(std::uint8_t format) {
  if (is_gif(format)) return kGifResolutions;
  return kMp4Resolutions;
}

std::span<const std::string_view> compression_options(std::uint8_t format) {
  return std::span<const std::string_view>(kCompressionLabels).first(is_gif(format) ? 2 : 4);
}

std::span<const std::string_view> codec_labels() { return kCodecLabels; }
std::span<const OutputKind> codec_kinds() { return kCodecKinds; }

std::size_t highlighted_frame_rate(const ExportSettings& settings) {
  const auto rates = frame_rate_options(settings.format);
  const auto found = std::find(rates.begin(), rates.end(), settings.fps);
  return found == rates.end() ? 0 : static_cast<std::size_t>(found - rates.begin());
}

std::size_t highlighted_resolution(const ExportSettings& settings) {
  const auto options = resolution_options(settings.format);
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].height == settings.height) return i;
  }
  return 1;
}

std::size_t highlighted_compression(const ExportSettings& settings) {
  return settings.compression < compression_options(settings.format).size() ? settings.compression : 1;
}

std::size_t highlighted_codec(const ExportSettings& settings) {
  switch (settings.codec) {
    case OutputKind::Hevc: return 1;
    case OutputKind::ProRes: return 2;
    case OutputKind::WebM: return 3;
    default: return 0;
  }
}

void choose_format(ExportSettings& settings, std::uint8_t format) {
  if (format == settings.format) return;
  settings.format = format;
  const bool gif = is_gif(format);
  settings.fps = gif ? 15 : 60;
  settings.height = gif ? 480 : 1080;
  settings.compression = gif ? 0 : 1;
}

std::string output_size_hint(const ExportSettings& settings, double output_width, double output_height) {
  const ExportSize size = export_output_size(output_width, output_height, settings.height);
  return std::to_string(size.width) + " px \u00d7 " + std::to_string(size.height) + " px";
}

std::string frame_rate_label(double fps) { return fmt::format("{}", fps); }

std::string video_length_hint(double output_ms, double fps) {
  return fmt::format("{}s of video at {} fps", std::llround(output_ms / 1000.0), fps);
}

// ---- Views ----

ExportPanelView export_panel_view(const ExportPanelState& panel) {
  const bool no_outcome = std::holds_alternative<ExportOutcomeNone>(panel.outcome);
  if (!panel.job && no_outcome) return ExportPanelView::Settings;
  if (std::holds_alternative<ExportFailed>(panel.outcome)) return ExportPanelView::Failure;
  if (panel.job || (panel.share_this_export && panel.upload_stage)) return ExportPanelView::Busy;
  return ExportPanelView::Result;
}

bool export_panel_shown(const ExportPanelState& panel) {
  return panel.open || panel.job || !std::holds_alternative<ExportOutcomeNone>(panel.outcome);
}

std::string_view export_panel_title(const ExportPanelState& panel) {
  if (panel.job) return panel.share_this_export ? "Exporting and sharing\u2026" : "Exporting\u2026";
  if (panel.share_this_export && panel.upload_stage) return "Uploading\u2026";
  if (panel.share_this_export && panel.share_result && std::holds_alternative<ShareLinks>(*panel.share_result))
    return "Exported and shared";
  return "Export complete";
}

BusyStatus busy_status(const ExportPanelState& panel, std::chrono::steady_clock::time_point now) {
  BusyStatus status;
  if (!panel.job) {
    status.bar = 0.7f + 0.3f * panel.upload_fraction;
    status.text = panel.upload_stage.value_or("");
    return status;
  }
  double fraction = 0;
  if (panel.progress) {
    const auto [done, count] = *panel.progress;
    fraction = static_cast<double>(done) / static_cast<double>(std::max<std::uint64_t>(count, 1));
    status.bar = static_cast<float>(panel.share_this_export ? 0.7 * fraction : fraction);
  }
  if (panel.started_at && fraction > 0.02) {
    const double elapsed = std::chrono::duration<double>(now - *panel.started_at).count();
    const double left = elapsed / fraction - elapsed;
    status.text = fmt::format("Rendering the video \u00b7 about {}s left", std::llround(left));
  } else {
    status.text = "Preparing\u2026";
  }
  return status;
}

std::string percent_text(float fraction) { return fmt::format("{}%", std::lround(fraction * 100.0f)); }

std::vector<DetailsRow> details_rows(const VideoDetails& details) {
  std::vector<DetailsRow> rows;
  rows.push_back({"Title", details.title, "Copy the title"});
  if (!details.description.empty())
    rows.push_back({"Description", details.description, "Copy the description (with the chapters)"});
  if (!details.tags.empty()) {
    std::string tags;
    for (const std::string& tag : details.tags) tags += (tags.empty() ? "" : ", ") + tag;
    rows.push_back({"Tags", std::move(tags), "Copy the tags"});
  }
  return rows;
}

std::string_view details_caption(const VideoDetails& details) {
  return details.from_model ? "Details \u00b7 written by AI" : "Details";
}

std::optional<std::string> details_file_line(const ExportPanelState& panel) {
  const auto* done = std::get_if<ExportDone>(&panel.outcome);
  if (!done) return std::nullopt;
  if (panel.details_file_error) return "The details file could not be saved: " + *panel.details_file_error;
  return "Also saved beside the video in " + core::utf8_lossy(details_file_path(done->video).filename().string()) +
         ".";
}

// ---- Starting and update ----

void start_export(ExportPanelState& panel, const session::EditSession& session,
                  const std::function<void()>& save_project, const ExportStartOptions& options) {
  ExportStartOptions used = options;
  if (!used.model) used.model = std::make_shared<agent::AgentDetailsModel>();
  export_::ExportJobHandle job = run_export(panel.settings, session, save_project, used);
  panel.started_at = std::chrono::steady_clock::now();
  panel.progress.reset();
  panel.outcome = ExportOutcomeNone{};
  panel.details.reset();
  panel.details_file_error.reset();
  panel.share_this_export = panel.settings.share_with_export;
  if (panel.share_this_export) panel.share_result.reset();
  panel.job.emplace(std::move(job));
  panel.open = false;
}

ShareRequest share_request_for(const ExportSettings& settings, const fs::path& video,
                               const std::optional<VideoDetails>& details) {
  ShareRequest request{ShareExisting{video}, details};
  if (export_output_kind(settings) == OutputKind::H264) return request;
  const bool gif = settings.format == kFormatGif;
  request.source = ShareRender{gif ? 30.0 : settings.fps, compression_quality(settings.compression),
                               gif ? 1080u : settings.height, settings.include_audio};
  return request;
}

namespace {

// One message of the job; true when it was its last.
bool take_message(ExportPanelState& panel, ExportProgress message) {
  if (auto* progress = std::get_if<ExportFrameProgress>(&message)) {
    panel.progress = std::pair{progress->frames_done, progress->frame_count};
    return false;
  }
  if (auto* details = std::get_if<ExportDetailsMessage>(&message)) {
    panel.details = std::move(details->details);
    panel.details_file_error = std::move(details->details_file_error);
    return false;
  }
  auto& finished = std::get<ExportFinished>(message);
  if (auto* video = std::get_if<fs::path>(&finished.result)) {
    if (panel.share_this_export) {
      panel.share_request = share_request_for(panel.settings, *video, panel.details);
      panel.upload_stage = "Starting\u2026";
      panel.upload_fraction = 0;
    }
    panel.outcome = ExportDone{std::move(*video)};
  } else if (auto& error = std::get<std::string>(finished.result); error == kCancelledText) {
    panel.share_this_export = false;
    panel.outcome = ExportOutcomeNone{};
  } else {
    panel.outcome = ExportFailed{std::move(error)};
  }
  return true;
}

}  // namespace

bool update_export_panel(ExportPanelState& panel, bool escape) {
  // Escape on the upload view stops the upload, as its "Cancel" does.
  if (escape && !panel.job && panel.upload_stage) panel.stop_upload = true;
  if (!panel.open && !panel.job) return false;
  if (escape) {
    if (panel.job) {
      panel.job->cancel.cancel();
    } else {
      panel.open = false;
      panel.outcome = ExportOutcomeNone{};
    }
  }
  if (!panel.job) return false;
  bool finished = false;
  bool vanished = false;
  while (!finished) {
    auto received = panel.job->progress.try_recv();
    if (received.status == core::RecvStatus::Empty) break;
    if (received.status == core::RecvStatus::Closed) {
      vanished = true;
      break;
    }
    finished = take_message(panel, std::move(*received.value));
  }
  if (vanished && !finished) {
    // The worker is gone without its last word (its thread failed): say so
    // instead of closing as if nothing had happened.
    panel.outcome = ExportFailed{std::string(kExportVanishedMessage)};
    panel.share_this_export = false;
    finished = true;
  }
  if (finished) panel.job.reset();
  return panel.job.has_value();
}

}  // namespace kr::app

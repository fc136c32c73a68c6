// Drawing the export panel: the dialog, its footer, the busy, result and
// failure views, and the small rows they share.

#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/utf8.hpp"
#include "export/share_links.hpp"
#include "export/side_files.hpp"
#include "net/backend_settings.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/export_panel.hpp"
#include "ui/floating_scroll.hpp"
#include "ui/icons.hpp"
#include "ui/link_box.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"

namespace kr::studio {

namespace fs = std::filesystem;
using namespace export_;

namespace {

constexpr float kLabelCellWidth = 78;
constexpr float kLabelCellHeight = 30;

ImU32 colour(std::size_t entry) { return ui::to_imgui_u32(ui::palette_colour(entry)); }

void space(float points) { ImGui::Dummy({0, points}); }

// A one-line label in `points` and `tint`, bold when `bold`.
void label(std::string_view text, float points, ImU32 tint, bool bold = false) {
  const ui::ScopedFontSize size(points, bold);
  ImGui::PushStyleColor(ImGuiCol_Text, tint);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

// A wrapped label in `points` and `tint`.
void wrapped(std::string_view text, float points, ImU32 tint) {
  const ui::ScopedFontSize size(points);
  ImGui::PushStyleColor(ImGuiCol_Text, tint);
  ui::text_wrapped_at_spaces(text);
  ImGui::PopStyleColor();
}

// The width of a primary or secondary button (14-point label, 14 each side).
float button_width(std::string_view text) { return ui::text_width(text, 14) + 28; }

// Moves the cursor so that `width` more ends at the right edge.
void align_right(float width) {
  const float avail = ImGui::GetContentRegionAvail().x;
  if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - width);
}

void hover_text(std::string_view text) {
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

// 13-point strong caption and 4 points of space.
void section_caption(std::string_view text) {
  label(text, 13, colour(ui::kText));
  space(4);
}

// The 78 × 30 cell in front of a File, Links or Details row.
void row_label(std::string_view text) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({kLabelCellWidth, kLabelCellHeight});
  const ui::FontAtSize font = ui::font_at_size(13);
  ImGui::GetWindowDrawList()->AddText(font.font, font.size, {at.x, at.y + (kLabelCellHeight - font.size) * 0.5f},
                                      colour(ui::kMutedText), text.data(), text.data() + text.size());
  ImGui::SameLine(0, 0);
}

void preview_image(const std::optional<PanelPreview>& preview, float cap) {
  if (!preview || preview->texture == nullptr) return;
  const float avail = ImGui::GetContentRegionAvail().x;
  const float height = std::min(avail / std::max(preview->aspect, 0.1f), cap);
  const float width = std::min(preview->aspect * height, avail);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, height});
  ImGui::GetWindowDrawList()->AddImageRounded(preview->texture, at, {at.x + width, at.y + height}, {0, 0}, {1, 1},
                                              IM_COL32_WHITE, 4);
  space(12);
}

// A segmented choice over labels held as strings.
std::optional<std::size_t> choice(std::size_t selected, const std::vector<std::string>& labels) {
  std::vector<std::string_view> views(labels.begin(), labels.end());
  return ui::segmented_choice(selected, views, {}, "");
}

void start_export_default(app::EditorState& editor, const ExportPanelServices& services) {
  app::start_export(editor.export_panel, editor.session, [&] {
    if (services.save_project) services.save_project(editor);
  });
}

// The share section of the dialog.
void share_section(app::ExportPanelState& panel, const ExportPanelServices& services) {
  ui::field_label("Share link");
  // Without a backend there is no link to show or make: the section says why.
  if (const Result<void> backend = net::backend_available(); !backend) {
    wrapped(backend.error().text(), 13, colour(ui::kMutedText));
    space(4);
    ImGui::Separator();
    return;
  }
  if (auto link = share_link_id(panel.project_id, panel.share_result)) {
    ui::qr_code_view(*link, &panel.settings.show_link_qr);
    space(6);
  }
  if (panel.upload_stage) {
    ui::progress_bar_row(panel.upload_fraction, colour(ui::kAccent));
    space(2);
    label(*panel.upload_stage, 13, colour(ui::kMutedText));
    ImGui::SameLine();
    align_right(ui::text_width("Cancel", 13) + 2 * ImGui::GetStyle().FramePadding.x);
    stop_upload_button(colour(ui::kMutedText), &panel.stop_upload);
    space(4);
  } else if (panel.share_result) {
    if (const auto* failed = std::get_if<ShareFailed>(&*panel.share_result)) {
      wrapped("The upload failed: " + failed->message, 13, colour(ui::kError));
      space(4);
    }
  }
  ui::hint_text("This project's link. Export with \u201cMake a share link too\u201d to put the latest video behind it.");
  space(2);
  if (ImGui::Checkbox("Make a share link too", &panel.settings.share_with_export)) {
    if (services.save_share_switch) {
      services.save_share_switch(panel.settings.share_with_export);
    } else {
      app::write_share_with_export(panel.settings.share_with_export);
    }
  }
  hover_text("Export uploads the video it writes and copies a link anyone can watch");
  space(4);
  ImGui::Separator();
}

void busy_view(app::ExportPanelState& panel) {
  const app::BusyStatus status = app::busy_status(panel, std::chrono::steady_clock::now());
  ui::progress_bar_row(status.bar, colour(ui::kAccent));
  space(4);
  label(status.text, 13, colour(ui::kMutedText));
  ImGui::SameLine();
  const std::string percent = app::percent_text(status.bar);
  align_right(ui::text_width(percent, 13));
  progress_percent_label(status.bar, colour(ui::kMutedText));
  if (panel.share_this_export) ui::hint_text("The links to copy show here once it is uploaded.");
  space(10);
  align_right(button_width("Cancel"));
  if (ui::secondary_button("Cancel").clicked) {
    if (panel.job) {
      panel.job->cancel.cancel();
    } else {
      panel.stop_upload = true;
    }
  }
  hover_text("Esc");
}

void links_section(app::ExportPanelState& panel) {
  space(6);
  section_caption("Links");
  const bool shared_ok =
      panel.share_this_export && panel.share_result && std::holds_alternative<ShareLinks>(*panel.share_result);
  if (panel.share_this_export && panel.share_result) {
    if (const auto* failed = std::get_if<ShareFailed>(&*panel.share_result)) {
      wrapped("The upload failed: " + failed->message, 13, colour(ui::kError));
      space(4);
    }
  }
  if (const Result<void> backend = net::backend_available(); !backend && !shared_ok) {
    wrapped(backend.error().text(), 13, colour(ui::kMutedText));
    return;
  }
  std::vector<LinkRow> rows;
  if (shared_ok) {
    rows = share_link_rows(std::get<ShareLinks>(*panel.share_result), panel.details ? panel.details->title : "");
  } else if (auto link = share_link_id(panel.project_id, panel.share_result)) {
    rows = share_link_rows(ShareLinks{*link, std::nullopt, std::nullopt}, "");
  }
  for (const LinkRow& row : rows) {
    ImGui::PushID(row.label.c_str());
    row_label(row.label);
    ImGui::BeginGroup();
    if (row.label == "Page") {
      ui::qr_code_view(row.value, &panel.settings.show_link_qr);
    } else {
      ui::copy_value_row(row.value, row.hint);
    }
    ImGui::EndGroup();
    ImGui::PopID();
    space(4);
  }
  if (!panel.share_this_export)
    ui::hint_text("This project's link. Export with \u201cMake a share link too\u201d to put the latest video behind it.");
}

void result_view(app::ExportPanelState& panel, const ExportPanelServices& services) {
  if (const auto* done = std::get_if<app::ExportDone>(&panel.outcome)) {
    row_label("File");
    export_file_row(done->video, colour(ui::kText), services.reveal ? services.reveal : reveal_in_file_manager);
    space(4);
  }
  links_section(panel);
  if (panel.details) {
    space(6);
    section_caption(app::details_caption(*panel.details));
    for (const app::DetailsRow& row : app::details_rows(*panel.details)) {
      ImGui::PushID(row.label.data(), row.label.data() + row.label.size());
      row_label(row.label);
      ui::copy_value_row(row.value, row.copy_hover);
      ImGui::PopID();
      space(4);
    }
    if (auto line = app::details_file_line(panel)) {
      if (panel.details_file_error) {
        wrapped(*line, 13, colour(ui::kError));
      } else {
        ui::hint_text(*line);
      }
    }
  }
  space(10);
  align_right(button_width("Done"));
  if (ui::primary_button("Done").clicked) {
    panel.outcome = app::ExportOutcomeNone{};
    panel.share_this_export = false;
  }
}

void failure_view(app::ExportPanelState& panel) {
  const auto& failed = std::get<app::ExportFailed>(panel.outcome);
  label("Export failed", 15, colour(ui::kError));
  space(2);
  wrapped(failed.message, 14, colour(ui::kText));
  space(10);
  align_right(button_width("Close"));
  if (ui::primary_button("Close").clicked) {
    panel.outcome = app::ExportOutcomeNone{};
    panel.share_this_export = false;
  }
}

void settings_view(app::EditorState& editor, const ExportPanelServices& services) {
  app::ExportPanelState& panel = editor.export_panel;
  label("Export", ui::kTextStyleHeading, colour(ui::kText), true);
  // The body scrolls when the window is short: at most the window's content
  // height less 200, at least 160, and no taller than the body was last frame.
  const ImGuiID measured = ImGui::GetID("export-dialog-height");
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const float limit = std::max(services.window_height - 200, 160.0f);
  const float last = storage->GetFloat(measured, limit);
  ui::begin_floating_scroll("export-dialog-body", {0, std::min(last, limit)});
  const project::Rect& canvas = editor.session.output_layout.layout.canvas;
  export_dialog(panel, canvas.width, canvas.height, services);
  storage->SetFloat(measured, ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y);
  ui::end_floating_scroll();
  space(6);
  ui::hint_text(app::video_length_hint(editor.session.segments.output_length_ms(), panel.settings.fps));
  space(6);
  export_dialog_footer(panel, editor, services);
}

}  // namespace

void stop_upload_button(ImU32 tint, bool* stop) {
  const ui::ScopedFontSize size(13);
  ImGui::PushStyleColor(ImGuiCol_Text, tint);
  ImGui::PushID("stop-upload");
  if (ImGui::SmallButton("Cancel") && stop) *stop = true;
  ImGui::PopID();
  ImGui::PopStyleColor();
  hover_text("Stop uploading; the link keeps what it had");
}

void export_file_row(const fs::path& video, ImU32 text_colour,
                     const std::function<void(const fs::path&)>& reveal) {
  const std::string name = core::utf8_lossy(video.filename().string());
  const ImVec2 start = ImGui::GetCursorPos();
  {
    const ui::ScopedFontSize size(13);
    ImGui::SetCursorPosY(start.y + (kLabelCellHeight - ImGui::GetFontSize()) * 0.5f);
    label(name, 13, text_colour);
  }
  hover_text(core::utf8_lossy(video.string()));
  ImGui::SameLine();
  ImGui::SetCursorPosY(start.y + (kLabelCellHeight - 21) * 0.5f);
  if (ui::icon_button(ui::IconKind::Folder, 13, "Show in the file manager", colour(ui::kText)).clicked && reveal)
    reveal(video);
}

void progress_percent_label(float fraction, ImU32 tint) { label(app::percent_text(fraction), 13, tint); }

ui::Response chapter_title_field(std::string& title, float width) {
  ImGui::BeginGroup();
  ImGui::PushID(&title);
  ImGui::BeginChild("chapter-title", {std::max(width, 60.0f), 36}, false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  const ui::Response response = ui::text_field(title, "Chapter title");
  ImGui::EndChild();
  ImGui::PopID();
  ImGui::EndGroup();
  return response;
}

void export_dialog(app::ExportPanelState& panel, double output_width, double output_height,
                   const ExportPanelServices& services) {
  ExportSettings& settings = panel.settings;
  share_section(panel, services);

  ui::field_label("Format");
  if (auto picked = choice(settings.format, {"MP4", "GIF"}))
    app::choose_format(settings, static_cast<std::uint8_t>(*picked));

  ui::field_label("Frame rate");
  std::vector<std::string> rates;
  for (double fps : app::frame_rate_options(settings.format)) rates.push_back(app::frame_rate_label(fps));
  if (auto picked = choice(app::highlighted_frame_rate(settings), rates))
    settings.fps = app::frame_rate_options(settings.format)[*picked];

  ui::field_label("Resolution");
  std::vector<std::string> heights;
  for (const app::ResolutionOption& option : app::resolution_options(settings.format)) heights.emplace_back(option.label);
  if (auto picked = choice(app::highlighted_resolution(settings), heights))
    settings.height = app::resolution_options(settings.format)[*picked].height;
  ui::hint_text(app::output_size_hint(settings, output_width, output_height));

  ui::field_label("Compression");
  const auto levels = app::compression_options(settings.format);
  if (auto picked = ui::segmented_choice(app::highlighted_compression(settings), levels, {}, ""))
    settings.compression = static_cast<std::uint8_t>(*picked);

  if (settings.format == kFormatMp4 && ImGui::CollapsingHeader("Advanced")) {
    ui::field_label("Codec");
    if (auto picked = ui::segmented_choice(app::highlighted_codec(settings), app::codec_labels(), {}, ""))
      settings.codec = app::codec_kinds()[*picked];
    ImGui::Checkbox("Include audio", &settings.include_audio);
  }
}

void export_dialog_footer(app::ExportPanelState& panel, app::EditorState& editor, const ExportPanelServices& services) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  align_right(button_width("Cancel") + spacing + button_width("Export"));
  if (ui::secondary_button("Cancel").clicked) panel.open = false;
  ImGui::SameLine();
  const ui::Response export_button = ui::primary_button("Export");
  if (export_button.hovered) {
    const fs::path output = export_output_path(editor.session, export_output_kind(panel.settings));
    hover_text("Saves " + core::utf8_lossy(output.filename().string()) + " in " +
               core::utf8_lossy(output.parent_path().string()));
  }
  if (!export_button.clicked) return;
  if (services.start_export) {
    services.start_export(editor);
  } else {
    start_export_default(editor, services);
  }
}

void export_result_panel(bool busy_or_done, app::EditorState& editor, const std::optional<PanelPreview>& preview,
                         const ExportPanelServices& services) {
  app::ExportPanelState& panel = editor.export_panel;
  if (!busy_or_done) {
    settings_view(editor, services);
    return;
  }
  const app::ExportPanelView view = app::export_panel_view(panel);
  if (view == app::ExportPanelView::Failure) {
    failure_view(panel);
    return;
  }
  label(app::export_panel_title(panel), 15, colour(ui::kText));
  space(8);
  preview_image(preview, view == app::ExportPanelView::Busy ? 220 : 150);
  if (view == app::ExportPanelView::Busy) {
    busy_view(panel);
  } else {
    result_view(panel, services);
  }
}

}  // namespace kr::studio

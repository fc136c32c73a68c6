#include "studio/loading_card.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "studio/shell_paint.hpp"
#include "ui/icons.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

constexpr float kCardWidth = 400;
constexpr std::uint64_t kLoomDownloadEnd = 500;  // of 1000: the first half is the download

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string whole_seconds_or_minutes(double seconds, const char* seconds_suffix, const char* minutes_suffix) {
  if (seconds < 60) return format("%.0f", std::max(seconds, 1.0)) + seconds_suffix;
  return format("%.0f", std::ceil(seconds / 60)) + minutes_suffix;
}


}  // namespace

std::string card_title(const app::LoadingView& view) {
  if (view.loom) return "Importing from Loom";
  if (view.adding_video) return "Adding video to project";
  if (view.adding) return "Adding project to the end";
  if (view.video_like) return "Importing video";
  return "Importing project";
}

std::string card_subtitle(const app::LoadingView& view) {
  if (view.loom) return view.source.string();
  return view.source.filename().string();
}

std::string card_percentage(double fraction) { return format("%.0f", fraction * 100) + "%"; }

std::string media_duration_text(std::uint64_t milliseconds) {
  return whole_seconds_or_minutes(static_cast<double>(milliseconds) / 1000.0, "s", " min");
}

std::string card_progress_text(const app::LoadingView& view) {
  if (view.loom) return view.done < kLoomDownloadEnd ? "Downloading the video…" : "Making the project…";
  if (view.video_like) return media_duration_text(view.done) + " of " + media_duration_text(view.total);
  return format("%.2f", static_cast<double>(view.done) / 1e9) + " of " +
         format("%.2f", static_cast<double>(view.total) / 1e9) + " GB";
}

std::string card_estimate(bool cancelling, double fraction, double elapsed_seconds) {
  if (cancelling) return "Cancelling…";
  if (fraction > 0.02 && elapsed_seconds > 1.0) {
    const double left = elapsed_seconds / fraction - elapsed_seconds;
    return "About " + whole_seconds_or_minutes(left, "s left", " min left");
  }
  return "Estimating…";
}

std::string card_hint(const app::LoadingView& view) {
  if (view.loom) return "Your Loom video stays as it is. The new project is saved to Kestrova Projects.";
  if (view.adding_video) return "The video goes after the last clip on the timeline. Your video file stays as it is.";
  if (view.adding) {
    return "Its clips go after the last one on the timeline, in this project's background and style. The project "
           "you dropped stays as it is.";
  }
  if (view.video_like) return "Your video stays as it is. The new project is saved to Kestrova Projects.";
  return "Your original project stays as it is. The copy is saved to Kestrova Projects.";
}

void import_cancel_button(bool cancelling, bool& cancel) {
  ImGui::BeginDisabled(cancelling);
  const ui::Response response = ui::secondary_button("Cancel");
  ui::detail::attach_hover_text(response, "Esc");
  ImGui::EndDisabled();
  if (response.clicked) cancel = true;
  if (escape_pressed()) cancel = true;
}

bool import_progress_card(const app::LoadingView& view, double now_seconds) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {10, 0});
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();

  // Header: the icon tile, the title over the subtitle, the percentage.
  painter->AddRectFilled(origin, {origin.x + 40, origin.y + 40}, palette_u32(ui::kSurface2), 7);
  ImVec2 icon_min;
  ImVec2 icon_max;
  ui::icon_square({origin.x + 20, origin.y + 20}, 18, icon_min, icon_max);
  ui::paint_icon(painter, icon_min, icon_max, ui::IconKind::Folder, palette_u32(ui::kAccent));
  const std::string percentage = card_percentage(view.fraction);
  const float percentage_width = ui::text_width(percentage, 15);
  paint_text(painter, percentage, 15, palette_u32(ui::kText),
             {origin.x + kCardWidth - percentage_width, origin.y + (40 - 15) * 0.5f});
  const float column_x = origin.x + 40 + 10;
  const float column_width = std::max(kCardWidth - 50 - percentage_width - 10, 10.0f);
  paint_text(painter, ui::cut_to_width(card_title(view), 15, column_width), 15, palette_u32(ui::kText),
             {column_x, origin.y + 2});
  paint_text(painter, ui::cut_to_width(card_subtitle(view), 12.5f, column_width), 12.5f, palette_u32(ui::kMutedText),
             {column_x, origin.y + 2 + 15 + 3});
  ImGui::Dummy({kCardWidth, 40});
  vertical_space(18);

  // The bar.
  ui::progress_bar_row(static_cast<float>(view.fraction), palette_u32(view.cancelled ? ui::kFaintText : ui::kAccent),
                       kCardWidth);
  vertical_space(10);

  // The status row.
  const ImVec2 status = ImGui::GetCursorScreenPos();
  const std::string estimate = card_estimate(view.cancelled, view.fraction, now_seconds - view.started_seconds);
  paint_text(painter, card_progress_text(view), 12.5f, palette_u32(ui::kMutedText), status);
  paint_text(painter, estimate, 12.5f, palette_u32(ui::kMutedText),
             {status.x + kCardWidth - ui::text_width(estimate, 12.5f), status.y});
  ImGui::Dummy({kCardWidth, 12.5f});
  vertical_space(16);
  const ImVec2 line = ImGui::GetCursorScreenPos();
  painter->AddLine({line.x, line.y + 0.5f}, {line.x + kCardWidth, line.y + 0.5f}, palette_u32(ui::kSurface4), 1);
  ImGui::Dummy({kCardWidth, 1});
  vertical_space(14);

  // The bottom row: the hint, and "Cancel" at the right.
  const ImVec2 row = ImGui::GetCursorScreenPos();
  const std::string hint = card_hint(view);
  const float hint_width = kCardWidth - 100;
  const float hint_height = std::ceil(ui::text_size(hint, 13, hint_width).y) + 4;
  ImGui::BeginChild("##card-hint", {hint_width, hint_height}, false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs);
  ui::hint_text(hint);
  ImGui::EndChild();
  const float cancel_width = ui::text_width("Cancel", 14) + 28;
  ImGui::SetCursorScreenPos({row.x + kCardWidth - cancel_width, row.y});
  bool cancel = false;
  import_cancel_button(view.cancelled, cancel);
  ImGui::SetCursorScreenPos({row.x, row.y + std::max(hint_height, 32.0f)});
  ImGui::Dummy({kCardWidth, 0});
  ImGui::PopStyleVar();
  return cancel;
}

bool show_loading_screen(app::App& app, app::Frame& frame, const app::LoadingView& view) {
  (void)app;
  const ImGuiViewport* screen = ImGui::GetMainViewport();
  const ImVec2 min = screen->Pos;
  const ImVec2 max{min.x + screen->Size.x, min.y + screen->Size.y};
  ImGui::GetBackgroundDrawList()->AddRectFilled(min, max, palette_u32(ui::kWindowBackground));
  if (view.show_card) {
    bool cancel = false;
    if (begin_modal_dialog("##import-progress", IM_COL32(0, 0, 0, 100))) {
      cancel = import_progress_card(view, frame.host.time_seconds());
      end_modal_dialog();
    }
    return cancel;
  }
  // No progress known: a spinner and "Opening <name>".
  const ImVec2 centre = screen->GetCenter();
  ImDrawList* painter = ImGui::GetBackgroundDrawList();
  ui::busy_spinner(painter, {centre.x, centre.y - 22}, 9.5f, palette_u32(ui::kMutedText), 3);
  paint_text_centred(painter, view.spinner_text, 14, palette_u32(ui::kMutedText), {centre.x, centre.y + 10});
  frame.host.request_repaint();
  return false;
}

}  // namespace kr::studio

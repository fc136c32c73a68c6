#include "studio/sidebar/music_track_list.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "library/music/music_credit.hpp"
#include "ui/icons.hpp"
#include "ui/image_loader.hpp"
#include "ui/image_tile.hpp"
#include "ui/progress.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"
#include "ui/widgets_sidebar.hpp"
#include "app/services/shell_open.hpp"
#include "app/sidebar/audio_panel_rules.hpp"
#include "app/sidebar/music_panel_rules.hpp"
#include "studio/menu_parts.hpp"

namespace kr::studio {
namespace {

constexpr float kRowHeight = 52;
constexpr float kSquare = 24;
constexpr float kCover = 40;
constexpr float kTextLeft = 58;
constexpr float kTitlePoints = 14;
constexpr float kSubtitlePoints = 12.5f;
constexpr float kRounding = 4;

ImVec2 shrink(ImVec2 p, float by) { return {p.x + by, p.y + by}; }
ImVec2 grow(ImVec2 p, float by) { return {p.x - by, p.y - by}; }

struct RowMarks {
  bool current = false;
  bool downloading = false;
  bool favorite = false;
  std::optional<float> fraction;  // the known progress while downloading
};

RowMarks row_marks(const library::Track& track, const app::MusicPanelState& state,
                   std::optional<std::string_view> current) {
  RowMarks marks;
  marks.current = app::is_current_track(track, current);
  const auto* download = std::get_if<app::MusicJobDownload>(&state.job);
  marks.downloading = download != nullptr && download->id == track.id;
  marks.favorite = app::is_music_favorite(state, track.id);
  if (marks.downloading) {
    const float progress = state.job_progress->load();
    if (progress >= 0) marks.fraction = std::min(progress, 1.0f);
  }
  return marks;
}

void paint_cover(ImDrawList* list, ImVec2 min, ImVec2 max, const library::Track& track,
                 const app::MusicPanelState& state, const ui::WidgetColours& c) {
  const auto cover = state.cover_files.find(track.id);
  if (cover != state.cover_files.end()) {
    const ui::ImageTexture texture = ui::image_texture(cover->second, kCover);
    if (texture.ready()) {
      const ui::TextureCrop crop = ui::centred_crop(kCover, kCover, static_cast<float>(texture.width),
                                                    static_cast<float>(texture.height));
      list->AddImageRounded(texture.texture, min, max, {crop.u0, crop.v0}, {crop.u1, crop.v1}, IM_COL32_WHITE,
                            kRounding);
      return;
    }
  }
  list->AddRectFilled(min, max, c.surface1, kRounding);
  ui::paint_icon(list, shrink(min, 11), grow(max, 11), ui::IconKind::Speaker, c.faint_text);
}

void paint_cover_overlay(ImDrawList* list, ImVec2 min, ImVec2 max, const RowMarks& marks, bool hovered,
                         const ui::WidgetColours& c) {
  if (marks.downloading) {
    ui::paint_progress_ring(list, min, max, marks.fraction);
  } else if (marks.current) {
    list->AddRectFilled(min, max, IM_COL32(0, 0, 0, 120), kRounding);
    ui::paint_icon(list, shrink(min, 12), grow(max, 12), ui::IconKind::Waveform, c.accent);
  } else if (hovered) {
    list->AddRectFilled(min, max, IM_COL32(0, 0, 0, 140), kRounding);
    ui::paint_icon(list, shrink(min, 12), grow(max, 12), ui::IconKind::Play, ui::kWhite);
  }
}

std::string subtitle_of(const library::Track& track, const RowMarks& marks) {
  if (marks.downloading) return app::music_download_text(marks.fraction.value_or(-1.0f));
  std::string text = track.artist;
  if (const std::optional<std::string> label = library::licence_label_of_url(track.licenseUrl)) {
    text += " \xC2\xB7 " + *label;
  }
  return text;
}

std::string hover_line(const library::Track& track) {
  std::string text = "\"" + track.name + "\" by " + track.artist;
  if (const std::optional<std::string> label = library::licence_label_of_url(track.licenseUrl)) {
    text += " \xC2\xB7 " + *label;
  }
  return text;
}

// The title and subtitle block centred on `centre_y`; true when either was
// cut to `width`.
bool paint_texts(ImDrawList* list, float left, float centre_y, float width, const library::Track& track,
                 const RowMarks& marks, const ui::WidgetColours& c) {
  const std::string title = ui::cut_to_width(track.name, kTitlePoints, width);
  const std::string full_subtitle = subtitle_of(track, marks);
  const std::string subtitle = ui::cut_to_width(full_subtitle, kSubtitlePoints, width);
  const float title_height = ui::font_at_size(kTitlePoints).size;
  const float subtitle_height = ui::font_at_size(kSubtitlePoints).size;
  const float top = centre_y - (title_height + 2 + subtitle_height) * 0.5f;
  draw_text(list, {left, top}, kTitlePoints, marks.current ? c.accent : c.text, title);
  draw_text(list, {left, top + title_height + 2}, kSubtitlePoints, c.muted_text, subtitle);
  return title != track.name || subtitle != full_subtitle ||
         ui::text_width(title, kTitlePoints) >= width - 1 || ui::text_width(subtitle, kSubtitlePoints) >= width - 1;
}

}  // namespace

MusicListReport music_track_row(const library::Track& track, int index, const app::MusicPanelState& state,
                                std::optional<std::string_view> current, platform::ShellOpener& opener) {
  MusicListReport report;
  const RowMarks marks = row_marks(track, state, current);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float right = origin.x + width;
  const float centre = origin.y + kRowHeight * 0.5f;
  ImGui::PushID(index);
  const ImVec2 link_min{right - 28, centre - 12};
  const ImVec2 link_max{right - 4, centre + 12};
  const bool has_page = app::track_has_page(track);
  const ImVec2 heart_min = has_page ? ImVec2{right - 54, centre - 12} : link_min;
  const ImVec2 heart_max{heart_min.x + kSquare, heart_min.y + kSquare};

  // The small squares first, so that they take the pointer from the row.
  const ui::Response link = has_page ? sense_area(ImGui::GetID("link"), link_min, link_max) : ui::Response{};
  const ui::Response heart = sense_area(ImGui::GetID("heart"), heart_min, heart_max);
  const ui::Response row = sense_area(ImGui::GetID("row"), origin, {right, origin.y + kRowHeight});
  ImGui::Dummy({width, kRowHeight});
  const bool hovered = row.hovered || heart.hovered || link.hovered;

  const ui::WidgetColours c = ui::widget_colours();
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (marks.current) {
    list->AddRectFilled(origin, {right, origin.y + kRowHeight}, c.surface2, kRounding);
  } else if (hovered) {
    list->AddRectFilled(origin, {right, origin.y + kRowHeight}, c.surface1, kRounding);
  }
  const ImVec2 cover_min{origin.x + 6, centre - kCover * 0.5f};
  const ImVec2 cover_max{origin.x + 6 + kCover, centre + kCover * 0.5f};
  paint_cover(list, cover_min, cover_max, track, state, c);
  paint_cover_overlay(list, cover_min, cover_max, marks, hovered, c);
  if (has_page) {
    ui::paint_icon(list, shrink(link_min, 6), grow(link_max, 6), ui::IconKind::ExternalLink,
                   link.hovered ? c.text : c.faint_text);
    if (link.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ui::detail::attach_hover_text(link, "Open on Jamendo");
  }
  if (marks.favorite) {
    ui::paint_icon(list, shrink(heart_min, 5), grow(heart_max, 5), ui::IconKind::HeartFilled, c.accent);
  } else if (hovered) {
    ui::paint_icon(list, shrink(heart_min, 5), grow(heart_max, 5), ui::IconKind::Heart,
                   heart.hovered ? c.text : c.faint_text);
  }
  ui::detail::attach_hover_text(heart, marks.favorite ? "Remove from favorites" : "Add to favorites");

  float length_left = heart_min.x - 6;
  if (track.duration > 0) {
    const std::string length = app::minutes_seconds_text(track.duration);
    length_left -= ui::text_width(length, kSubtitlePoints);
    draw_text(list, {length_left, centre - ui::font_at_size(kSubtitlePoints).size * 0.5f}, kSubtitlePoints,
              c.muted_text, length);
  }
  const float text_width = std::max(1.0f, length_left - 12 - (origin.x + kTextLeft));
  const bool cut = paint_texts(list, origin.x + kTextLeft, centre, text_width, track, marks, c);
  if (cut) ui::detail::attach_hover_text(row, hover_line(track));
  ImGui::PopID();

  if (link.clicked) {
    const std::string address = app::track_page_address(track);
    if (ui::is_web_address(address)) app::open_with_shell(address, opener);
  }
  if (heart.clicked) report.heart = track;
  if (row.clicked && !marks.current && app::music_job_idle(state)) report.picked = track;
  return report;
}

MusicListReport music_track_list(std::string_view list_id, std::span<const library::Track> tracks,
                                 const app::MusicPanelState& state, std::optional<std::string_view> current,
                                 platform::ShellOpener& opener) {
  MusicListReport report;
  ImGui::PushID(list_id.data(), list_id.data() + list_id.size());
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 0});
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    MusicListReport row = music_track_row(tracks[i], static_cast<int>(i), state, current, opener);
    if (row.heart) report.heart = std::move(row.heart);
    if (row.picked) report.picked = std::move(row.picked);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  return report;
}

}  // namespace kr::studio

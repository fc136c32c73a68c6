#include "studio/sidebar/library_track_rows.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "library/music/music_track.hpp"
#include "session/assets.hpp"
#include "studio/menu_parts.hpp"
#include "ui/icons.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_check.hpp"
#include "ui/widgets_form.hpp"

namespace kr::studio {
namespace {

// `ui::check_menu_item`'s height, and where its label starts.
constexpr float kRowHeight = 24;
constexpr float kLabelInset = 30;
constexpr float kHeartSide = 22;
constexpr float kHeartCentreInset = 14;
constexpr float kHeartIconInset = 5;
constexpr float kTitlePoints = 14;

bool is_favorite(const library::Library& library, const std::string& base_name) {
  const std::string id = "library:" + base_name;
  return std::any_of(library.favorites.begin(), library.favorites.end(),
                     [&](const library::Track& track) { return track.id == id; });
}

// The heart square of the row starting at `top`, submitted before the row so
// that it takes the pointer and its clicks from it. True when clicked.
bool heart(ImVec2 area_min, ImVec2 area_max, float top, bool favorite) {
  const ImVec2 centre{area_max.x - kHeartCentreInset, top + kRowHeight * 0.5f};
  const ImVec2 min{std::max(centre.x - kHeartSide * 0.5f, area_min.x), centre.y - kHeartSide * 0.5f};
  const ImVec2 max{std::min(centre.x + kHeartSide * 0.5f, area_max.x), centre.y + kHeartSide * 0.5f};
  const ui::Response r = sense_area(ImGui::GetID("heart"), min, max);
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const ui::WidgetColours c = ui::widget_colours();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(area_min, area_max, true);
  const ImVec2 icon_min{centre.x - kHeartSide * 0.5f + kHeartIconInset, centre.y - kHeartSide * 0.5f + kHeartIconInset};
  const ImVec2 icon_max{centre.x + kHeartSide * 0.5f - kHeartIconInset, centre.y + kHeartSide * 0.5f - kHeartIconInset};
  if (favorite) {
    ui::paint_icon(list, icon_min, icon_max, ui::IconKind::HeartFilled, c.accent);
  } else if (r.hovered) {
    ui::paint_icon(list, icon_min, icon_max, ui::IconKind::Heart, c.text);
  }
  list->PopClipRect();
  ui::detail::attach_hover_text(r, favorite ? "Remove from favorites" : "Add to favorites");
  return r.clicked;
}

}  // namespace

std::optional<std::string> library_track_rows(std::span<const std::string> asset_names, std::string_view category,
                                              std::optional<std::string_view> chosen_asset, library::Library& library) {
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  const ImVec2 area_min{start.x, clip.Min.y};
  const ImVec2 area_max{start.x + ImGui::GetContentRegionAvail().x, clip.Max.y};
  const std::optional<std::string> chosen_base =
      chosen_asset ? std::optional(session::asset_base_name(*chosen_asset)) : std::nullopt;
  const std::string folder = std::string(category) + "/";
  std::optional<std::string> picked;
  for (const std::string& name : asset_names) {
    if (!name.starts_with(folder)) continue;
    const std::string base_name = session::asset_base_name(name);
    const bool ticked = chosen_base == base_name;
    const bool favorite = is_favorite(library, base_name);
    ImGui::PushID(name.data(), name.data() + name.size());
    const float top = ImGui::GetCursorScreenPos().y;
    if (heart(area_min, area_max, top, favorite)) {
      library::set_music_favorite(library, library::library_asset_track(name), !favorite);
    }
    const float title_width = area_max.x - kHeartCentreInset - kHeartSide * 0.5f - (start.x + kLabelInset) - 4;
    const std::string title =
        ui::cut_to_width(session::asset_display_title(name), kTitlePoints, std::max(title_width, 1.0f));
    if (ui::check_menu_item(ticked, title).clicked && !ticked) picked = name;
    ImGui::PopID();
  }
  return picked;
}

}  // namespace kr::studio

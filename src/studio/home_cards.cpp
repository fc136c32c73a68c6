#include "studio/home_cards.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/utf8.hpp"
#include "studio/menu_parts.hpp"
#include "ui/icons.hpp"
#include "ui/image_tile.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/progress.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "project/package/package_files.hpp"

namespace kr::studio {

namespace fs = std::filesystem;

namespace {

constexpr float kCardRadius = 8;
constexpr std::size_t kPlaceholderColour = 32;

const app::ThumbnailTexture* find_texture(const app::ProjectThumbnails* thumbnails, const fs::path& package) {
  if (!thumbnails) return nullptr;
  auto it = thumbnails->textures.find(package);
  return it == thumbnails->textures.end() || !it->second.texture ? nullptr : &it->second;
}

bool is_refreshing(const app::ProjectThumbnails* thumbnails, const fs::path& package) {
  return thumbnails && std::ranges::find(thumbnails->refreshing, package) != thumbnails->refreshing.end();
}

// Draws the card at the cursor and gives its right edge.
float draw_card(std::size_t index, const fs::path& package, const app::ProjectThumbnails* thumbnails,
               std::optional<std::size_t> scroll_to, app::PickerAction& action, std::chrono::system_clock::time_point now,
               CardLayout layout) {
  const ui::Palette palette = ui::current_palette();
  const auto colour = [&](std::size_t entry) { return ui::to_imgui_u32(palette[entry]); };
  const app::ThumbnailTexture* texture = find_texture(thumbnails, package);
  const bool refreshing = is_refreshing(thumbnails, package);

  ImGui::PushID(static_cast<int>(index));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 image_min = origin;
  const ImVec2 image_max{origin.x + kProjectCardWidth, origin.y + kProjectCardImageHeight};
  const ImVec2 trash_min{image_max.x - 30, origin.y + 6};
  const ImVec2 trash_max{trash_min.x + 24, trash_min.y + 24};

  // The trash button goes first so that it takes the pointer from the card.
  const ui::Response trash = sense_area(ImGui::GetID("trash"), trash_min, trash_max);
  const ui::Response card = ui::detail::sense_rect(ImGui::GetID("card"), {kProjectCardWidth, kProjectCardHeight});
  const bool hovered = card.hovered || trash.hovered;
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

  ImDrawList* painter = ImGui::GetWindowDrawList();
  if (hovered) {
    painter->AddRectFilled({card.min.x - 4, card.min.y - 4}, {card.max.x + 4, card.max.y + 4}, ui::overlay_fill(14), 12);
  }
  if (texture) {
    const ui::TextureCrop crop = ui::centred_crop(kProjectCardWidth, kProjectCardImageHeight,
                                          static_cast<float>(texture->width), static_cast<float>(texture->height));
    painter->AddImage(texture->texture, image_min, image_max, {crop.u0, crop.v0}, {crop.u1, crop.v1}, ui::kWhite);
  } else {
    painter->AddRectFilled(image_min, image_max, colour(kPlaceholderColour), kCardRadius);
    const std::string_view text = placeholder_text(package);
    const ImVec2 size = ui::text_size(text, 12);
    draw_text(painter, {image_min.x + (kProjectCardWidth - size.x) * 0.5f, image_min.y + (kProjectCardImageHeight - size.y) * 0.5f},
              12, colour(ui::kMutedText), text);
  }
  // The frame's 3-point stroke lies wholly outside the picture.
  painter->AddRect({image_min.x - 1.5f, image_min.y - 1.5f}, {image_max.x + 1.5f, image_max.y + 1.5f},
                   colour(ui::kTranslucent2), kCardRadius + 1.5f, 0, 3);
  if (texture && refreshing) {
    const ImVec2 badge_min{origin.x + 6, image_max.y - 30};
    painter->AddRectFilled(badge_min, {badge_min.x + 24, badge_min.y + 24}, colour(ui::kTranslucent2), 2);
    ui::busy_spinner(painter, {badge_min.x + 12, badge_min.y + 12}, 5.5f, colour(ui::kMutedText));
  }
  if (hovered) {
    painter->AddRectFilled(trash_min, trash_max, colour(trash.hovered ? ui::kError : ui::kTranslucent2), 2);
    ui::paint_icon(painter, {trash_min.x + 5, trash_min.y + 5}, {trash_max.x - 5, trash_max.y - 5}, ui::IconKind::Trash,
                   trash.hovered ? ui::kWhite : colour(ui::kStrongText));
  }
  if (const std::string name = ui::cut_to_width(project_card_name(package), 13, kProjectCardWidth); !name.empty()) {
    draw_text(painter, {origin.x, image_max.y + 8}, 13, colour(ui::kText), name);
  }
  if (const auto age = project_age_line(package, now)) {
    const float height = ui::text_size(*age, 11).y;
    draw_text(painter, {origin.x, card.max.y - 6 - height}, 11, colour(ui::kMutedText), *age);
  }
  ui::detail::attach_hover_text(trash, "Move to Trash");

  if (trash.clicked) {
    action = app::picker_action::MoveToTrash{package};
  } else if (card.clicked) {
    action = app::picker_action::OpenPath{package};
  }
  if (scroll_to == index) {
    if (layout == CardLayout::Row) {
      ImGui::SetScrollFromPosX(origin.x - ImGui::GetWindowPos().x, 0.0f);
    } else {
      ImGui::SetScrollHereY(0.0f);
    }
  }
  ImGui::PopID();
  return card.max.x;
}

}  // namespace

void project_card_grid(std::span<const fs::path> entries, const app::ProjectThumbnails* thumbnails,
                       std::optional<std::size_t> scroll_to, app::PickerAction& action, CardLayout layout) {
  const auto now = std::chrono::system_clock::now();
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float last_right = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && (layout == CardLayout::Row || last_right + spacing + kProjectCardWidth <= right)) {
      ImGui::SameLine(0, spacing);
    }
    last_right = draw_card(i, entries[i], thumbnails, scroll_to, action, now, layout);
  }
}

void home_actions(app::PickerAction& action, ui::RightToLeftRow& row) {
  struct Card {
    ui::IconKind icon;
    std::string_view title;
    std::string_view hover_text;
    app::PickerAction writes;
  };
  const Card cards[] = {
      {ui::IconKind::Folder, "Open", "Open a project, or import a Ruzadevoridi project", app::picker_action::OpenProject{}},
      {ui::IconKind::Plus, "New", "A new project from a screencast or video you already have",
       app::picker_action::NewProject{}},
  };
  for (const Card& card : cards) {
    row.place(ui::home_action_card_size(card.title));
    if (ui::home_action_card(card.icon, card.title, card.hover_text).clicked) action = card.writes;
  }
}

std::string project_card_name(const fs::path& package) { return core::utf8_lossy(package.filename().stem().native()); }

std::string project_age_text(std::chrono::seconds age) {
  const long long seconds = std::max<long long>(age.count(), 0);
  if (seconds < 60) return "Just now";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min ago";
  if (seconds < 86400) return std::to_string(seconds / 3600) + " h ago";
  return std::to_string(seconds / 86400) + " d ago";
}

std::optional<std::string> project_age_line(const fs::path& package, std::chrono::system_clock::time_point now) {
  std::error_code error;
  const fs::file_time_type modified = fs::last_write_time(package / project::kProjectFileName, error);
  if (error) return std::nullopt;
  const auto modified_system = std::chrono::file_clock::to_sys(modified);
  return project_age_text(std::chrono::floor<std::chrono::seconds>(now - modified_system));
}

std::string_view placeholder_text(const fs::path& package) {
  std::error_code error;
  return fs::is_regular_file(package / "QuickLook" / "Preview.png", error) ? "Loading…" : "No preview";
}

}  // namespace kr::studio

#include "studio/sidebar/photo_grid.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "ui/image_tile.hpp"
#include "ui/progress.hpp"

namespace kr::studio {
namespace {

// The ring's fraction for a progress value: none (the spinner) below 0.
std::optional<float> ring_fraction(const core::ProgressCell* progress) {
  const float value = progress != nullptr ? progress->load() : -1.0f;
  if (!(value >= 0)) return std::nullopt;
  return std::min(value, 1.0f);
}

}  // namespace

float photo_tile_side(float available_width, int columns) {
  const int n = std::max(columns, 1);
  return std::max(std::floor((available_width - static_cast<float>(n - 1) * kPhotoGridSpacing) / static_cast<float>(n)), 1.0f);
}

std::string photo_tile_label(const library::Photo& photo, std::optional<std::string_view> downloading_id) {
  if (downloading_id == photo.id) return "Downloading\xE2\x80\xA6";
  return "Photo by " + photo.author.value_or("");
}

std::optional<library::Photo> photo_grid(const PhotoGridState& state, std::optional<std::string_view> current_photo_id,
                                         float tile_side, int columns) {
  const std::size_t per_row = static_cast<std::size_t>(std::max(columns, 1));
  std::optional<library::Photo> picked;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kPhotoGridSpacing, kPhotoGridSpacing});
  for (std::size_t i = 0; i < state.photos.size(); ++i) {
    const library::Photo& photo = state.photos[i];
    if (i % per_row != 0) ImGui::SameLine();
    const bool selected = current_photo_id == photo.id;
    const bool downloading = state.downloading_id == photo.id;
    const auto thumbnail = state.thumbnails.find(photo.id);
    const std::optional<std::filesystem::path> picture =
        thumbnail != state.thumbnails.end() ? std::optional(thumbnail->second) : std::nullopt;
    ImGui::PushID(static_cast<int>(i));
    const ui::Response tile = ui::image_tile(picture, photo_tile_label(photo, state.downloading_id), tile_side, selected);
    ImGui::PopID();
    if (downloading) {
      ui::paint_progress_ring(ImGui::GetWindowDrawList(), tile.min, tile.max, ring_fraction(state.progress));
    } else if (tile.clicked && !selected) {
      picked = photo;
    }
  }
  ImGui::PopStyleVar();
  return picked;
}

}  // namespace kr::studio

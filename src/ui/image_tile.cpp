#include "ui/image_tile.hpp"

#include <algorithm>

#include "ui/image_loader.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets_form.hpp"

namespace kr::ui {
namespace {

constexpr float kTileRounding = 9;
constexpr float kCaptionPoints = 9;

bool strip_suffix(std::string& text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return false;
  text.resize(text.size() - suffix.size());
  return true;
}

}  // namespace

TextureCrop centred_crop(float area_width, float area_height, float texture_width, float texture_height) {
  if (!(area_width > 0 && area_height > 0 && texture_width > 0 && texture_height > 0)) return {};
  const float a = area_width / area_height;
  const float t = texture_width / texture_height;
  if (a < t) return {(1 - a / t) / 2, 0, (1 + a / t) / 2, 1};
  return {0, (1 - t / a) / 2, 1, (1 + t / a) / 2};
}

std::string_view tile_caption(std::string_view label) {
  const std::size_t slash = label.rfind('/');
  return slash == std::string_view::npos ? label : label.substr(slash + 1);
}

std::string tile_hover_text(std::string_view label) {
  std::string text(tile_caption(label));
  while (strip_suffix(text, ".jpg")) {
  }
  while (strip_suffix(text, ".png")) {
  }
  std::replace(text.begin(), text.end(), '-', ' ');
  return text;
}

Response image_tile(const std::optional<std::filesystem::path>& image, std::string_view label, float side,
                    bool selected) {
  const WidgetColours c = widget_colours();
  ImGui::PushID("image-tile");
  const Response r = detail::sense_rect(detail::id_of(label), {side, side});
  ImGui::PopID();
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImageTexture picture = image ? image_texture(*image, side) : ImageTexture{ImageStatus::Failed};
  if (picture.ready()) {
    const TextureCrop crop = centred_crop(1, 1, static_cast<float>(std::max<std::uint32_t>(picture.width, 1)),
                                          static_cast<float>(std::max<std::uint32_t>(picture.height, 1)));
    list->AddImageRounded(picture.texture, r.min, r.max, {crop.u0, crop.v0}, {crop.u1, crop.v1}, kWhite,
                          kTileRounding);
    list->AddRect(r.min, r.max, c.surface4, kTileRounding, 0, 3);
  } else {
    list->AddRectFilled(r.min, r.max, c.surface1, kTileRounding);
    const std::string caption = cut_to_width(tile_caption(label), kCaptionPoints, std::max(side - 8, 1.0f));
    const FontAtSize font = font_at_size(kCaptionPoints);
    const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, caption.c_str());
    list->AddText(font.font, font.size,
                  {(r.min.x + r.max.x - size.x) * 0.5f, (r.min.y + r.max.y - size.y) * 0.5f}, c.muted_text,
                  caption.c_str());
  }
  if (selected) {
    list->AddRect({r.min.x - 1, r.min.y - 1}, {r.max.x + 1, r.max.y + 1}, c.accent, kTileRounding, 0, 2);
  } else if (r.hovered) {
    list->AddRect(r.min, r.max, c.muted_text, kTileRounding, 0, 1.5f);
  }
  detail::attach_hover_text(r, tile_hover_text(label));
  return r;
}

}  // namespace kr::ui

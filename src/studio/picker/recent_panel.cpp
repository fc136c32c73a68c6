#include "studio/picker/recent_panel.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/picker/picker_layout.hpp"
#include "app/picker/preview_loader.hpp"
#include "session/package_preview.hpp"
#include "studio/home_cards.hpp"
#include "studio/menu_parts.hpp"
#include "studio/picker/bar_parts.hpp"
#include "ui/picker_widgets.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kThumbnailRepaint{50};
constexpr std::chrono::milliseconds kGraceRepaint{100};
constexpr float kPanelGap = 8;
constexpr float kPanelRounding = 10;
constexpr float kDotRadius = 3;
constexpr float kDotsAboveBottom = 18;

ImU32 entry(std::size_t n) { return ui::to_imgui_u32(ui::palette_colour(n)); }

bool inside(const app::PointRect& rect, ImVec2 at) {
  return at.x >= rect.x && at.x < rect.x + rect.width && at.y >= rect.y && at.y < rect.y + rect.height;
}

bool rendering(const PickerEnvironment& environment, const fs::path& package) {
  return environment.preview_in_progress ? environment.preview_in_progress(package)
                                         : session::preview_in_progress(package);
}

// A texture for `image` whose last copy releases it; no texture without a
// store (tests).
app::ThumbnailTexture make_texture(const render::RgbaImage& image) {
  app::ThumbnailTexture texture{nullptr, static_cast<int>(image.width), static_cast<int>(image.height), nullptr};
  ui::TextureStore* store = ui::texture_store();
  if (!store || image.pixels.empty()) return texture;
  texture.texture = store->upload(image.pixels.data(), texture.width, texture.height);
  if (texture.texture) {
    texture.owner = std::shared_ptr<void>(texture.texture, [](void* id) {
      if (ui::TextureStore* owner = ui::texture_store()) owner->release(id);
    });
  }
  return texture;
}

void paint_floating_panel(ImDrawList* painter, ImVec2 min, ImVec2 max) {
  painter->AddRectFilled(min, max, entry(ui::kTranslucent2), kPanelRounding);
  painter->AddRect(min, max, entry(ui::kTranslucent3), kPanelRounding);
}

// The dots under the strip; a click asks the strip for the page's first card.
void page_dots(app::PickerState& picker, const app::PageDots& dots, ImVec2 panel_min, ImVec2 panel_max,
               app::AppHost& host) {
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const float middle = (panel_min.x + panel_max.x) / 2;
  const float y = panel_max.y - kDotsAboveBottom;
  for (std::size_t i = 0; i < dots.pages; ++i) {
    const float x = middle + (static_cast<float>(i) - static_cast<float>(dots.pages - 1) / 2) * app::kPageDotPitch;
    ImGui::PushID(static_cast<int>(i));
    const ui::Response dot = sense_area(ImGui::GetID("page_dot"), {x - 7, y - 7}, {x + 7, y + 7});
    ImGui::PopID();
    if (dot.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const ImU32 colour = i == dots.current ? entry(ui::kStrongText) : ui::overlay_fill(dot.hovered ? 120 : 60);
    painter->AddCircleFilled({x, y}, kDotRadius, colour);
    if (dot.clicked) {
      picker.scroll_request = i * dots.per_page;
      host.request_repaint();
    }
  }
}

}  // namespace

std::vector<fs::path> existing_recent_projects(const app::App& app) {
  std::vector<fs::path> existing;
  for (const fs::path& path : app.prefs.recent) {
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found && !error) existing.push_back(path);
  }
  return existing;
}

void keep_thumbnails(const app::App& app, app::PickerState& picker, const PickerEnvironment& environment,
                     app::AppHost& host) {
  if (!picker.thumbnail_loader) {
    picker.thumbnail_loader.emplace();
    picker.thumbnails.emplace();
    std::vector<fs::path> existing = existing_recent_projects(app);
    for (const fs::path& path : existing) {
      if (rendering(environment, path)) picker.thumbnails->refreshing.push_back(path);
    }
    if (!existing.empty()) app::spawn_preview_loader(*picker.thumbnail_loader, std::move(existing));
  }
  if (!picker.thumbnails) picker.thumbnails.emplace();
  app::ProjectThumbnails& thumbnails = *picker.thumbnails;
  std::vector<fs::path> done;
  std::erase_if(thumbnails.refreshing, [&](const fs::path& path) {
    if (rendering(environment, path)) return false;
    done.push_back(path);
    return true;
  });
  if (!done.empty()) app::spawn_preview_loader(*picker.thumbnail_loader, std::move(done));
  for (auto loaded = picker.thumbnail_loader->arrived.try_recv(); loaded.value;
       loaded = picker.thumbnail_loader->arrived.try_recv()) {
    thumbnails.textures[loaded.value->path] = make_texture(loaded.value->image);
  }
  if (picker.thumbnail_loader->running->load() > 0 || !thumbnails.refreshing.empty()) {
    host.request_repaint_after(kThumbnailRepaint);
  }
}

void toggle_recent_panel(app::PickerState& picker, PickerClock::time_point now, app::AppHost& host) {
  picker.panel_open = !picker.panel_open;
  if (!picker.panel_open) picker.panel_closed_at = now;
  host.request_repaint();
}

void recent_panel(const app::App& app, app::PickerState& picker, app::PickerAction& action, app::AppHost& host) {
  if (!picker.panel_open || !picker.bar_rect) {
    picker.panel_rect.reset();
    return;
  }
  const std::vector<fs::path> projects = existing_recent_projects(app);
  const app::PointRect& bar = *picker.bar_rect;
  const float height = app::recent_panel_height(projects.size(), bar.width);
  const app::PointRect panel{bar.x, bar.y - kPanelGap - height, bar.width, height};
  picker.panel_rect = panel;
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  const ImVec2 min{origin.x + panel.x, origin.y + panel.y};
  const ImVec2 max{min.x + panel.width, min.y + panel.height};
  paint_floating_panel(ImGui::GetWindowDrawList(), min, max);

  const float margin = app::kPanelMargin;
  ImGui::SetCursorScreenPos({min.x + margin, min.y + margin});
  const ImGuiWindowFlags plain = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;
  ImGui::BeginChild("##recent-panel", {panel.width - 2 * margin, panel.height - 2 * margin}, false, plain);
  ui::recent_projects_header([&](ui::RightToLeftRow& row) { home_actions(action, row); });
  ImGui::Dummy({0, 6});
  if (projects.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, entry(ui::kMutedText));
    ImGui::TextUnformatted(kNoProjectsText.data(), kNoProjectsText.data() + kNoProjectsText.size());
    ImGui::PopStyleColor();
    ImGui::EndChild();
    return;
  }
  const std::optional<std::size_t> scroll_to = std::exchange(picker.scroll_request, std::nullopt);
  const float strip_height = kProjectCardHeight + ImGui::GetStyle().ScrollbarSize + 2;
  ImGui::BeginChild("##recent-strip", {ImGui::GetContentRegionAvail().x, strip_height}, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar |
                        ImGuiWindowFlags_NoSavedSettings);
  ui::recent_projects_strip([&] {
    project_card_grid(projects, &*picker.thumbnails, scroll_to, action, CardLayout::Row);
  });
  const ImGuiWindow* strip = ImGui::GetCurrentWindow();
  const float visible = strip->InnerRect.GetWidth();
  const float offset = ImGui::GetScrollX();
  const float content = visible + ImGui::GetScrollMaxX();
  ImGui::EndChild();
  // The dots belong to the panel's child, which would keep the pointer from
  // them were they its parent's.
  const app::PageDots dots =
      app::strip_page_dots(projects.size(), content, visible, offset, ImGui::GetStyle().ItemSpacing.x);
  page_dots(picker, dots, min, max, host);
  ImGui::EndChild();
}

bool keep_panel_height(app::PickerState& picker, PickerClock::time_point now, app::AppHost& host) {
  if (!picker.panel_closed_at) return false;
  const ImVec2 pointer = ImGui::GetMousePos();
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  const bool over_bar = picker.bar_rect && ImGui::IsMousePosValid() &&
                        inside(*picker.bar_rect, {pointer.x - origin.x, pointer.y - origin.y});
  if (now - *picker.panel_closed_at < kPanelCloseGrace || over_bar) {
    host.request_repaint_after(kGraceRepaint);
    return true;
  }
  picker.panel_closed_at.reset();
  return false;
}

void close_recent_panel_when_left(app::PickerState& picker, const app::PickerAction& action, bool toggled,
                                  PickerClock::time_point now, app::AppHost& host) {
  if (!picker.panel_open) return;
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  bool leave = escape;
  if (!toggled) {
    const bool acted = !std::holds_alternative<app::picker_action::None>(action) &&
                       !std::holds_alternative<app::picker_action::MoveToTrash>(action);
    const ImVec2 pointer = ImGui::GetMousePos();
    const ImVec2 origin = ImGui::GetMainViewport()->Pos;
    const bool outside = !ImGui::IsMousePosValid() || !picker.panel_rect ||
                         !inside(*picker.panel_rect, {pointer.x - origin.x, pointer.y - origin.y});
    leave |= acted || (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && outside) || any_menu_open();
  }
  if (!leave) return;
  picker.panel_open = false;
  picker.panel_closed_at = now;
  host.request_repaint();
}

}  // namespace kr::studio

#include "studio/host/capture_overlays_sdl.hpp"

#include <imgui.h>

#include <string>

#include "studio/area_select/area_selection_overlay.hpp"
#include "studio/extra_window.hpp"
#include "studio/window_select/window_selection_overlay.hpp"
#include "ui/widget_host.hpp"

namespace kr::studio {

// One overlay's extra window with the display's still picture.
struct SdlOverlayWindows::Window {
  std::unique_ptr<ExtraWindow> window;
  ImTextureID backdrop = nullptr;
  app::OverlayDisplay display;

  ~Window() {
    if (backdrop != nullptr && ui::texture_store() != nullptr) ui::texture_store()->release(backdrop);
  }

  // Uploads the still picture once there is one.
  void take_backdrop(const std::optional<platform::Screenshot>& picture) {
    if (backdrop != nullptr || !picture || picture->width == 0 || picture->height == 0 || !ui::texture_store()) return;
    backdrop = ui::texture_store()->upload(picture->rgba.data(), static_cast<int>(picture->width),
                                           static_cast<int>(picture->height));
  }
};

namespace {

// A frame of the overlay `w` with its still picture beneath: `draw` paints
// over the picture, the frame ends with the object.
class OverlayFrame {
 public:
  explicit OverlayFrame(SdlOverlayWindows::Window& w) : frame_(*w.window), origin_(w.window->position()) {
    draw_ = ImGui::GetBackgroundDrawList();
    if (w.backdrop != nullptr) draw_->AddImage(w.backdrop, {0, 0}, frame_.size());
  }
  ~OverlayFrame() { frame_.end(); }
  OverlayFrame(const OverlayFrame&) = delete;
  OverlayFrame& operator=(const OverlayFrame&) = delete;

  ImDrawList* draw() const { return draw_; }
  const ExtraWindowInput& input() const { return frame_.input(); }
  ImVec2 size() const { return frame_.size(); }
  app::PointPos origin() const { return origin_; }

 private:
  ExtraFrame frame_;
  app::PointPos origin_;
  ImDrawList* draw_ = nullptr;
};

}  // namespace

SdlOverlayWindows::SdlOverlayWindows() = default;

SdlOverlayWindows::~SdlOverlayWindows() {
  area_.reset();
  window_.reset();
}

SdlOverlayWindows::Window* SdlOverlayWindows::window_for(std::string_view title, const app::OverlayDisplay& display) {
  std::unique_ptr<Window>& slot = title == app::kAreaOverlayTitle ? area_ : window_;
  if (slot) return slot.get();
  ExtraWindowOptions options;
  options.title = std::string(title);
  options.rect = display.rect;
  options.pixels_per_point = static_cast<float>(display.scale > 0 ? display.scale : 1);
  options.focus_when_shown = true;
  auto w = std::make_unique<Window>();
  w->display = display;
  w->window = ExtraWindow::open(options);
  if (!w->window) return nullptr;
  slot = std::move(w);
  return slot.get();
}

app::OverlayAnswer SdlOverlayWindows::show_area(app::AreaSelect& overlay) {
  Window* w = window_for(app::kAreaOverlayTitle, overlay.display);
  if (w == nullptr) return app::overlay_answer::Cancelled{};
  w->take_backdrop(overlay.backdrop);
  OverlayFrame frame(*w);
  return area_selection_overlay(frame.draw(), frame.size(), frame.origin(), frame.input(), overlay);
}

app::OverlayAnswer SdlOverlayWindows::show_window(app::WindowSelect& overlay) {
  Window* w = window_for(app::kWindowOverlayTitle, overlay.display);
  if (w == nullptr) return app::overlay_answer::Cancelled{};
  w->take_backdrop(overlay.backdrop);
  OverlayFrame frame(*w);
  return window_selection_overlay(frame.draw(), frame.size(), frame.origin(), frame.input(), overlay);
}

void SdlOverlayWindows::close(std::string_view title) {
  if (title == app::kAreaOverlayTitle) {
    area_.reset();
  } else {
    window_.reset();
  }
}

std::uint64_t SdlOverlayWindows::native_window(std::string_view title) const {
  const std::unique_ptr<Window>& slot = title == app::kAreaOverlayTitle ? area_ : window_;
  return slot ? slot->window->native_window() : 0;
}

}  // namespace kr::studio

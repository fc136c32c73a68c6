#include "app/frame/window_shape.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log.hpp"

namespace kr::app {

namespace {

std::shared_ptr<spdlog::logger> log() { return core::logger("kestrova::window-shape"); }

std::int32_t to_pixel(double value) {
  constexpr double kLimit = 1 << 30;
  return static_cast<std::int32_t>(std::clamp(value, -kLimit, kLimit));
}

// Appends the bands of one rounded rectangle.
void append_rounded(const ShapeEntry& entry, std::vector<platform::ShapeRect>& out) {
  const std::int32_t width = entry.right - entry.left;
  const std::int32_t height = entry.bottom - entry.top;
  if (width <= 0 || height <= 0) return;
  const double radius = std::clamp(entry.diameter, 0, std::min(width, height)) / 2.0;
  // The first column inside on each side, per row; equal rows form a band.
  std::int32_t band_top = 0;
  std::int32_t band_inset = -1;
  const auto flush = [&](std::int32_t row_end) {
    if (band_inset >= 0 && row_end > band_top && width - 2 * band_inset > 0) {
      out.push_back({entry.left + band_inset, entry.top + band_top, width - 2 * band_inset, row_end - band_top});
    }
  };
  for (std::int32_t row = 0; row < height; ++row) {
    const double centre = row + 0.5;
    double from_corner = 0;
    if (centre < radius) {
      from_corner = radius - centre;
    } else if (centre > height - radius) {
      from_corner = centre - (height - radius);
    }
    std::int32_t inset = 0;
    if (from_corner > 0) {
      const double chord = std::sqrt(std::max(0.0, radius * radius - from_corner * from_corner));
      inset = static_cast<std::int32_t>(std::ceil(radius - chord - 0.5));
    }
    if (inset != band_inset) {
      flush(row);
      band_top = row;
      band_inset = inset;
    }
  }
  flush(height);
}

}  // namespace

PointRect default_picker_bar(const App& app) {
  const PointSize window = picker_window_size(app, app.picker_height);
  return {0, std::max(0.0f, window.height - kPickerHeight), kPickerWidth, kPickerHeight};
}

std::optional<std::vector<RoundedRect>> wanted_window_shape(const App& app, std::span<const PointRect> toolkit_areas) {
  if (app.full_window) return std::nullopt;
  std::vector<RoundedRect> rects;
  if (const auto* recording = std::get_if<RecordingScreen>(&app.screen)) {
    for (const PointRect& controls : recording->state.controls_rects) rects.push_back({controls, kShapeCornerRadius});
    if (rects.empty())
      rects.push_back({{0, 0, kRecordingControlsSize.width, kRecordingControlsSize.height}, kShapeCornerRadius});
  } else if (const auto* picker = std::get_if<PickerScreen>(&app.screen)) {
    rects.push_back({picker->state.bar_rect.value_or(default_picker_bar(app)), kShapeCornerRadius});
    if (picker->state.panel_rect) rects.push_back({*picker->state.panel_rect, kShapeCornerRadius});
    if (picker->state.notice_rect) rects.push_back({*picker->state.notice_rect, kNoticeCornerRadius});
  } else {
    return std::nullopt;
  }
  for (const PointRect& area : toolkit_areas) rects.push_back({area, 0});
  return rects;
}

std::vector<ShapeEntry> shape_entries(std::span<const RoundedRect> rects, float pixels_per_point) {
  std::vector<ShapeEntry> entries;
  const double p = pixels_per_point;
  for (const RoundedRect& rounded : rects) {
    const PointRect& r = rounded.rect;
    if (!(r.width > 0) || !(r.height > 0)) continue;
    ShapeEntry entry;
    entry.left = to_pixel(std::floor(r.x * p));
    entry.top = to_pixel(std::floor(r.y * p));
    entry.right = std::max(to_pixel(std::ceil((r.x + r.width) * p)), entry.left + 1);
    entry.bottom = std::max(to_pixel(std::ceil((r.y + r.height) * p)), entry.top + 1);
    entry.diameter = to_pixel(std::round(2.0 * rounded.radius * p));
    entries.push_back(entry);
  }
  return entries;
}

std::vector<platform::ShapeRect> shape_rectangles(std::span<const ShapeEntry> entries) {
  std::vector<platform::ShapeRect> out;
  for (const ShapeEntry& entry : entries) append_rounded(entry, out);
  return out;
}

void apply_window_shape(App& app, WindowShapeState& state) {
  if (!app.window_shape) return;
  std::optional<std::vector<ShapeEntry>> wanted;
  if (auto rects = wanted_window_shape(app, state.toolkit_areas ? state.toolkit_areas() : std::vector<PointRect>{})) {
    wanted = shape_entries(*rects, state.pixels_per_point ? state.pixels_per_point() : 1.0f);
    if (wanted->empty()) return;
  }
  if (state.applied_any && state.applied == wanted) return;
  if (!state.shape) {
    if (state.open_failed) return;
    auto opened = state.open(*app.window_shape);
    if (!opened) {
      state.open_failed = true;
      log()->warn("the main window cannot be shaped: {}", opened.error().text());
      return;
    }
    state.shape = std::move(*opened);
  }
  Result<void> done = wanted ? state.shape->set_rectangles(shape_rectangles(*wanted)) : state.shape->clear();
  if (!done) {
    log()->debug("the window system refused the window's shape: {}", done.error().text());
    return;
  }
  state.applied_any = true;
  state.applied = std::move(wanted);
}

FrameHooks::Step window_shape_step(std::shared_ptr<WindowShapeState> state) {
  return [state = std::move(state)](App& app, Frame&) { apply_window_shape(app, *state); };
}

}  // namespace kr::app

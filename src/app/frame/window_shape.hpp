#pragma once
// The shape of the main window while it is the compact bar. The window is
// frameless and see-through and stands taller than the bar (so pop-ups fit
// above it); on an X server with the SHAPE extension the native window is cut
// to what is drawn — the bar, its open pop-up, and every menu, tooltip or
// window the toolkit shows — so the empty rest neither shows nor catches the
// pointer. The full window (editor, loading, new project) has no shape.
//
// The frame update runs `window_shape_step` last in every frame
// (FrameHooks::window_shape). The shape is only sent when it changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "platform/window_shape.hpp"
#include "app/shell/app.hpp"

namespace kr::app {

// A rectangle to show, in points of the main window, with the radius of its
// rounded corners.
struct RoundedRect {
  PointRect rect;
  float radius = 0;
  friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

// One rounded rectangle of the shape in whole window pixels: left and top
// inside, right and bottom outside, and the corners' diameter.
struct ShapeEntry {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t diameter = 0;
  friend bool operator==(const ShapeEntry&, const ShapeEntry&) = default;
};

// The corner radius of the bar, the recording controls and the pop-up.
inline constexpr float kShapeCornerRadius = 10;
// The corner radius of the picker's notice pill.
inline constexpr float kNoticeCornerRadius = 8;
// Where the start picker's bar is taken to be until it reports where it
// drew: across the bottom of the picker's window (pop-ups open above it).
PointRect default_picker_bar(const App& app);

// What the window should show this frame: none for the whole window (the
// full window mode, or any screen but the picker and the recording
// controls), else the bar (or the controls), the picker's open panel and its
// notice pill with rounded corners and, after them, `toolkit_areas` (everything else the
// toolkit shows in the window this frame) with square corners.
std::optional<std::vector<RoundedRect>> wanted_window_shape(const App& app, std::span<const PointRect> toolkit_areas);

// The rectangles in pixels at `pixels_per_point`: left/top rounded down,
// right/bottom up and at least one pixel past left/top, the diameter
// round(2 · radius · pixels_per_point). Rectangles without area are left out.
std::vector<ShapeEntry> shape_entries(std::span<const RoundedRect> rects, float pixels_per_point);

// The pixel rectangles whose union covers the rounded rectangles of
// `entries`: the middle of each as one band, each corner row (or run of equal
// rows) as a narrower one. A pixel is inside when its centre is.
std::vector<platform::ShapeRect> shape_rectangles(std::span<const ShapeEntry> entries);

// The shape of the window as last applied, kept between frames.
struct WindowShapeState {
  // Opens the shape of the native window; the X server's by default.
  std::function<Result<std::unique_ptr<platform::WindowShape>>(const NativeWindow&)> open =
      [](const NativeWindow& window) { return platform::open_x11_window_shape(window.x11_window); };
  // The window's pixels per point this frame.
  std::function<float()> pixels_per_point = [] { return 1.0f; };
  // The areas the toolkit shows in the window this frame (points).
  std::function<std::vector<PointRect>()> toolkit_areas;

  std::unique_ptr<platform::WindowShape> shape;
  bool open_failed = false;
  // What was applied last: nothing yet (false), then none for the whole
  // window or the entries.
  bool applied_any = false;
  std::optional<std::vector<ShapeEntry>> applied;
};

// Fits the native window's shape to this frame's wanted shape, when the
// App has a native window. Nothing is sent when the result equals what was
// applied last, or when a wanted shape has no rectangle with area left; a
// shape the window system refuses is not remembered, so the next frame tries
// again.
void apply_window_shape(App& app, WindowShapeState& state);

// The frame update's window-shape step over `state`.
FrameHooks::Step window_shape_step(std::shared_ptr<WindowShapeState> state);

}  // namespace kr::app

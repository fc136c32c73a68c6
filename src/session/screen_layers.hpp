#pragma once
// The screen recording's look in a frame: its drop shadow, border and
// rounded corners, and the phone or tablet drawn around it when the project
// asks for a device frame.
//
// Lengths the configuration gives (blur, distance, border, corner radius)
// are layout units, in which the frame is 1000 units high; `k` is the
// frame's height in pixels over 1000.

#include <optional>
#include <vector>

#include "project/config/config.hpp"
#include "project/config/values.hpp"
#include "render/layer.hpp"
#include "render/texture.hpp"

namespace kr::session {

// The drop shadow of the screen (and of the camera): black, offset by
// `distance` along `angle` (degrees, clockwise from the x axis), feathered
// by `blur` (at least half a pixel), as opaque as `intensity`, fading out
// 2 × blur + distance pixels from the caster when `isDirectional` is set.
// None when `intensity` is not above 2^-150 (it would be 0 as a 32-bit float).
std::optional<render::LayerShadow> frame_shadow(const project::Shadow& shadow, double k);

struct ScreenBorder {
  float width = 0;
  render::Rgba color;
};

// The screen's border: `size` × k pixels wide in the inset's colour (black
// when it does not read) with the inset's `alpha`. None when `size` is not
// above 0.
std::optional<ScreenBorder> screen_border(const project::ScreenInset& inset, double k);

// How far the view is zoomed in: the width of the frame's zoom viewport over
// the screen's unzoomed width (at least 0.000001).
double screen_zoom_factor(double viewport_width, double unzoomed_width);

// The screen's corner radius in pixels: `screen_border_radius` grows and
// shrinks with the zoom.
float screen_corner_radius(double screen_border_radius, double zoom_factor, double k);

// What the screen draws in one frame.
struct ScreenStage {
  // The device's body shapes, drawn under the screen; empty without a device.
  std::vector<render::Layer> body;
  // The screen picture; none when the screen is not drawn.
  std::optional<render::Layer::Textured> screen;
  // The device's shapes drawn over the screen (a phone's camera cut-out),
  // after the click effects.
  std::vector<render::Layer> overlay;
  // Where the recording is drawn, output pixels, and its corner radius: the
  // device's content rectangle with a device. Masks, click effects, the
  // cursor and the canvas's hit testing use these.
  project::Rect screen_rect;
  float screen_radius = 0;
  bool device_drawn = false;
};

// The screen as one frame draws it.
//
// `screen_rect` is the frame's screen rectangle in pixels (the zoom
// viewport × k), `zoom_factor` from `screen_zoom_factor`, `texture` and `uv`
// the screen source's current texture and the screen part's rectangle of it.
// Without `screen_drawn` (a full-screen camera) nothing is drawn and no
// device either.
//
// A device is drawn when the configuration's device `frameKey` is set and
// reads, and `enableMockup` holds. Its body shapes become solid layers in
// order; the first whose rectangle is exactly the device's casts the
// screen's shadow. The recording then goes into the device's content
// rectangle with its corner radius, without shadow or border of its own.
ScreenStage screen_stage(const project::Config& config, double k, const project::Rect& screen_rect,
                         double zoom_factor, const render::GpuImage& texture, const render::Rect& uv,
                         bool screen_drawn);

// Appends the screen's group of layers in drawing order: the device's body,
// the screen, `between` (the masks, backdrop effects and click effects, in
// the caller's order), then the device's overlay shapes.
void append_screen_group(std::vector<render::Layer>& layers, ScreenStage stage, std::vector<render::Layer> between);

}  // namespace kr::session

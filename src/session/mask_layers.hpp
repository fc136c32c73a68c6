#pragma once
// Masks and backdrop effects over the screen: blur masks that smear a
// sensitive area, highlight masks that dim all but some rectangles, and the
// blur and darkening the visible overlays ask of the screen behind them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "media/reader.hpp"
#include "project/document/items.hpp"
#include "render/layer.hpp"
#include "render/texture.hpp"
#include "session/track_layers.hpp"

namespace kr::session {

// The screen as this frame draws it, for the effects over it.
struct MaskScreen {
  project::Rect rect;  // output pixels
  float radius = 0;    // its corner radius
  project::Rect uv;    // the screen part's rectangle of the picture
  render::GpuImage texture;  // the screen source's current texture
  const media::Frame* frame = nullptr;  // its pixels, when it holds a frame
  double recording_width = 1;   // the recording's size in pixels
  double recording_height = 1;
};

// The average colour of the frame's pixels around `uv` (a rectangle of
// the texture, fractions): 100 samples along the edges of the rectangle
// grown by 2 pixels, clamped to the picture. Black (alpha 1) without a
// frame or with too few pixels.
render::Rgba surrounding_color(const media::Frame* frame, std::uint32_t texture_width, std::uint32_t texture_height,
                               const render::Rect& uv);

// The layers of `masks` that are enabled and hold `source_ms` (start
// included, end not), in order: a highlight mask dims the screen except its
// rectangles; a blur mask blurs each of its rectangles of some size, pulled
// halfway toward the colour around it.
std::vector<render::Layer> mask_layers(std::span<const project::Mask> masks, double source_ms,
                                       const MaskScreen& screen);

// The strongest backdrop blur and dimming of `items` (each clamped to 0..1
// and weighed by the item's opacity): a blur of the whole screen (up to 28
// texture pixels per 1000 rows), then a black veil of 0.7 × the dimming.
std::vector<render::Layer> backdrop_layers(std::span<const VisibleTrackItem> items, const MaskScreen& screen);

}  // namespace kr::session

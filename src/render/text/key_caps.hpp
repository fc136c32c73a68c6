#pragma once
// Shortcut key caps: a row of caps, one per key, on a rounded translucent
// panel.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/color.hpp"
#include "render/text/embedded_fonts.hpp"
#include "render/text/raster.hpp"

namespace kr::render {

struct ShortcutKeys {
  std::vector<std::string> keys;  // one label per cap, left to right
  Rgba text_color;                // labels and cap fill
  Rgba background;                // the panel
  float key_height = 0;           // pixels; at least 4
  float max_width = 0;
  FontChoice font = FontChoice::SansSerif;
};

struct KeyCapSizes {
  std::vector<float> widths;        // of each cap
  std::vector<float> label_widths;  // of each label
  float gap = 0;
  float total = 0;                  // 2 gaps around the row, gaps between caps, the caps
};

// Cap sizes at key height `a`: labels in the family at 0.52a, each cap
// max(label width + 0.6a, a) wide (never narrower than high), gaps of 0.16a.
KeyCapSizes measure_key_caps(std::span<const std::string> keys, FontChoice family, float a);

// Draws the caps; none when there are no keys, when the key height is below 4,
// or when the family has no embedded face. A row wider than `max_width`
// shrinks, but never below 0.2 of the key height.
std::optional<TextImage> render_shortcut_keys(const ShortcutKeys& request);

}  // namespace kr::render

#include "render/text/texture_fit.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/log.hpp"

namespace kr::render {
namespace {

struct Axis {
  std::uint32_t from;
  std::uint32_t to;
};

// One output sample's source span: the source samples [first, last] with
// their weights.
struct Footprint {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Footprint> footprints(Axis axis) {
  std::vector<Footprint> out(axis.to);
  const double ratio = static_cast<double>(axis.from) / axis.to;
  for (std::uint32_t j = 0; j < axis.to; ++j) {
    const double begin = j * ratio, end = (j + 1) * ratio;
    const auto first = static_cast<std::uint32_t>(std::floor(begin));
    const auto last = std::min(static_cast<std::uint32_t>(std::ceil(end)), axis.from);
    out[j].first = first;
    for (std::uint32_t i = first; i < last; ++i) {
      const double overlap = std::min(end, i + 1.0) - std::max(begin, static_cast<double>(i));
      out[j].weights.push_back(static_cast<float>(overlap / ratio));
    }
  }
  return out;
}

}  // namespace

FittedTextImage fit_texture_limit(TextImage image, std::uint32_t max_dimension) {
  FittedTextImage out;
  out.layout_width = image.width;
  out.layout_height = image.height;
  if (max_dimension == 0 || (image.width <= max_dimension && image.height <= max_dimension)) {
    out.image = std::move(image);
    return out;
  }
  const double scale = static_cast<double>(max_dimension) / std::max(image.width, image.height);
  auto scaled_side = [&](std::uint32_t side) {
    return std::clamp(static_cast<std::uint32_t>(std::lround(side * scale)), 1u, max_dimension);
  };
  const std::uint32_t w = scaled_side(image.width), h = scaled_side(image.height);
  core::logger("kr_render::text")
      ->warn("A text picture of {}x{} pixels exceeds the texture limit of {}; it is scaled down to {}x{}.",
             image.width, image.height, max_dimension, w, h);

  const std::vector<Footprint> across = footprints({image.width, w});
  const std::vector<Footprint> down = footprints({image.height, h});
  // Horizontal pass into floats, then vertical into bytes.
  std::vector<float> rows(static_cast<std::size_t>(w) * image.height * 4, 0.0f);
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      float* dst = rows.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      for (std::size_t k = 0; k < across[x].weights.size(); ++k) {
        const std::uint8_t* src = image.pixel(across[x].first + static_cast<std::uint32_t>(k), y);
        for (int c = 0; c < 4; ++c) dst[c] += across[x].weights[k] * static_cast<float>(src[c]);
      }
    }
  TextImage result = TextImage::transparent(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < down[y].weights.size(); ++k) {
        const float* src = rows.data() + (static_cast<std::size_t>(down[y].first + k) * w + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += down[y].weights[k] * src[c];
      }
      std::uint8_t* dst = result.pixel(x, y);
      for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>(std::clamp(std::round(sum[c]), 0.0f, 255.0f));
    }
  out.image = std::move(result);
  out.scaled = true;
  return out;
}

}  // namespace kr::render

#include "render/resize.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kr::render {
namespace {

// The taps of one output sample along one axis: the first source index and
// the normalised weights of the source samples from there on.
struct Taps {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::size_t weights = 0;  // index into Axis::weights
};

struct Axis {
  std::vector<Taps> taps;
  std::vector<float> weights;
  std::uint32_t max_count = 0;
};

// A filter kernel: its weight at distance d (in source samples at scale 1)
// and the distance beyond which it is 0.
struct Kernel {
  double (*weight)(double);
  double radius;
};

double triangle(double d) { return std::max(0.0, 1.0 - std::abs(d)); }

double sinc(double x) {
  if (x == 0) return 1;
  const double px = 3.14159265358979323846 * x;
  return std::sin(px) / px;
}

double lanczos3(double d) { return std::abs(d) < 3 ? sinc(d) * sinc(d / 3) : 0.0; }

// The sample grids are aligned at pixel centres: output sample i sits at
// source position (i + 0.5) × ratio. The kernel is stretched by the
// reduction so that it covers every source sample.
Axis make_axis(std::uint32_t source, std::uint32_t target, Kernel kernel) {
  Axis axis;
  axis.taps.resize(target);
  const double ratio = static_cast<double>(source) / target;
  const double scale = std::max(ratio, 1.0);
  const double support = scale * kernel.radius;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (i + 0.5) * ratio;
    auto left = static_cast<std::int64_t>(std::floor(centre - support));
    auto right = static_cast<std::int64_t>(std::ceil(centre + support));
    left = std::clamp<std::int64_t>(left, 0, source - 1);
    right = std::clamp<std::int64_t>(right, left + 1, source);
    Taps& t = axis.taps[i];
    t.first = static_cast<std::uint32_t>(left);
    t.weights = axis.weights.size();
    double sum = 0;
    for (std::int64_t s = left; s < right; ++s) {
      const double d = (static_cast<double>(s) + 0.5 - centre) / scale;
      const double w = kernel.weight(d);
      axis.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    t.count = static_cast<std::uint32_t>(right - left);
    // A window too narrow to hold weight (never for a real reduction) falls
    // back to the nearest sample.
    if (sum <= 1e-9) {
      std::fill(axis.weights.begin() + static_cast<std::ptrdiff_t>(t.weights), axis.weights.end(), 0.0f);
      const auto nearest = std::clamp<std::int64_t>(static_cast<std::int64_t>(centre), left, right - 1);
      axis.weights[t.weights + static_cast<std::size_t>(nearest - left)] = 1.0f;
      sum = 1;
    }
    for (std::uint32_t k = 0; k < t.count; ++k) axis.weights[t.weights + k] = static_cast<float>(axis.weights[t.weights + k] / sum);
    axis.max_count = std::max(axis.max_count, t.count);
  }
  return axis;
}

// Nearest byte, halves up; a kernel with negative lobes can overshoot either end.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// One row, already resampled down into floats, resampled across into bytes,
// with the channel count fixed at compile time so the inner loop unrolls.
template <unsigned C>
void resample_across(const float* row, std::uint8_t* out, const Axis& across) {
  for (std::size_t x = 0; x < across.taps.size(); ++x) {
    const Taps& t = across.taps[x];
    const float* w = across.weights.data() + t.weights;
    const float* s = row + static_cast<std::size_t>(t.first) * C;
    float acc[C] = {};
    for (std::uint32_t k = 0; k < t.count; ++k, s += C)
      for (unsigned c = 0; c < C; ++c) acc[c] += w[k] * s[c];
    for (unsigned c = 0; c < C; ++c) out[x * C + c] = to_byte(acc[c]);
  }
}

std::vector<std::uint8_t> resize_with(Kernel kernel, std::span<const std::uint8_t> pixels, std::uint32_t width,
                                      std::uint32_t height, unsigned channels, std::uint32_t new_width,
                                      std::uint32_t new_height) {
  const Axis across = make_axis(width, new_width, kernel);
  const Axis down = make_axis(height, new_height, kernel);
  const std::size_t source_row = static_cast<std::size_t>(width) * channels;
  const std::size_t target_row = static_cast<std::size_t>(new_width) * channels;

  // Down first, one output row at a time, over whole source rows (contiguous
  // and vectorisable), then across that one row of floats: the per-pixel
  // gather runs over the smaller number of rows.
  std::vector<std::uint8_t> result(static_cast<std::size_t>(new_height) * target_row);
  std::vector<float> row(source_row);
  for (std::uint32_t y = 0; y < new_height; ++y) {
    const Taps& t = down.taps[y];
    const float* w = down.weights.data() + t.weights;
    std::fill(row.begin(), row.end(), 0.0f);
    for (std::uint32_t k = 0; k < t.count; ++k) {
      const std::uint8_t* __restrict src = pixels.data() + static_cast<std::size_t>(t.first + k) * source_row;
      float* __restrict acc = row.data();
      const float wk = w[k];
      for (std::size_t i = 0; i < source_row; ++i) acc[i] += wk * static_cast<float>(src[i]);
    }
    std::uint8_t* out = result.data() + static_cast<std::size_t>(y) * target_row;
    switch (channels) {
      case 1: resample_across<1>(row.data(), out, across); break;
      case 2: resample_across<2>(row.data(), out, across); break;
      case 3: resample_across<3>(row.data(), out, across); break;
      default: resample_across<4>(row.data(), out, across); break;
    }
  }
  return result;
}

}  // namespace

std::vector<std::uint8_t> resize_triangle(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                          std::uint32_t height, unsigned channels, std::uint32_t new_width,
                                          std::uint32_t new_height) {
  return resize_with({&triangle, 1.0}, pixels, width, height, channels, new_width, new_height);
}

std::vector<std::uint8_t> resize_lanczos3(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                          std::uint32_t height, unsigned channels, std::uint32_t new_width,
                                          std::uint32_t new_height) {
  return resize_with({&lanczos3, 3.0}, pixels, width, height, channels, new_width, new_height);
}

}  // namespace kr::render

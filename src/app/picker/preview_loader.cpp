#include "app/picker/preview_loader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/files.hpp"

namespace kr::app {

namespace {

constexpr double kLargestSide = std::numeric_limits<std::uint32_t>::max();

std::uint32_t scaled_side(double side, double ratio) {
  return static_cast<std::uint32_t>(std::clamp(std::round(side * ratio), 1.0, kLargestSide));
}

// Which source pixels along one axis make one target pixel: shrinking, the
// sum of `count` pixels from `first` (each source pixel counted once over
// all targets); enlarging (`count` 0), `first` and `second` mixed by
// `fraction` 256ths.
struct AxisSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t second = 0;
  std::uint32_t fraction = 0;

  // What the span's values add up to, in units of one source value.
  std::uint32_t weight() const { return count == 0 ? 256 : count; }
};

std::vector<AxisSpan> axis_spans(std::uint32_t source, std::uint32_t target) {
  std::vector<AxisSpan> spans(target);
  for (std::uint32_t i = 0; i < target; ++i) {
    if (target <= source) {
      const auto lo = static_cast<std::uint32_t>(std::uint64_t{i} * source / target);
      const auto hi = static_cast<std::uint32_t>(std::uint64_t{i + 1} * source / target);
      spans[i] = {lo, hi - lo, lo, 0};
    } else {
      const double at = std::clamp((i + 0.5) * source / target - 0.5, 0.0, source - 1.0);
      const auto left = static_cast<std::uint32_t>(at);
      spans[i] = {left, 0, std::min(left + 1, source - 1), static_cast<std::uint32_t>(std::lround((at - left) * 256))};
    }
  }
  return spans;
}

// Into `out`, one row of `image` resampled down along `span`: per value the
// span's sum (a whole row at a time, which the compiler vectorises).
void sum_rows(const render::RgbaImage& image, const AxisSpan& span, std::uint32_t* out) {
  const std::size_t row_values = std::size_t{image.width} * 4;
  const auto row = [&](std::uint32_t y) { return image.pixels.data() + y * row_values; };
  if (span.count == 0) {
    const std::uint8_t* a = row(span.first);
    const std::uint8_t* b = row(span.second);
    const std::uint32_t wa = 256 - span.fraction;
    const std::uint32_t wb = span.fraction;
    for (std::size_t i = 0; i < row_values; ++i) out[i] = a[i] * wa + b[i] * wb;
    return;
  }
  const std::uint8_t* first = row(span.first);
  for (std::size_t i = 0; i < row_values; ++i) out[i] = first[i];
  for (std::uint32_t k = 1; k < span.count; ++k) {
    const std::uint8_t* source = row(span.first + k);
    for (std::size_t i = 0; i < row_values; ++i) out[i] += source[i];
  }
}

// One row of sums resampled across into `target` (RGBA8): each value the
// sum over the span divided by both spans' weights, rounded. The sums fit
// 32 bits for pictures within `kPreviewImageLimits`.
void resample_row(const std::uint32_t* row, std::span<const AxisSpan> spans, std::span<const float> inverse_weights,
                  float row_inverse_weight, std::uint8_t* target) {
  for (std::size_t x = 0; x < spans.size(); ++x) {
    const AxisSpan& span = spans[x];
    std::uint32_t sum[4] = {0, 0, 0, 0};
    if (span.count == 0) {
      const std::uint32_t* a = row + std::size_t{span.first} * 4;
      const std::uint32_t* b = row + std::size_t{span.second} * 4;
      for (int c = 0; c < 4; ++c) sum[c] = a[c] * (256 - span.fraction) + b[c] * span.fraction;
    } else {
      const std::uint32_t* at = row + std::size_t{span.first} * 4;
      for (std::uint32_t k = 0; k < span.count; ++k, at += 4) {
        for (int c = 0; c < 4; ++c) sum[c] += at[c];
      }
    }
    const float scale = inverse_weights[x] * row_inverse_weight;
    for (int c = 0; c < 4; ++c) {
      *target++ = static_cast<std::uint8_t>(std::min(static_cast<float>(sum[c]) * scale + 0.5f, 255.0f));
    }
  }
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height) {
  const double across = static_cast<double>(kThumbnailWidth) / width;
  const double down = static_cast<double>(kThumbnailHeight) / height;
  const double ratio = std::fmin(across, down);  // a ratio that is not a number gives way to the other
  const double w = std::round(width * ratio);
  const double h = std::round(height * ratio);
  // A side too large for 32 bits is the largest one, and the other follows it.
  if (w > kLargestSide) return {std::numeric_limits<std::uint32_t>::max(), scaled_side(height, kLargestSide / width)};
  if (h > kLargestSide) return {scaled_side(width, kLargestSide / height), std::numeric_limits<std::uint32_t>::max()};
  return {scaled_side(width, ratio), scaled_side(height, ratio)};
}

render::RgbaImage thumbnail_rgba(const render::RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  const std::vector<AxisSpan> down = axis_spans(image.height, height);
  const std::vector<AxisSpan> across = axis_spans(image.width, width);
  std::vector<float> inverse_weights(across.size());
  for (std::size_t x = 0; x < across.size(); ++x) inverse_weights[x] = 1.0f / static_cast<float>(across[x].weight());
  render::RgbaImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t{width} * height * 4);
  // Each target row: down first, then across the one row of sums.
  std::vector<std::uint32_t> sums(std::size_t{image.width} * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    sum_rows(image, down[y], sums.data());
    resample_row(sums.data(), across, inverse_weights, 1.0f / static_cast<float>(down[y].weight()),
                 out.pixels.data() + std::size_t{y} * width * 4);
  }
  return out;
}

std::optional<render::RgbaImage> load_package_thumbnail(const std::filesystem::path& package) {
  auto bytes = core::read_file_below(package, kPreviewImagePath, kPreviewFileLimit);
  if (!bytes) return std::nullopt;
  auto decoded = render::decode_image_rgba(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), kPreviewImageLimits);
  if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
  const auto [width, height] = thumbnail_size(decoded->width, decoded->height);
  return thumbnail_rgba(*decoded, width, height);
}

void spawn_preview_loader(ThumbnailLoader& loader, std::vector<std::filesystem::path> packages) {
  loader.running->fetch_add(1);
  const bool started = core::spawn_detached(
      "preview-loader", [sender = loader.results, packages = std::move(packages), running = loader.running]() mutable {
        run_preview_loader(std::move(sender), std::move(packages), std::move(running));
      });
  if (!started) loader.running->fetch_sub(1);
}

void run_preview_loader(core::Sender<LoadedThumbnail> sender, std::vector<std::filesystem::path> packages,
                        std::shared_ptr<std::atomic<std::uint32_t>> running) {
  struct CountDown {
    std::atomic<std::uint32_t>& running;
    ~CountDown() { running.fetch_sub(1); }
  } count_down{*running};
  for (std::filesystem::path& package : packages) {
    std::optional<render::RgbaImage> image = load_package_thumbnail(package);
    if (!image) continue;
    if (!sender.send(LoadedThumbnail{std::move(package), std::move(*image)})) return;
  }
}

}  // namespace kr::app

#include "session/output_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr::session {
namespace {

constexpr double kWide = 16.0 / 9.0;
// A picture counts as 16:9 from just below the exact ratio on, so that a
// size rounded to whole pixels (1366 x 768) does not get a frame of its own.
constexpr double kWideEnough = 1.7777777767777776;
constexpr double kFrameHeight = 1000;
constexpr double kMaxPixels = 4294967295.0;

// A pixel count: rounded, at least 2, at most 2^32 - 1; not a number gives 2.
double pixel_count(double value) {
  const double rounded = std::round(value);
  if (!(rounded >= 2)) return 2;
  return std::min(rounded, kMaxPixels);
}

// `value` when it is a finite number, else `fallback`.
double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

project::Rect shown_picture(const RecordedArea& area, const project::Rect& crop) {
  return {area.x + area.width * crop.x, area.y + area.height * crop.y, area.width * crop.width,
          area.height * crop.height};
}

double picture_aspect(const project::Rect& uv, std::uint32_t width, std::uint32_t height) {
  const double aspect = pixel_count(uv.width * width) / pixel_count(uv.height * height);
  return std::isnormal(aspect) && aspect > 0 ? aspect : kWide;
}

double frame_aspect(const project::OutputConfig& output, double picture) {
  if (!output.aspectRatio.is_auto()) {
    const double ratio = output.aspectRatio.ratio;
    if (std::isfinite(ratio) && ratio > 0) return ratio;
  }
  if (picture >= kWideEnough) return kWide;
  const double q = std::max(finite_or(output.paddingRatio01, 0), 0.0);
  return std::clamp((2 * q + picture) / (2 * q + 1), 1.0, 2.4);
}

ScreenLayout part_layout(const project::OutputConfig& output, double canvas_width, double picture) {
  const double p = std::clamp(finite_or(output.paddingRatio01, 0), 0.0, 0.45);
  const double pad = p * std::min(kFrameHeight / (1 + 2 * p), canvas_width / (picture + 2 * p));
  const double inner_width = canvas_width - 2 * pad;
  const double inner_height = kFrameHeight - 2 * pad;
  const bool narrower = picture < inner_width / inner_height;
  // Fitted, the picture touches the area on its longer side; covering, on
  // its shorter one.
  const bool fill_height = output.avoidEmptyZoomArea ? !narrower : narrower;
  const double width = fill_height ? picture * inner_height : inner_width;
  const double height = fill_height ? inner_height : inner_width / picture;

  ScreenLayout layout;
  layout.canvas = {0, 0, canvas_width, kFrameHeight};
  layout.area = {pad, pad, inner_width, inner_height};
  layout.screen = {(inner_width - width) / 2 + pad, (inner_height - height) / 2 + pad, width, height};
  layout.screen_aspect = picture;
  return layout;
}

}  // namespace

std::vector<RecordedArea> recorded_areas(std::span<const project::Part> parts) {
  std::vector<RecordedArea> areas;
  areas.reserve(parts.size());
  for (const project::Part& part : parts)
    areas.push_back({part.rect01.x, part.rect01.y, part.rect01.width, part.rect01.height, part.startMs});
  return areas;
}

RecordedArea recorded_area_at(std::span<const RecordedArea> areas, double source_ms) {
  if (areas.empty()) return RecordedArea{};
  std::size_t index = 0;
  for (std::size_t i = 1; i < areas.size(); ++i)
    if (areas[i].start_ms <= source_ms) index = i;
  return areas[index];
}

std::size_t screen_part_index_at(std::span<const ScreenPart> parts, double source_ms) {
  std::size_t index = 0;
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (parts[i].start_ms <= source_ms) index = i;
  return index;
}

OutputLayout session_output_size(const project::Config& config, std::uint32_t width, std::uint32_t height,
                                 std::span<const RecordedArea> areas) {
  const project::Rect& crop = config.crop.rect01;
  const auto shape = [&](const RecordedArea& area, double start_ms, double canvas_width) {
    ScreenPart part;
    part.uv = shown_picture(area, crop);
    part.start_ms = start_ms;
    part.layout = part_layout(config.output, canvas_width, picture_aspect(part.uv, width, height));
    return part;
  };

  const project::Rect first_uv = shown_picture(recorded_area_at(areas, 0), crop);
  const double canvas_width = frame_aspect(config.output, picture_aspect(first_uv, width, height)) * kFrameHeight;

  OutputLayout out;
  out.parts.push_back(shape(recorded_area_at(areas, 0), 0, canvas_width));
  for (std::size_t i = 1; i < areas.size(); ++i)
    out.parts.push_back(shape(recorded_area_at(areas, areas[i].start_ms), areas[i].start_ms, canvas_width));
  out.layout = out.parts.front().layout;
  return out;
}

}  // namespace kr::session

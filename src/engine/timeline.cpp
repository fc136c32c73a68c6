#include "engine/timeline.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/utf8.hpp"

namespace kr::engine {

namespace {

constexpr std::size_t kNoSegment = std::numeric_limits<std::size_t>::max();

// max(value, 0) with a value that is not a number counting as 0.
double non_negative(double value) { return value > 0 ? value : 0; }

Segment segment_of(const project::Slice& slice, std::size_t index, double start) {
  Segment segment;
  segment.slice_index = index;
  segment.output_start_ms = start;
  double length = 0;
  if (slice.krCard) {
    length = non_negative(slice.krCard->durationMs);
    segment.source_start_ms = slice.sourceStartMs;
    segment.source_end_ms = slice.sourceStartMs;
    segment.time_scale = 1;
    segment.held = true;
  } else {
    const double scale = slice.timeScale > 0 ? slice.timeScale : 1;
    // The outer guard only matters for a scale of infinity times a length of
    // 0, which must not make the segment end NaN.
    length = non_negative(scale * non_negative(slice.sourceEndMs - slice.sourceStartMs));
    segment.source_start_ms = slice.sourceStartMs;
    segment.source_end_ms = slice.sourceEndMs;
    segment.time_scale = scale;
  }
  segment.output_end_ms = start + length;
  return segment;
}

// True when the segment plays a non-empty range of the recording.
bool plays_source(const Segment& segment) {
  return !segment.held && segment.source_start_ms < segment.source_end_ms;
}

// A finite decimal number: an optional sign, digits with an optional point,
// an optional exponent, and nothing else.
std::optional<double> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);  // from_chars takes a '-' only
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> positive_side(std::string_view text) {
  auto value = parse_decimal(core::trim_unicode_white_space(text));
  if (value && *value > 0) return value;
  return std::nullopt;
}

}  // namespace

double SegmentList::output_length_ms() const {
  return segments_.empty() ? 0 : segments_.back().output_end_ms;
}

// Cuts the source axis at every end of a played range, then hands each
// elementary piece to the first segment in list order that covers it. The
// `next_free` links skip the pieces already owned, so each piece is visited
// once however much the ranges overlap.
void SegmentList::build_source_index() {
  source_points_.clear();
  source_owner_.clear();
  for (const Segment& segment : segments_) {
    if (!plays_source(segment)) continue;
    source_points_.push_back(segment.source_start_ms);
    source_points_.push_back(segment.source_end_ms);
  }
  std::sort(source_points_.begin(), source_points_.end());
  source_points_.erase(std::unique(source_points_.begin(), source_points_.end()),
                       source_points_.end());
  if (source_points_.size() < 2) {
    source_points_.clear();
    return;
  }
  const std::size_t pieces = source_points_.size() - 1;
  source_owner_.assign(pieces, kNoSegment);
  std::vector<std::size_t> next_free(pieces + 1);
  for (std::size_t j = 0; j <= pieces; ++j) next_free[j] = j;
  auto find_free = [&](std::size_t j) {
    std::size_t root = j;
    while (next_free[root] != root) root = next_free[root];
    while (next_free[j] != root) j = std::exchange(next_free[j], root);
    return root;
  };
  const auto point_index = [&](double value) {
    return static_cast<std::size_t>(
        std::lower_bound(source_points_.begin(), source_points_.end(), value) -
        source_points_.begin());
  };
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const Segment& segment = segments_[i];
    if (!plays_source(segment)) continue;
    const std::size_t last = point_index(segment.source_end_ms);
    for (std::size_t j = find_free(point_index(segment.source_start_ms)); j < last;
         j = find_free(j)) {
      source_owner_[j] = i;
      next_free[j] = j + 1;
    }
  }
}

SegmentList timeline_segments(std::span<const project::Slice> slices) {
  SegmentList list;
  list.segments_.reserve(slices.size());
  double running = 0;
  for (std::size_t i = 0; i < slices.size(); ++i) {
    list.segments_.push_back(segment_of(slices[i], i, running));
    running = list.segments_.back().output_end_ms;
  }
  list.build_source_index();
  return list;
}

std::optional<std::size_t> segment_index_at(const SegmentList& segments, double output_ms) {
  if (segments.empty()) return std::nullopt;
  const double c = non_negative(output_ms);
  const auto found = std::upper_bound(
      segments.begin(), segments.end(), c,
      [](double time, const Segment& segment) { return time < segment.output_end_ms; });
  if (found == segments.end()) return segments.size() - 1;
  return static_cast<std::size_t>(found - segments.begin());
}

std::optional<double> timeline_source_time(const SegmentList& segments, double output_ms) {
  const auto index = segment_index_at(segments, output_ms);
  if (!index) return std::nullopt;
  const Segment& segment = segments[*index];
  if (segment.held) return segment.source_start_ms;
  const double into =
      std::clamp(output_ms, segment.output_start_ms, segment.output_end_ms) - segment.output_start_ms;
  return segment.source_start_ms + into / segment.time_scale;
}

std::optional<double> timeline_output_time(const SegmentList& segments, double source_ms) {
  const auto placement = timeline_output_placement(segments, source_ms);
  if (!placement) return std::nullopt;
  return placement->output_ms;
}

std::optional<OutputPlacement> timeline_output_placement(const SegmentList& segments, double source_ms) {
  const auto& points = segments.source_points_;
  const auto after = std::upper_bound(points.begin(), points.end(), source_ms);
  if (after == points.begin()) return std::nullopt;
  const auto piece = static_cast<std::size_t>(after - points.begin()) - 1;
  if (piece >= segments.source_owner_.size()) return std::nullopt;
  const std::size_t owner = segments.source_owner_[piece];
  if (owner == kNoSegment) return std::nullopt;
  const Segment& segment = segments[owner];
  return OutputPlacement{segment.output_start_ms + (source_ms - segment.source_start_ms) * segment.time_scale, owner};
}

std::optional<double> clip_output_start(const project::Clip& clip, const SegmentList& segments) {
  if (clip.link) return timeline_output_time(segments, clip.link->sourceMs);
  return clip.outputStartMs;
}

double clip_output_length(const project::Clip& clip) {
  const double speed = clip.speed > 0.01 ? clip.speed : 0.01;
  return non_negative(clip.sourceEndMs - clip.sourceStartMs) / speed;
}

TimeAnchor card_at_time(const project::Scene& scene, const SegmentList& segments,
                        double output_ms) {
  const auto index = segment_index_at(segments, output_ms);
  if (!index) return {};
  const Segment& segment = segments[*index];
  if (!segment.held) return {*timeline_source_time(segments, output_ms), std::nullopt};
  TimeAnchor anchor{segment.source_start_ms, std::nullopt};
  if (segment.slice_index < scene.slices.size()) anchor.card = scene.slices[segment.slice_index].id;
  return anchor;
}

std::optional<ActiveTransition> transition_at(std::span<const project::Slice> slices,
                                              const SegmentList& segments, double output_ms) {
  const auto index = segment_index_at(segments, output_ms);
  if (!index) return std::nullopt;
  const Segment& segment = segments[*index];
  if (segment.slice_index >= slices.size()) return std::nullopt;
  const auto& transition = slices[segment.slice_index].krTransition;
  if (!transition) return std::nullopt;
  double length = std::clamp(transition->durationMs, 1.0, 2000.0);
  if (segment.length_ms() < length) length = segment.length_ms();
  const double progress = (output_ms - segment.output_start_ms) / length;
  if (!(progress >= 0 && progress < 1)) return std::nullopt;
  // A progress just below 1 may round up to 1 as a float; keep it below.
  const float below_one = std::nextafter(1.0f, 0.0f);
  return ActiveTransition{transition->kind, segment.slice_index,
                          std::min(static_cast<float>(progress), below_one)};
}

std::optional<double> parse_aspect_ratio(std::string_view text) {
  std::size_t split = text.find(':');
  if (split == std::string_view::npos) split = text.find('/');
  if (split == std::string_view::npos) return std::nullopt;
  const auto width = positive_side(text.substr(0, split));
  const auto height = positive_side(text.substr(split + 1));
  if (!width || !height) return std::nullopt;
  return *width / *height;
}

}  // namespace kr::engine

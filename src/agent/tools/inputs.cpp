#include "agent/tools/inputs.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "agent/bridge/value_lists.hpp"
#include "agent/tools/clock_text.hpp"
#include "core/utf8.hpp"

namespace kr::agent {
namespace {

std::string number_error(std::string_view key) { return "`" + std::string(key) + "` must be a number"; }

constexpr std::array<std::string_view, 10> kAnimKinds = {
    "none", "fade", "blur", "words", "rise", "zoom", "slide-left", "slide-right", "slide-up",
    "slide-down"};

constexpr double kAnimDefaultMs = 450;

// Clamps without std::clamp's precondition; the bounds come from callers.
double limit(double value, double lo, double hi) { return std::min(std::max(value, lo), hi); }

TextResult<void> apply_anim_change(std::optional<project::ClipAnim>& anim, const core::Json& input,
                                   std::string_view key) {
  KR_TRY_ASSIGN(const AnimChange change, anim_from_input(input, key));
  switch (change.kind) {
    case AnimChange::Kind::Keep: break;
    case AnimChange::Kind::Remove: anim.reset(); break;
    case AnimChange::Kind::Set: anim = project::ClipAnim{change.anim_kind, kAnimDefaultMs}; break;
  }
  return {};
}

}  // namespace

std::optional<double> json_finite_number(const core::Json& value) {
  double number = 0;
  // Unsigned first: nlohmann also hands out an unsigned number as a signed
  // one, reinterpreting values above INT64_MAX.
  if (const auto* u = value.get_ptr<const core::Json::number_unsigned_t*>()) {
    number = static_cast<double>(*u);
  } else if (const auto* i = value.get_ptr<const core::Json::number_integer_t*>()) {
    number = static_cast<double>(*i);
  } else if (const auto* f = value.get_ptr<const core::Json::number_float_t*>()) {
    number = *f;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

TextResult<double> input_required_f64(const core::Json& input, std::string_view key) {
  const core::Json* member = core::json_member(input, key);
  if (!member) return fail(number_error(key));
  const auto number = json_finite_number(*member);
  if (!number) return fail(number_error(key));
  return *number;
}

TextResult<std::optional<double>> input_optional_f64(const core::Json& input,
                                                     std::string_view key) {
  const core::Json* member = core::json_member(input, key);
  if (!member || member->is_null()) return std::optional<double>();
  const auto number = json_finite_number(*member);
  if (!number) return fail(number_error(key));
  return number;
}

std::optional<bool> input_bool(const core::Json& input, std::string_view key) {
  const core::Json* member = core::json_member(input, key);
  if (!member) return std::nullopt;
  const auto* flag = member->get_ptr<const core::Json::boolean_t*>();
  if (!flag) return std::nullopt;
  return *flag;
}

std::optional<std::string_view> input_text(const core::Json& input, std::string_view key) {
  const core::Json* member = core::json_member(input, key);
  if (!member) return std::nullopt;
  const auto* text = member->get_ptr<const std::string*>();
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

TextResult<std::string> input_required_text(const core::Json& input, std::string_view key) {
  const auto text = input_text(input, key);
  if (!text) return fail("`" + std::string(key) + "` is required");
  return std::string(*text);
}

TextResult<std::optional<std::string_view>> input_optional_str(
    const core::Json& input, std::string_view key, std::span<const std::string_view> allowed) {
  const auto text = input_text(input, key);
  if (!text) return std::optional<std::string_view>();
  for (std::string_view word : allowed) {
    if (word == *text) return std::optional<std::string_view>(word);
  }
  std::string message = "unknown " + std::string(key) + " " + std::string(*text) + " (";
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    if (i > 0) message += ", ";
    message += allowed[i];
  }
  return fail(message + ")");
}

TextResult<project::Point> point_from_input(const core::Json& target) {
  KR_TRY_ASSIGN(const double x, input_required_f64(target, "x"));
  KR_TRY_ASSIGN(const double y, input_required_f64(target, "y"));
  return project::Point{limit(x, 0, 1), limit(y, 0, 1)};
}

TextResult<std::optional<std::string>> layout_from_input(const core::Json& input) {
  const auto type = input_text(input, "type");
  if (!type) return std::optional<std::string>();
  if (std::find(kLayoutKindNames.begin(), kLayoutKindNames.end(), *type) == kLayoutKindNames.end()) {
    return fail("unknown layout " + std::string(*type));
  }
  return std::optional<std::string>(std::string(*type));
}

TextResult<std::optional<std::string>> mask_from_input(const core::Json& input) {
  const auto kind = input_text(input, "kind");
  if (!kind) return std::optional<std::string>();
  if (*kind == "blur") return std::optional<std::string>("sensitive-data");
  if (*kind == "highlight") return std::optional<std::string>("highlight");
  return fail("unknown mask kind " + std::string(*kind) + " (blur or highlight)");
}

TextResult<project::Rect> area_from_input(const core::Json& item, double frame_width,
                                          double frame_height) {
  KR_TRY_ASSIGN(const double x, input_required_f64(item, "x"));
  KR_TRY_ASSIGN(const double y, input_required_f64(item, "y"));
  KR_TRY_ASSIGN(const double width, input_required_f64(item, "width"));
  KR_TRY_ASSIGN(const double height, input_required_f64(item, "height"));
  // An area starting past 0.99 would leave less than its smallest size before
  // the frame's edge: it moves back until that size fits.
  const double left = limit(x, 0, 0.99);
  const double top = limit(y, 0, 0.99);
  const double w = limit(width, 0.01, 1 - left);
  const double h = limit(height, 0.01, 1 - top);
  return project::Rect{std::round(left * frame_width), std::round(top * frame_height),
                       std::max(std::round(w * frame_width), 1.0),
                       std::max(std::round(h * frame_height), 1.0)};
}

TextResult<RangePair> range_from_input(const core::Json& item) {
  KR_TRY_ASSIGN(const double start, input_required_f64(item, "start_ms"));
  KR_TRY_ASSIGN(const double end, input_required_f64(item, "end_ms"));
  return RangePair{start, end};
}

TextResult<std::vector<RangePair>> collect_input_ranges(std::span<const core::Json> items) {
  std::vector<RangePair> ranges;
  ranges.reserve(items.size());
  for (const core::Json& item : items) {
    KR_TRY_ASSIGN(const RangePair range, range_from_input(item));
    ranges.push_back(range);
  }
  return ranges;
}

TextResult<double> map_time_to_source(double t, const engine::SegmentList& segments,
                                      double duration) {
  const double at = std::min(std::max(t, 0.0), std::max(duration - 1, 0.0));
  const auto source = engine::timeline_source_time(segments, at);
  if (!source) return fail(format_clock_ms(std::max(t, 0.0)) + " is outside the video");
  return *source;
}

TextResult<std::vector<double>> collect_source_times(std::span<const double> times,
                                                     const engine::SegmentList& segments,
                                                     double duration) {
  std::vector<double> sources;
  sources.reserve(times.size());
  for (double t : times) {
    KR_TRY_ASSIGN(const double source, map_time_to_source(t, segments, duration));
    sources.push_back(source);
  }
  return sources;
}

TextResult<std::string> title_from_input(const core::Json& input) {
  const auto title = input_text(input, "title");
  if (!title) return fail("`title` is required");
  const std::string_view trimmed = core::trim_unicode_white_space(*title);
  if (trimmed.empty()) return fail("`title` is required");
  return std::string(trimmed);
}

std::span<const std::string_view> title_anim_kind_names() { return kAnimKinds; }

TextResult<AnimChange> anim_from_input(const core::Json& input, std::string_view key) {
  KR_TRY_ASSIGN(const auto kind, input_optional_str(input, key, kAnimKinds));
  if (!kind) return AnimChange{};
  if (*kind == "none") return AnimChange{AnimChange::Kind::Remove, {}};
  return AnimChange{AnimChange::Kind::Set, std::string(*kind)};
}

TextResult<void> read_title_anim_input(project::Clip& clip, const core::Json& input) {
  KR_TRY(apply_anim_change(clip.animIn, input, "anim_in"));
  KR_TRY(apply_anim_change(clip.animOut, input, "anim_out"));
  KR_TRY_ASSIGN(const auto duration, input_optional_f64(input, "anim_ms"));
  if (duration) {
    const double ms = limit(*duration, 100, 2000);
    if (clip.animIn) clip.animIn->durationMs = ms;
    if (clip.animOut) clip.animOut->durationMs = ms;
  }
  return {};
}

}  // namespace kr::agent

#include "agent/layers/layer_inputs.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "agent/tools/inputs.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "project/timeline/scene_lists.hpp"

namespace kr::agent {
namespace {

constexpr std::array<std::string_view, 4> kFonts = {"sans-serif", "heavy", "serif", "mono"};
constexpr std::array<std::string_view, 3> kAligns = {"left", "center", "right"};
constexpr std::array<std::string_view, 7> kPlacements = {"full",   "center", "pip-br", "pip-bl",
                                                         "pip-tr", "pip-tl", "custom"};

// Limits without std::clamp's precondition on the bounds.
double limit(double value, double lo, double hi) { return std::min(std::max(value, lo), hi); }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A word option stored into `field` when given.
TextResult<void> read_word(std::string& field, const core::Json& input, std::string_view key,
                           std::span<const std::string_view> words) {
  KR_TRY_ASSIGN(const auto word, input_optional_str(input, key, words));
  if (word) field = std::string(*word);
  return {};
}

TextResult<void> read_color(std::string& field, const core::Json& input, std::string_view key) {
  KR_TRY_ASSIGN(auto color, input_optional_color(input, key));
  if (color) field = std::move(*color);
  return {};
}

// An optional number limited to lo..hi into `field`.
TextResult<void> read_limited(double& field, const core::Json& input, std::string_view key,
                              double lo, double hi) {
  KR_TRY_ASSIGN(const auto number, input_optional_f64(input, key));
  if (number) field = limit(*number, lo, hi);
  return {};
}

// One side of a rect: the position limited to 0..1, the extent to what is
// left of the frame after it, but never below 0.02 (so a position above 0.98
// keeps its place and gets a strip of 0.02).
std::pair<double, double> rect_side(double position, double extent) {
  const double start = limit(position, 0, 1);
  return {start, std::max(std::min(extent, 1 - start), 0.02)};
}

}  // namespace

std::span<const std::string_view> title_font_names() { return kFonts; }
std::span<const std::string_view> title_align_names() { return kAligns; }
std::span<const std::string_view> overlay_placement_names() { return kPlacements; }

TextResult<std::optional<std::string>> input_optional_color(const core::Json& input,
                                                            std::string_view key) {
  const auto text = input_text(input, key);
  if (!text) return std::optional<std::string>();
  const bool well_formed = text->size() == 7 && (*text)[0] == '#' &&
                           std::all_of(text->begin() + 1, text->end(), is_hex_digit);
  if (!well_formed) {
    return fail("`" + std::string(key) + "` must be #rrggbb, not " + std::string(*text));
  }
  return std::optional<std::string>(core::ascii_lower(*text));
}

TextResult<void> read_text_style_input(project::TextStyle& style, const core::Json& input) {
  if (const auto content = input_text(input, "content")) {
    if (core::trim_unicode_white_space(*content).empty()) return fail("`content` is empty");
    style.content = std::string(*content);
  }
  if (const auto subtitle = input_text(input, "subtitle")) style.subtitle = std::string(*subtitle);
  KR_TRY(read_word(style.font, input, "font", kFonts));
  KR_TRY(read_limited(style.sizeRatio, input, "size_ratio", 0.02, 0.2));
  KR_TRY(read_color(style.color, input, "color"));
  KR_TRY(read_color(style.accentColor, input, "accent_color"));
  KR_TRY(read_word(style.align, input, "align", kAligns));
  if (const core::Json* position = core::json_member(input, "position");
      position && !position->is_null()) {
    KR_TRY_ASSIGN(style.position01, point_from_input(*position));
  }
  if (const core::Json* shadow = core::json_member(input, "shadow")) {
    if (shadow->is_boolean()) {
      style.shadow = shadow->get<bool>();
    } else {
      const auto number = json_finite_number(*shadow);
      style.shadow = number && *number > 0;
    }
  }
  return {};
}

TextResult<void> read_overlay_placement_input(project::Clip& clip, const core::Json& input) {
  KR_TRY_ASSIGN(const auto word, input_optional_str(input, "placement", kPlacements));
  if (word) clip.placement = std::string(*word);
  if (const core::Json* rect = core::json_member(input, "rect"); rect && !rect->is_null()) {
    KR_TRY_ASSIGN(const double x, input_required_f64(*rect, "x"));
    KR_TRY_ASSIGN(const double y, input_required_f64(*rect, "y"));
    KR_TRY_ASSIGN(const double width, input_required_f64(*rect, "width"));
    const auto [left, w] = rect_side(x, width);
    KR_TRY_ASSIGN(const double height, input_required_f64(*rect, "height"));
    const auto [top, h] = rect_side(y, height);
    clip.rect01 = project::Rect{left, top, w, h};
    clip.placement = "custom";
  }
  KR_TRY(read_limited(clip.cornerRatio, input, "corner_ratio", 0, 0.5));
  if (const core::Json* shadow = core::json_member(input, "shadow")) {
    double value = 0;
    if (shadow->is_boolean()) {
      value = shadow->get<bool>() ? 0.5 : 0;
    } else if (const auto number = json_finite_number(*shadow)) {
      value = *number;
    }
    clip.shadow = limit(value, 0, 1);
  }
  KR_TRY(read_limited(clip.backdropBlur, input, "backdrop_blur", 0, 1));
  KR_TRY(read_limited(clip.backdropDim, input, "backdrop_dim", 0, 1));
  return {};
}

void json_object_extend(core::Json& target, const core::Json& source) {
  if (!target.is_object() || !source.is_object()) return;
  for (const auto& [key, value] : source.items()) target[key] = value;
}

void add_scene_media_item(project::Scene& scene, project::MediaItem item) {
  std::vector<project::MediaItem> media = project::read_scene_media(scene);
  for (const project::MediaItem& present : media) {
    if (present.id == item.id) return;
  }
  media.push_back(std::move(item));
  project::write_scene_media(scene, std::move(media));
}

}  // namespace kr::agent

#include "project/config/output.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "core/unicode_case.hpp"
#include "core/utf8.hpp"

namespace kr::project {

template <>
struct RecordSchema<OutputConfig> {
  using R = OutputConfig;
  static constexpr std::string_view name = "OutputConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("aspectRatio", &R::aspectRatio),
      field("paddingRatio01", &R::paddingRatio01),
      field("avoidEmptyZoomArea", &R::avoidEmptyZoomArea),
  };
};

namespace {

// A decimal number: an optional sign, digits with an optional point and an
// optional exponent (also inf, infinity and nan, which the callers refuse as
// not finite). Nothing else may stand in the text.
std::optional<double> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<double> positive_finite(std::string_view text) {
  auto value = parse_decimal(core::trim_unicode_white_space(text));
  if (!value || !std::isfinite(*value) || !(*value > 0)) return std::nullopt;
  return value;
}

bool is_auto(std::string_view text) { return core::ascii_iequals(text, "auto"); }

ReadResult<AspectRatio> aspect_ratio_from_text(const std::string& stored) {
  const std::string_view text = core::trim_unicode_white_space(stored);
  if (is_auto(text)) return AspectRatio::automatic();
  const std::size_t split = text.find_first_of("xX/:");
  if (split == std::string_view::npos) {
    if (auto ratio = positive_finite(text)) return AspectRatio::of(*ratio);
  } else {
    auto width = positive_finite(text.substr(0, split));
    auto height = positive_finite(text.substr(split + 1));
    // Two finite numbers can still give an infinite (or vanishing) quotient.
    if (width && height) {
      const auto ratio = finite_number(*width / *height);
      if (ratio && *ratio > 0) return AspectRatio::of(*ratio);
    }
  }
  return fail(aspect_ratio_error(stored));
}

}  // namespace

JsonError aspect_ratio_error(std::string_view text) {
  // describe_string gives `string "..."` with the escapes wanted here.
  constexpr std::string_view kPrefix = "string ";
  std::string quoted = core::describe_string(text).substr(kPrefix.size());
  return JsonError{"aspect ratio must be \"auto\" or width / height as a number, not " + quoted};
}

ReadResult<AspectRatio> deserialize_aspect_ratio(Json value) {
  if (value.is_number()) {
    KR_TRY_ASSIGN(double ratio, JsonCodec<double>::read(std::move(value)));
    return AspectRatio::of(ratio);
  }
  if (const auto* text = value.get_ptr<const std::string*>()) return aspect_ratio_from_text(*text);
  return fail(JsonError{"data did not match any variant of untagged enum Raw"});
}

Json serialize_aspect_ratio(const AspectRatio& ratio) {
  return ratio.is_auto() ? Json("auto") : f64_to_json(ratio.ratio);
}

ReadResult<OutputConfig> deserialize_output_config(Json value) {
  return read_record<OutputConfig>(std::move(value));
}

Json serialize_output_config(const OutputConfig& output) { return write_record(output); }

std::string aspect_ratio_label(const AspectRatio& ratio) {
  if (ratio.is_auto() || !std::isfinite(ratio.ratio) || ratio.ratio <= 0) return "Auto";
  struct Named {
    double ratio;
    const char* label;
  };
  static constexpr std::array<Named, 6> kNamed{{
      {16.0 / 9.0, "Wide 16:9"},
      {1.0, "Square 1:1"},
      {4.0 / 3.0, "Classic 4:3"},
      {0.5625, "Vertical 9:16"},
      {0.75, "Tall 3:4"},
      {0.8, "Portrait 4:5"},
  }};
  for (const Named& named : kNamed) {
    if (std::abs(ratio.ratio - named.ratio) < 0.000001) return named.label;
  }
  std::array<char, 320> text{};  // the largest double has 309 integer digits
  auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), ratio.ratio, std::chars_format::fixed, 3);
  if (error != std::errc()) return "Auto";
  return std::string(text.data(), end);
}

}  // namespace kr::project

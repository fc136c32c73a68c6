#pragma once
// The `output` section of the editing configuration: the shape of the
// exported picture and the margin around the screen recording.

#include <string>
#include <string_view>

#include "project/record.hpp"

namespace kr::project {

// Automatic (the recording's own shape) or width divided by height. The
// consumers treat a ratio that is not a finite number above 0 as automatic.
struct AspectRatio {
  enum class Kind { Auto, Ratio };
  Kind kind = Kind::Auto;
  double ratio = 0;  // when kind is Ratio

  static AspectRatio automatic() { return {}; }
  static AspectRatio of(double ratio) { return {Kind::Ratio, ratio}; }
  bool is_auto() const { return kind == Kind::Auto; }
};

struct OutputConfig {
  AspectRatio aspectRatio;
  double paddingRatio01 = 0;  // margin as a fraction of the frame
  bool avoidEmptyZoomArea = false;  // cover the area inside the margin
  JsonMap extra;
};

// Reads an aspect ratio. A number is the ratio, unchecked (0 and negative
// ratios read). A string, trimmed of Unicode white space, is "auto" in any
// ASCII case, or "W:H" split at the first of "x", "X", "/" or ":" (each part
// trimmed again), or one number; the numbers, and the quotient W / H, must be
// finite and above 0 ("1e308/1e-308" is refused), or the read fails with
// `aspect_ratio_error`. Any other value fails with "data
// did not match any variant of untagged enum Raw".
ReadResult<AspectRatio> deserialize_aspect_ratio(Json value);
// "auto", or the ratio as a number (null when not finite).
Json serialize_aspect_ratio(const AspectRatio& ratio);
// The error for a text that is no aspect ratio, quoting it as it stood in the
// JSON string (untrimmed, quotes, backslashes and control characters escaped):
//   aspect ratio must be "auto" or width / height as a number, not "16:0"
JsonError aspect_ratio_error(std::string_view text);

// Reads the object under `output`: all three keys are required; other keys
// are kept.
ReadResult<OutputConfig> deserialize_output_config(Json value);
// `aspectRatio`, `paddingRatio01`, `avoidEmptyZoomArea`, then the extras.
Json serialize_output_config(const OutputConfig& output);

template <>
struct JsonCodec<AspectRatio> : CodecOf<deserialize_aspect_ratio, serialize_aspect_ratio> {};
template <>
struct JsonCodec<OutputConfig> : CodecOf<deserialize_output_config, serialize_output_config> {};

// "Auto" for the automatic ratio and for a ratio that is no finite number
// above 0; the name of 16:9, 1:1, 4:3, 9:16, 3:4 or 4:5 when within 0.000001
// of it ("Wide 16:9", "Square 1:1", "Classic 4:3", "Vertical 9:16", "Tall
// 3:4", "Portrait 4:5"); otherwise the ratio with three decimals ("2.350").
std::string aspect_ratio_label(const AspectRatio& ratio);

}  // namespace kr::project

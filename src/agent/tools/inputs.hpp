#pragma once
// The readers through which every agent tool takes its arguments out of the
// call's `input`.
//
// One set of rules for all tools:
// - The input should be a JSON object; when it is not, every member counts
//   as absent. Members are found by their exact key (byte for byte, no
//   trimming); other members are ignored.
// - A number is any JSON number (integer or fraction) with a finite value,
//   used as a 64-bit float; texts of digits, booleans, arrays, objects and
//   null are not numbers.
// - A reader gives its value or an error text; the tool stops at the first
//   error and reports it unchanged. Errors name the member between
//   backquotes: "`at_ms` must be a number", "`id` is required".
// - Required readers refuse everything but a value of their type. Optional
//   readers treat an absent or null member as nothing; of these the number
//   reader refuses a present member of another type, while text, boolean and
//   word readers treat it as nothing too.
// - Readers keep no state and only read, except read_title_anim_input, which
//   changes the clip it is given. List readers stop at the first item that
//   fails and keep nothing of the others.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/text_result.hpp"
#include "core/json/json.hpp"
#include "core/json/json_value.hpp"  // json_member, the lookup of every input
#include "engine/timeline.hpp"
#include "project/config/values.hpp"
#include "project/timeline/clip.hpp"

namespace kr::agent {

// The number of a JSON value: any number kind with a finite value.
std::optional<double> json_finite_number(const core::Json& value);

// A required number: "`key` must be a number" unless the member is a finite
// JSON number.
TextResult<double> input_required_f64(const core::Json& input, std::string_view key);

// An optional number: nothing when the input is not an object or the member
// is absent or null; the number when it is one; "`key` must be a number" for
// any other value. No default and no clamp: each caller applies its own.
TextResult<std::optional<double>> input_optional_f64(const core::Json& input,
                                                     std::string_view key);

// An optional boolean: the member's value when it is true or false; nothing
// for anything else (the caller's default applies).
std::optional<bool> input_bool(const core::Json& input, std::string_view key);

// A text: the member's string; nothing for anything else. Points into
// `input`.
std::optional<std::string_view> input_text(const core::Json& input, std::string_view key);

// A required text: the member's string, or "`key` is required".
TextResult<std::string> input_required_text(const core::Json& input, std::string_view key);

// One of a fixed set of words: nothing when the member is absent or not a
// string; the word of `allowed` that the string equals exactly
// (case-sensitive, untrimmed; the view is the element of `allowed`);
// otherwise "unknown " + key + " " + the string + " (" + the allowed words
// joined by ", " + ")".
TextResult<std::optional<std::string_view>> input_optional_str(
    const core::Json& input, std::string_view key, std::span<const std::string_view> allowed);

// A zoom target, read from the `target` value itself: its `x` and then `y`
// as required numbers (a target that is not an object fails on `x`), each
// clamped into 0..1. Callers read it only when `target` is present and not
// null.
TextResult<project::Point> point_from_input(const core::Json& target);

// A camera layout kind from the member `type`: a copy of the string when it
// is one of the five kinds (exactly), "unknown layout " + the string for any
// other string, nothing when `type` is absent or not a string.
TextResult<std::optional<std::string>> layout_from_input(const core::Json& input);

// A mask type from the member `kind`: "blur" gives "sensitive-data",
// "highlight" gives "highlight", any other string "unknown mask kind " + the
// string + " (blur or highlight)"; nothing when `kind` is absent or not a
// string.
TextResult<std::optional<std::string>> mask_from_input(const core::Json& input);

// One item of a mask's `areas`, in pixels of a frame of `frame_width` x
// `frame_height`. Reads `x`, `y`, `width`, `height` as required numbers in
// this order (an item that is not an object fails on `x`). x and y are
// clamped into 0..0.99 (so that the smallest area still fits), width into
// 0.01..1 - x and height into 0.01..1 - y; each is then multiplied by the
// frame's side and rounded (halves away from zero), width and height to at
// least 1 px. On 1920 x 1080, {0.99, 0.99, 1, 1} gives {1901, 1069, 19, 11}.
TextResult<project::Rect> area_from_input(const core::Json& item, double frame_width,
                                          double frame_height);

// Two timeline times exactly as the input holds them.
struct RangePair {
  double start_ms = 0;
  double end_ms = 0;
};

// One item of a cut's `ranges`: `start_ms`, then `end_ms`, required numbers.
TextResult<RangePair> range_from_input(const core::Json& item);

// Every item of the `ranges` list, in order, neither sorted, merged, clamped
// nor checked.
TextResult<std::vector<RangePair>> collect_input_ranges(std::span<const core::Json> items);

// The source time shown at timeline time `t` clamped into 0..max(duration -
// 1, 0), where `duration` is the timeline's length; without segments the error
// is the clock text of max(t, 0) + " is outside the video".
TextResult<double> map_time_to_source(double t, const engine::SegmentList& segments,
                                      double duration);

// map_time_to_source of every time, in order.
TextResult<std::vector<double>> collect_source_times(std::span<const double> times,
                                                     const engine::SegmentList& segments,
                                                     double duration);

// The member `title` with Unicode white space trimmed from both ends, or
// "`title` is required" when it is not a string or nothing is left.
TextResult<std::string> title_from_input(const core::Json& input);

// The ten kinds of a clip animation, in the order the tools list them:
// "none", "fade", "blur", "words", "rise", "zoom", "slide-left",
// "slide-right", "slide-up", "slide-down".
std::span<const std::string_view> title_anim_kind_names();

// What one end of a clip's animation is to become.
struct AnimChange {
  enum class Kind { Keep, Remove, Set };
  Kind kind = Kind::Keep;
  std::string anim_kind;  // Set only
};

// The member `key` (`anim_in` or `anim_out`) read as one of the ten kinds
// (input_optional_str, with its error): nothing read keeps the animation,
// "none" removes it, any other kind sets it.
TextResult<AnimChange> anim_from_input(const core::Json& input, std::string_view key);

// Applies, in this order, `anim_in` to the clip's animIn, `anim_out` to its
// animOut (a kind that is set starts at 450 ms), then `anim_ms` (optional
// number) clamped into 100..2000 as the duration of each end that has an
// animation. The first error stops it; what was applied before stays in the
// clip.
TextResult<void> read_title_anim_input(project::Clip& clip, const core::Json& input);

}  // namespace kr::agent

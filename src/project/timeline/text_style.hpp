#pragma once
// The two records that hang off a track clip: the text of a title with its
// look (`TextStyle`, under the clip's `text` key) and an entrance or exit
// animation (`ClipAnim`, under `animIn` and `animOut`).
//
// Both keep no extra keys: keys they do not declare are dropped on reading.
// Each reads from an object or from an array of its fields in declaration
// order (see project/record.hpp for the length messages); keys left out take
// the defaults below, a null or mistyped value fails the read.

#include <optional>
#include <string>
#include <string_view>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// The subtitle colour of a title whose style names none.
inline std::string default_subtitle_color() { return "#a1a1aa"; }
// The alignment of a title whose style names none.
inline std::string default_text_align() { return "left"; }

// The words of a title and how they are drawn.
struct TextStyle {
  std::string content;   // a line break starts a new line; *words* use the accent colour
  std::string subtitle;  // a smaller line under the title; empty: none
  std::string font = "sans-serif";  // "sans-serif", "heavy", "serif" or "mono"; kept as read
  double sizeRatio = 0.06;          // font size as a fraction of the video height
  std::string color = "#ffffff";
  std::string accentColor = "#8ea2ff";
  std::string subtitleColor = default_subtitle_color();
  std::string align = default_text_align();  // "left", "center" or "right"; kept as read
  // Fractions of the video: x is the left edge, centre or right edge of the
  // text by `align`; y is the vertical centre.
  Point position01{0.06, 0.8};
  bool shadow = false;  // a soft shadow under the letters
};

// An entrance or exit animation: "fade", "blur", "words", "rise", "zoom",
// "slide-up", "slide-down", "slide-left" or "slide-right"; any other kind is
// kept and shows no animation.
struct ClipAnim {
  std::string kind;
  double durationMs = 450;
};

// The style of a new title: `content` and every other field at its default
// (the same values the reader gives absent keys).
TextStyle default_text_style(std::string content);

// Reads a text style from an object (only `content` required) or an array of
// 1 to 10 fields; anything else fails expecting "struct TextStyle".
ReadResult<TextStyle> deserialize_text_style(Json value);
// `content`, `subtitle` (only when not empty), `font`, `sizeRatio`, `color`,
// `accentColor`, `subtitleColor`, `align`, `position01` ({x, y}), `shadow`.
Json serialize_text_style(const TextStyle& style);

// Reads `animIn` or `animOut`: null gives no animation; an object (`kind`
// required, `durationMs` 450 when missing) or an array of one or two fields
// gives one; anything else fails expecting "struct ClipAnim".
ReadResult<std::optional<ClipAnim>> parse_clip_anim(Json value);
// {kind, durationMs}.
Json serialize_clip_anim(const ClipAnim& anim);
// Adds `key` to the clip object `out`: the animation's object, or null when
// there is none.
void clip_anim_to_value(Json::object_t& out, std::string_view key,
                        const std::optional<ClipAnim>& anim);

template <> struct JsonCodec<TextStyle> : CodecOf<deserialize_text_style, serialize_text_style> {};

// A present animation (null is handled by the optional field that holds it).
template <>
struct JsonCodec<ClipAnim> {
  static ReadResult<ClipAnim> read(Json&& value);
  static Json write(const ClipAnim& anim) { return serialize_clip_anim(anim); }
};

}  // namespace kr::project

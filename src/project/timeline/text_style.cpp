#include "project/timeline/text_style.hpp"

namespace kr::project {

template <>
struct RecordSchema<TextStyle> {
  using R = TextStyle;
  static constexpr std::string_view name = "TextStyle";
  static inline const auto fields = std::tuple{
      field("content", &R::content),
      defaulted("subtitle", &R::subtitle, R{}.subtitle, kSkipDefault),
      defaulted("font", &R::font, R{}.font),
      defaulted("sizeRatio", &R::sizeRatio, R{}.sizeRatio),
      defaulted("color", &R::color, R{}.color),
      defaulted("accentColor", &R::accentColor, R{}.accentColor),
      defaulted("subtitleColor", &R::subtitleColor, R{}.subtitleColor),
      defaulted("align", &R::align, R{}.align),
      defaulted("position01", &R::position01, R{}.position01),
      defaulted("shadow", &R::shadow, R{}.shadow),
  };
};

template <>
struct RecordSchema<ClipAnim> {
  static constexpr std::string_view name = "ClipAnim";
  static inline const auto fields = std::tuple{
      field("kind", &ClipAnim::kind),
      defaulted("durationMs", &ClipAnim::durationMs, 450.0),
  };
};

TextStyle default_text_style(std::string content) {
  TextStyle style;
  style.content = std::move(content);
  return style;
}

ReadResult<TextStyle> deserialize_text_style(Json value) {
  return read_record<TextStyle>(std::move(value));
}

Json serialize_text_style(const TextStyle& style) { return write_record(style); }

ReadResult<ClipAnim> JsonCodec<ClipAnim>::read(Json&& value) {
  return read_record<ClipAnim>(std::move(value));
}

ReadResult<std::optional<ClipAnim>> parse_clip_anim(Json value) {
  if (value.is_null()) return std::optional<ClipAnim>();
  KR_TRY_ASSIGN(ClipAnim anim, read_record<ClipAnim>(std::move(value)));
  return std::optional<ClipAnim>(std::move(anim));
}

Json serialize_clip_anim(const ClipAnim& anim) { return write_record(anim); }

void clip_anim_to_value(Json::object_t& out, std::string_view key,
                        const std::optional<ClipAnim>& anim) {
  out[std::string(key)] = anim ? serialize_clip_anim(*anim) : Json(nullptr);
}

}  // namespace kr::project

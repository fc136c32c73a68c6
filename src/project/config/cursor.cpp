#include "project/config/cursor.hpp"

namespace kr::project {

template <>
struct RecordSchema<CursorConfig> {
  using C = CursorConfig;
  static constexpr std::string_view name = "CursorConfig";
  static constexpr auto extra = &C::extra;
  static inline const auto fields = std::tuple{
      field("hide", &C::hide),
      field("size", &C::size),
      field("stopMovementInLastPartMs", &C::stopMovementInLastPartMs),
      field("set", &C::set),
      field("rotationMode", &C::rotationMode),
      field("rotateOnXMovementRatio", &C::rotateOnXMovementRatio),
      field("baseRotation", &C::baseRotation),
      field("useDefaultIfAppHasLowResolution", &C::useDefaultIfAppHasLowResolution),
      field("alwaysUseDefault", &C::alwaysUseDefault),
      field("hideNotMovingAfterMs", &C::hideNotMovingAfterMs, Absent::WriteNull),
      field("loopPositionBeforeEndMs", &C::loopPositionBeforeEndMs, Absent::WriteNull),
      field("removeShakeTreshold", &C::removeShakeTreshold),
      field("optimizeOriginalTypes", &C::optimizeOriginalTypes),
      field("clickEffect", &C::clickEffect, Absent::WriteNull),
  };
};

CursorConfig default_cursor_config() {
  CursorConfig c;
  c.hide = false;
  c.size = 48;
  c.stopMovementInLastPartMs = 0;
  c.set.id = "macos-tahoe";
  c.rotationMode = "velocity";
  c.rotateOnXMovementRatio = 0.5;
  c.baseRotation = 0;
  c.useDefaultIfAppHasLowResolution = true;
  c.alwaysUseDefault = false;
  c.removeShakeTreshold = 500;
  c.optimizeOriginalTypes = true;
  return c;
}

ReadResult<CursorConfig> deserialize_cursor_config(Json value) {
  return read_record<CursorConfig>(std::move(value));
}

Json serialize_cursor_config(const CursorConfig& cursor) { return write_record(cursor); }

namespace {

// `pull_size01`: null gives none, a number its value.
ReadResult<std::optional<double>> read_optional_number(Json value) {
  if (value.is_null()) return std::optional<double>();
  KR_TRY_ASSIGN(double number, JsonCodec<double>::read(std::move(value)));
  return std::optional<double>(number);
}

ReadResult<ClickEffect> click_effect_from_object(Json::object_t& object) {
  std::optional<ClickEffect> tagged;
  for (auto& [key, value] : object) {
    if (key != "type") continue;
    KR_TRY_ASSIGN(tagged, read_click_effect_tag(std::move(value)));
  }
  if (!tagged) return fail(core::missing_field("type"));
  if (auto* ripple = std::get_if<ClickEffect::Ripple>(&tagged->effect)) {
    for (auto& [key, value] : object) {
      if (key != "pull_size01") continue;
      KR_TRY_ASSIGN(ripple->pull_size01, read_optional_number(std::move(value)));
    }
  }
  return *tagged;
}

ReadResult<ClickEffect> click_effect_from_array(Json::array_t& array) {
  if (array.empty()) return fail(core::missing_field("type"));
  KR_TRY_ASSIGN(ClickEffect tagged, read_click_effect_tag(std::move(array[0])));
  const std::size_t rest = array.size() - 1;
  if (auto* ripple = std::get_if<ClickEffect::Ripple>(&tagged.effect)) {
    if (rest >= 1) {
      KR_TRY_ASSIGN(ripple->pull_size01, read_optional_number(std::move(array[1])));
    }
    if (rest > 1) return fail(core::invalid_length(rest, "1 element in sequence"));
  } else if (rest > 0) {
    return fail(core::invalid_length(rest, "0 elements in sequence"));
  }
  return tagged;
}

}  // namespace

ReadResult<ClickEffect> read_click_effect_tag(Json value) {
  const auto* tag = value.get_ptr<const std::string*>();
  if (!tag) return fail(core::invalid_type(value, "variant identifier"));
  if (*tag == "ripple") return ClickEffect{ClickEffect::Ripple{}};
  if (*tag == "circle") return ClickEffect{ClickEffect::Circle{}};
  return fail(core::unknown_variant(*tag, {"ripple", "circle"}));
}

ReadResult<ClickEffect> deserialize_click_effect(Json value) {
  if (auto* object = value.get_ptr<Json::object_t*>()) return click_effect_from_object(*object);
  if (auto* array = value.get_ptr<Json::array_t*>()) return click_effect_from_array(*array);
  return fail(core::invalid_type(value, "internally tagged enum ClickEffect"));
}

Json serialize_click_effect(const ClickEffect& effect) {
  Json out = Json::object();
  if (const auto* ripple = std::get_if<ClickEffect::Ripple>(&effect.effect)) {
    out["type"] = "ripple";
    if (ripple->pull_size01) out["pull_size01"] = f64_to_json(*ripple->pull_size01);
  } else {
    out["type"] = "circle";
  }
  return out;
}

}  // namespace kr::project

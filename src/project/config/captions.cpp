#include "project/config/captions.hpp"

namespace kr::project {

template <>
struct RecordSchema<CaptionsConfig> {
  using R = CaptionsConfig;
  static constexpr std::string_view name = "CaptionsConfig";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("enableTranscript", &R::enableTranscript),
      field("showSoundLabels", &R::showSoundLabels),
      field("enableShortcuts", &R::enableShortcuts),
      field("hiddenShortcuts", &R::hiddenShortcuts),
      field("showShortcutsWithSingleLetters", &R::showShortcutsWithSingleLetters),
      field("shortcutsSizeRatio", &R::shortcutsSizeRatio),
      field("font", &R::font),
      field("sizeRatio", &R::sizeRatio),
      field("color", &R::color),
      field("backgroundColor", &R::backgroundColor),
      field("position01", &R::position01),
      field("wordsReveal", &R::wordsReveal),
      field("lineGrowth", &R::lineGrowth),
      field("wordEntrance", &R::wordEntrance),
      field("krStyle", &R::krStyle, Absent::Omit),
      field("krHighlightColor", &R::krHighlightColor, Absent::Omit),
      field("krHighlightBox", &R::krHighlightBox, Absent::Omit),
  };
};

CaptionsConfig default_captions_config() {
  CaptionsConfig c;
  c.enableTranscript = true;
  c.showSoundLabels = false;
  c.enableShortcuts = false;
  c.showShortcutsWithSingleLetters = false;
  c.shortcutsSizeRatio = 0.1;
  c.font = "sans-serif";
  c.sizeRatio = 0.05;
  c.color = "#ffffff";
  c.backgroundColor = "#000000";
  c.position01 = {0.5, 1.0};
  c.wordsReveal = "line-by-line";
  c.lineGrowth = "left-anchored";
  c.wordEntrance = "appear";
  return c;
}

ReadResult<CaptionsConfig> deserialize_captions_config(Json value) {
  return read_record<CaptionsConfig>(std::move(value));
}

Json serialize_captions_config(const CaptionsConfig& captions) { return write_record(captions); }

}  // namespace kr::project

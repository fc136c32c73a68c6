#pragma once
// The `captions` section of the editing configuration: the spoken captions
// and the labels of pressed keyboard shortcuts drawn into the video.

#include <optional>
#include <string>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// The text settings are free text, kept as read; the consumers map a value
// they do not know to their default.
struct CaptionsConfig {
  bool enableTranscript = false;
  bool showSoundLabels = false;
  bool enableShortcuts = false;
  JsonMap hiddenShortcuts;  // shortcut name -> any value, as read
  bool showShortcutsWithSingleLetters = false;
  double shortcutsSizeRatio = 0;
  std::string font;  // "sans-serif", "serif", "heavy", "mono"
  double sizeRatio = 0;
  std::string color;
  std::string backgroundColor;
  Point position01;           // x 0.5, y 1 is the bottom centre
  std::string wordsReveal;    // "line-by-line", "word-by-word"
  std::string lineGrowth;     // "left-anchored", "entire-line", "centered"
  std::string wordEntrance;   // "appear", "fade-in", "slide-in"
  std::optional<std::string> krStyle;           // absent or "boxed"; "highlight"
  std::optional<std::string> krHighlightColor;  // absent: "#fa4a32"
  std::optional<bool> krHighlightBox;
  JsonMap extra;
};

// The captions of a new configuration.
CaptionsConfig default_captions_config();

// Reads the object under `captions`: the fourteen keys without the `kr`
// prefix are required; the three `kr` keys are optional (missing or null:
// absent); other keys are kept.
ReadResult<CaptionsConfig> deserialize_captions_config(Json value);
// Declared keys in order, the `kr` keys only when present, then the extras.
Json serialize_captions_config(const CaptionsConfig& captions);

template <>
struct JsonCodec<CaptionsConfig>
    : CodecOf<deserialize_captions_config, serialize_captions_config> {};

}  // namespace kr::project

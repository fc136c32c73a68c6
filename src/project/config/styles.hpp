#pragma once
// The `styles` section of the editing configuration: how the screen recording
// is framed in every output frame (background, inset band, drop shadow, corner
// radii).

#include <optional>
#include <string>
#include <string_view>

#include "project/config/values.hpp"
#include "project/record.hpp"

namespace kr::project {

// The band around the screen recording.
struct ScreenInset {
  double size = 0;  // 0: no inset
  Point origin01;
  double alpha = 0;
  std::string color;  // "#rrggbb"
  JsonMap extra;
};

// The screen's drop shadow.
struct Shadow {
  double intensity = 0;
  double distance = 0;
  double angle = 0;  // degrees
  double blur = 0;
  bool isDirectional = false;
  JsonMap extra;
};

// What fills the frame behind the screen. `type` is "system", "gradient",
// "color", "image" or "unsplash" (any text is kept; the frame assembly draws
// the gradient for one it does not know).
struct Background {
  std::string type;
  std::string color;
  Gradient gradient;
  std::optional<std::string> systemName;  // wallpaper path under "backgrounds/"
  std::optional<Json> image;              // held as read (normally a file name)
  std::optional<Json> unsplash;           // held as read (normally an object)
  double blur = 0;
  JsonMap extra;
};

struct StylesConfig {
  double screenBorderRadius = 0;
  double cameraBorderRadiusRatio01 = 0;
  ScreenInset screenInset;
  Shadow shadow;
  Background background;
  JsonMap extra;
};

// The styles of a new configuration: radii 16 and 0.15, no inset, a
// directional shadow and the default wallpaper.
StylesConfig default_styles_config();
// The system wallpaper "macOS/san-francisco-dark.jpg", colour "#4776e6", no
// blur, with the default gradient.
Background default_wallpaper();
// "#4776e6" at 0 to "#8e54e9" at 1, from (0, 0) to (1, 1).
Gradient default_gradient();

// Reads the object under `styles`. Every key is required except the
// background's `systemName`, `image` and `unsplash` (missing or null: absent);
// each record keeps the keys it does not declare.
ReadResult<StylesConfig> deserialize_styles_config(Json value);
// Declared keys in order (`systemName`, `image`, `unsplash` as null when
// absent), then each record's extras.
Json serialize_styles_config(const StylesConfig& styles);
// The `background` object of the styles section.
Json serialize_background(const Background& background);

template <>
struct JsonCodec<StylesConfig> : CodecOf<deserialize_styles_config, serialize_styles_config> {};

// The background gradient preset of that exact name ("Indigo", "Mint Peach";
// case-sensitive, untrimmed), or nothing.
std::optional<Gradient> gradient_preset_stops(std::string_view name);

}  // namespace kr::project

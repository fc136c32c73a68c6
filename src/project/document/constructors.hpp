#pragma once
// Small shared operations for making items and presenting styles: new camera
// layouts and masks with their standard defaults, the built-in background
// gradient presets, the narration language code, the neutral camera colour
// grade and the test for it, and the label of an output aspect ratio. None
// keeps state or can fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/config/audio.hpp"
#include "project/config/camera.hpp"
#include "project/config/color_grade.hpp"
#include "project/config/output.hpp"
#include "project/config/values.hpp"
#include "project/document/items.hpp"

namespace kr::project {

// A new layout: a fresh id, the given range kept exactly (not rounded, not
// ordered), the type as given, version 2, enabled, `cameraOverlay` holding
// {"overlayCameraPosition01": {"x": 1, "y": 1}}, `cutoutCamera` holding
// {"cutoutCameraPositionX01": 1} (integers), the other maps empty.
Layout new_layout(double startMs, double endMs, std::string type);

// A new mask: a fresh id, the range and type as given, `bounds` taken over,
// blur 32, highlightMaskOpacity 0.5, enabled.
Mask new_mask(double startMs, double endMs, std::string type, std::vector<Rect> bounds);

// The background gradient preset of that exact name ("Indigo", "Mint Peach";
// case-sensitive, untrimmed), or nothing.
std::optional<Gradient> gradient_preset_stops(std::string_view name);

// The narration language that the narration panel and agent requests pass on:
// `krNarrationLanguage` trimmed of Unicode white space when it is 2 or 3
// lower-case ASCII letters and not "en"; nothing (English) otherwise.
std::optional<std::string> narration_language_code(const AudioConfig& audio);

// The grade that leaves the picture unchanged, with no extra keys.
ColorGrade neutral_color_grade();
// The camera's `krColorGrade` (a copy, extras included), or the neutral grade.
ColorGrade color_grade_or_default(const CameraConfig& camera);
// True when all 25 numbers equal the neutral grade's exactly (NaN never does)
// and the grade has no extra keys, so clearing a neutral grade loses nothing.
bool color_grade_is_default(const ColorGrade& grade);

// "Auto" for the automatic ratio and for a ratio that is no finite number
// above 0; the name of 16:9, 1:1, 4:3, 9:16, 3:4 or 4:5 when within 0.000001
// of it ("Wide 16:9", "Square 1:1", "Classic 4:3", "Vertical 9:16", "Tall
// 3:4", "Portrait 4:5"); otherwise the ratio with three decimals ("2.350").
std::string aspect_ratio_label(const AspectRatio& ratio);

}  // namespace kr::project

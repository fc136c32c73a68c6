#pragma once
// The commands of the row above the preview, without drawing: the crop
// dialog (open, reset, cancel and `set_crop`), the output aspect ratio menu,
// the preview size and the preview quality, and the microphone menus' list.
// GUI thread only.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/microphone.hpp"
#include "platform/audio_devices.hpp"
#include "project/config/output.hpp"

namespace kr::app {

struct EditorState;

// One row of the aspect ratio menu: its label and ratio (none: "Auto").
struct AspectRatioChoice {
  std::string_view label;
  std::optional<std::pair<int, int>> ratio;
};
inline constexpr std::array<AspectRatioChoice, 7> aspect_ratio_choices = {{
    {"Auto", std::nullopt},
    {"Wide 16:9", std::pair{16, 9}},
    {"Square 1:1", std::pair{1, 1}},
    {"Classic 4:3", std::pair{4, 3}},
    {"Vertical 9:16", std::pair{9, 16}},
    {"Tall 3:4", std::pair{3, 4}},
    {"Portrait 4:5", std::pair{4, 5}},
}};

// The aspect button's label: the first word of `aspect_ratio_label` ("Auto",
// "Wide", …, or the ratio with three decimals).
std::string aspect_button_label(const project::AspectRatio& ratio);

// Whether `choice` is ticked for `current`: "Auto" for the automatic ratio, a
// ratio row when numerator / denominator equals it exactly.
bool aspect_choice_ticked(const project::AspectRatio& current, const AspectRatioChoice& choice);

// A click on a row (the ticked one too): one undo step, the output aspect
// ratio set, the refresh.
void choose_aspect_ratio(EditorState& editor, const AspectRatioChoice& choice);

// The Crop button with the dialog closed: playback stops, the dialog opens
// on the project's crop (`clamp_unit_rect`), the picture is stale.
void open_crop_dialog(EditorState& editor);
// "Reset": the dialog's rectangle becomes the whole frame.
void reset_crop_dialog(EditorState& editor);
// "Cancel" (and Esc): the dialog closes, the project unchanged.
void cancel_crop_dialog(EditorState& editor);
// Ends an open dialog and applies its rectangle (`clamp_unit_rect`): nothing
// when it was not open; the dialog closes and the picture is stale; a
// rectangle equal to the project's crop records nothing; otherwise one undo
// step, the crop written, the refresh, and "Crop removed" for the whole
// frame, else "Cropped".
void set_crop(EditorState& editor);

// "Preview size +" and "−": `preview_scale` × 1.15 up to 3, ÷ 1.15 down to
// 0.5.
void grow_preview_scale(EditorState& editor);
void shrink_preview_scale(EditorState& editor);

// A click on "Full" (false) or "Performance" (true), the ticked one too: the
// quality set, the picture stale, the project dirty and the edit time now.
// No undo step: the quality is the editor's, not the project's.
void choose_preview_quality(EditorState& editor, bool performance);

// The rows of an editor microphone menu: the microphones listed once per
// editor (on the first opening, unless listed already) and the choices made
// of them (`audio::capture_device_choices`; "System default" first).
std::vector<audio::MicrophoneInfo> microphone_menu_choices(
    EditorState& editor, const platform::AudioDeviceService& devices = platform::system_audio_devices());

}  // namespace kr::app

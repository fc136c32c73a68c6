#pragma once
// The sidebar section of the selected zoom: where it lies in the recording
// and in the edited video, its level, automatic or manual aim, the manual
// target, its switches and its removal.

#include <string_view>

#include "ui/widgets_form.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Draws the section while the selected zoom id matches a zoom of the first
// scene; clears the selection and draws nothing when it matches none. The
// sliders are live gestures without the audio step; the type, the switches
// and the removal are one undo step each.
void zoom_inspector(app::EditorState& editor);

// A label at the left, the toolkit's slider for `value` in [min, max] and
// `suffix` to its right; the result's response is the slider's.
ui::SliderResult zoom_slider_row(std::string_view label, double& value, double min, double max,
                                 std::string_view suffix);

// "Type" with the selectable "Auto" and "Manual"; a click on the option not
// shown selected changes the zoom `id` (app::set_zoom_manual).
void zoom_type_row(app::EditorState& editor, std::string_view id, bool manual);

// "Start", the source start as "{:.0} ms", "End", the source end likewise.
void zoom_range_row(double source_start_ms, double source_end_ms);

}  // namespace kr::studio

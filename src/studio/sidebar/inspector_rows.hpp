#pragma once
// Small pieces that the sidebar's inspectors share.

#include <string_view>

#include "ui/widgets_form.hpp"
#include "app/editor/edit_rules.hpp"

namespace kr::studio {

// The gesture facts of a slider drawn this frame: the slider's toolkit id,
// whether the value changed, whether the reset control changed it (a change
// the slider itself did not report) and whether the slider is held.
app::SliderGesture slider_gesture_of(const ui::SliderResult& result);

// A slider's value with an address that stays the same from frame to frame
// (kept in the toolkit's per-id memory under `label`), set to `shown`: the
// labelled slider takes its identity from the value's address, so a local
// variable would give it a new one whenever the call path changes.
double& slider_value(std::string_view label, double shown);

// A toolkit check box for `value` (as copied this frame); true when clicked,
// `value` then holds the new state.
bool check_box(std::string_view label, bool& value);

// "Copy credit": a button whose hover text is `line` (wrapped); a click puts
// `line` on the clipboard.
void copy_credit_button(std::string_view line);

// Vertical space of `points`.
void section_space(float points);

}  // namespace kr::studio

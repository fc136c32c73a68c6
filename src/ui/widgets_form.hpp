#pragma once
// Form controls of the program's own look: text fields in a focus-coloured
// frame, a labelled switch, a labelled slider with an optional reset, a
// segmented choice, a row of chips, and two text styles. Each reads the
// palette on every call and keeps no state but the switch's animation.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/widgets.hpp"

namespace kr::ui {

// A single-line text edit, the full available width by 36, in a frame whose
// outline turns accent while the edit has the keyboard focus (from the frame
// after it gains it). `hint` shows, faint, while the text is empty. The
// response's `changed` is set when the text changed.
Response text_field(std::string& text, std::string_view hint);
// As `text_field`, a multi-line edit showing `rows` lines.
Response multiline_text_field(std::string& text, std::string_view hint, int rows);

// A label (and an explanation under it when not empty) with an on/off switch
// at the right edge. The value flips in the frame of the click; the knob and
// the track's colour follow over the animation time. Returns whether the
// value changed this frame.
bool toggle_row(std::string_view label, std::string_view explanation, bool& value);

// The width of a slider's grab, the same for every slider of the sidebar.
inline constexpr float kSliderGrabPoints = 12;

// The toolkit's slider as every slider of the program shows it: a rail
// `kSliderRailPoints` high across the item width (the next item width, or
// one pushed for the window, else `kSliderWidthPoints`), the grab
// `kSliderGrabPoints` wide, no frame. The arguments
// are those of `ImGui::SliderScalar` without a format (no text is drawn on
// the slider); true when the value changed.
// The toolkit's drop-down (ImGui::BeginCombo) at the next item width, or one
// pushed for the window, else `kComboWidthPoints`; true while its list is
// open, and then the caller ends it with ImGui::EndCombo.
bool begin_drop_down(const char* id, const char* shown, ImGuiComboFlags flags = 0);

bool rail_slider(const char* id, ImGuiDataType type, void* value, const void* min, const void* max,
                 ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp);

struct SliderResult {
  Response response;
  bool changed = false;
};
// A label over a slider for `value` in [min, max], with the value and
// `suffix` at the slider's right end on the label's line (so that the thumb
// never covers it), shown with 0 decimals for a range of 100 or more, 2 for
// one of 1 or more, else 3, to which a slid value is rounded; with a reset
// value also a "Reset" button, enabled while the value is more than 1e-9
// from it.
SliderResult labeled_slider(std::string_view label, double& value, double min, double max,
                            std::optional<double> reset, std::string_view suffix);

// A slider's value as it shows: `decimals` after the point, then `suffix`.
std::string slider_value_text(double value, int decimals, std::string_view suffix);
// `value` rounded to `decimals` after the point.
double round_to_decimals(double value, int decimals);

// Options side by side, wrapping; the selected one lit. Options whose index is
// in `unavailable` are disabled and show `unavailable_hover`. Gives the index
// of a clicked option other than the selected one.
std::optional<std::size_t> segmented_choice(std::size_t selected,
                                            std::span<const std::string_view> options,
                                            std::span<const std::size_t> unavailable,
                                            std::string_view unavailable_hover);

// Chips side by side, wrapping, labels cut with "…" to fit the row (the full
// label as hover text). Gives the index of a clicked chip other than the
// selected one.
std::optional<std::size_t> chip_choice(std::optional<std::size_t> selected,
                                       std::span<const std::string_view> options);

// Text in the current font and colour, wrapped to `width` points (0: to the
// right edge of the content region) at spaces only (`wrap_at_spaces`): the
// toolkit's own wrapping would break a path or an address after a dot.
void text_wrapped_at_spaces(std::string_view text, float width = 0);

// A wrapped explanation in the muted colour, 13 points unless asked
// otherwise. Lines break at spaces only (`wrap_at_spaces`), never inside a
// path or an address.
Response hint_text(std::string_view text, float points = 13);
// What failed, wrapped as `hint_text` is, 13 points in the palette's error colour: drawn
// beside the control whose action failed.
Response error_text(std::string_view text);
// A 16-point section title, in the bold face, with 6 points above and 4
// below.
void field_label(std::string_view text);

// `text` cut at a character boundary (blanks before the cut dropped) and
// ended with "…" so that it is at most
// `max_width` wide at `points`; the text itself when it fits.
std::string cut_to_width(std::string_view text, float points, float max_width);

// The colour between `from` (t = 0) and `to` (t = 1), mixed in linear light.
ImU32 mix_linear(ImU32 from, ImU32 to, float t);

namespace detail {
// The frame around a text edit: corner radius, margins inside it, and
// whether its outline turns accent while the edit has the keyboard focus.
struct EditFrame {
  float rounding = 4;
  float margin_x = 12;
  float margin_y = 8;
  bool focus_outline = true;
};
// A multi-line 14-point edit of `rows` lines in `look`'s frame across the
// available width, `hint` faint while the text is empty and the edit idle.
Response multiline_edit(std::string& text, std::string_view hint, int rows, const EditFrame& look);
}  // namespace detail

}  // namespace kr::ui

#pragma once
// Breaking text into lines at spaces only. Dear ImGui's own wrapping also
// breaks after ".", ",", ";", "!", "?" and '"' inside a word, which cuts a
// path ("~/." at a line's end) or an address ("whisper." then "cpp") in two;
// every text a panel wraps goes through here instead.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::ui {

// The width of a piece of text, in the units of the wrap width.
using TextMeasure = std::function<float(std::string_view)>;

// The lines of `text`: broken at its own line breaks, and wrapped so that
// each line is at most `width` wide (as `measure` gives it; no wrapping when
// `width` is 0 or less). A line breaks only at a space, and the spaces at
// the break are dropped; a word wider than a whole line is the one thing
// cut, after its last "/" that fits where it has one, else after its last
// character (whole UTF-8 sequences) that fits. Lines point into `text`.
std::vector<std::string_view> wrap_at_spaces(std::string_view text, float width, const TextMeasure& measure);

// The same lines joined with "\n", for a widget that draws lines as given.
std::string wrapped_text(std::string_view text, float width, const TextMeasure& measure);

}  // namespace kr::ui

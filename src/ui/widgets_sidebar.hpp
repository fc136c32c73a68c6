#pragma once
// Small rows the sidebar panels and the export panel share: a value with a
// copy button, a web link, the one-line status of an own voice, the heading
// of a numbered step and the framed script box. Each reads the palette on
// every call, measures in points and keeps no state of its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell_open.hpp"
#include "ui/widgets.hpp"

namespace kr::ui {

// What the copy row shows of `value`: its first line without a carriage
// return before the break, and " …" after it when more text follows the
// break ("a\r\nb" gives "a …"; "a\n", whose break ends it, gives "a").
std::string copy_row_text(std::string_view value);

// A framed row (the field frame, 30 high) across the available width: a
// read-only 13-point field holding `copy_row_text(value)`, as wide as the
// row less 27 points but at least 40, whose hover text is the whole value,
// and the copy button for the whole value with `copy_hover` as its hover
// text. Its ids come from `copy_hover` and the value (push an id for two
// equal rows). Returns what the field occupied.
Response copy_value_row(std::string_view value, std::string_view copy_hover);

// Whether `address` may go to the desktop's opener from a link: an http or
// https address (the scheme in any case) with something after "//", without
// spaces or control characters. Anything else (a file address, a path, a
// text starting with "-") could run or open a local thing.
bool is_web_address(std::string_view address);

// `text` as a link in the current font: accent-coloured, underlined while
// hovered, with the address as hover text; a click hands `address` to
// `opener` (a failure is logged). When `address` is not a web address the
// text is a plain label that does nothing. The id comes from the address
// and the text. Returns the label's response.
Response link_label(std::string_view text, std::string_view address,
                    platform::ShellOpener& opener = platform::system_shell_opener());

// The question that confirms deleting the own voice `name`: "Delete <name>?".
std::string own_voice_delete_question(std::string_view name);
// The status of an own voice: `own_voice_delete_question` while a delete
// waits for its confirmation, else the recorded length to the whole second followed by
// " s of voice · on this computer".
std::string own_voice_info_text(bool confirming_delete, std::string_view name, double seconds);
// That text on one row at 12.5 points in `colour`, cut with "…" to the
// available width (at least 1 point); takes exactly its size and senses nothing.
Response own_voice_info_line(bool confirming_delete, std::string_view name, double seconds, ImU32 colour);

// A 20-point square of `badge` (corners of radius 2) holding `number` in
// 12-point digits of `text`, then, unless empty, `title` as a 14-point label
// of `text`, on one row with both centred vertically. Senses nothing.
Response numbered_step_badge(ImU32 badge, ImU32 text, std::uint32_t number, std::string_view title);
// The heading of a numbered step: 2 points of space, the badge in surface 3
// with the text colour, 4 points of space.
Response numbered_step_row(std::uint32_t number, std::string_view title);

// The text a voice should say: a frame of the field colour with a 1-point
// border (corners of radius 2, 8 points inside on every side) around a
// multi-line 14-point edit of `text` across the available width, as many
// rows as the text has lines but at least 5; `placeholder` shows, faint,
// while the text is empty. The id comes from the address of `text`. The
// response's `changed` tells that the text changed.
Response script_box(std::string& text, std::string_view placeholder);

}  // namespace kr::ui

#pragma once
// Rows of chips: small rounded buttons, one per label, the selected one lit,
// wrapping onto further lines. One body draws every chip row of the program:
// the plain choice (`chip_choice`), rows whose chips offer a delete cross,
// and the row of own voices that ends in an "Add a voice" chip. A row keeps
// no state; the caller holds the selection and changes it on `clicked`.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

namespace kr::ui {

struct ChipRowInput {
  std::span<const std::string_view> labels;
  // The chip drawn as selected; an index past the end selects none.
  std::size_t selected = 0;
  // The widest a chip's label may be drawn, in points.
  float width_limit = 40;
  // Chips show a delete cross while hovered (never in a disabled layout).
  bool deletable = false;
};

struct ChipRowResult {
  std::optional<std::size_t> clicked;  // a chip other than the selected one
  std::optional<std::size_t> deleted;  // the chip whose cross was clicked
  bool add = false;                    // "Add a voice" was clicked
};

// The label as a chip shows it: the label when it fits `width_limit` at 13
// points, else its longest prefix that fits with trailing blanks dropped and
// "…" appended, or "…" alone.
std::string chip_label(std::string_view label, float width_limit);

// The limit the rows use: the available width less twice the style's
// horizontal frame padding and 4 points, at least 40.
float chip_width_limit();

// The chips of `input`, 6 points apart, at least 44 by 30, corner radius 4.
// A cut label shows the full label as hover text. With `deletable` the
// hovered chip shows a 14-point cross at its top right corner (hover text
// "Delete <label>"); a click on it gives `deleted` and no `clicked`.
ChipRowResult chip_row(const ChipRowInput& input);

// `chip_row`, then the "Add a voice" chip (hover text "Record your voice"),
// disabled while `blocked` is set; its click gives `add`.
ChipRowResult chip_row_with_add(const ChipRowInput& input, bool blocked);

}  // namespace kr::ui

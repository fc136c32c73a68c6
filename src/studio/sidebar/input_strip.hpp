#pragma once
// The strip the sidebar's input rows share: controls and then a text field
// side by side, each centred on the strip's height, 8 points apart.

#include <string>
#include <string_view>

#include <imgui.h>

namespace kr::studio {

// Start a strip at the cursor, call `next` before each control, and end it
// with `field`. GUI thread; one strip at a time per row.
class InputStrip {
 public:
  // A strip `height` points high from the cursor across the available width.
  explicit InputStrip(float height);

  // Puts the cursor where a control `control_height` high sits centred on
  // the strip: at its left for the first control, after the one before for
  // the others.
  void next(float control_height);

  // Draws `ui::text_field` over `text` (`hint` while empty) across the rest
  // of the strip and leaves the cursor under the strip. True when Enter left
  // the field in this frame; leaving it with the pointer or Tab is not Enter.
  bool field(std::string& text, std::string_view hint);

 private:
  ImVec2 top_left_;
  float height_;
  bool first_ = true;
};

}  // namespace kr::studio

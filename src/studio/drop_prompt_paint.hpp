#pragma once
// The prompt painted over the whole window while files are dragged over it:
// the window's background at 82 % over everything, an accent outline inset
// from the edges, and the message in the middle. The window host installs it
// with `hooks.files = dropped_files_step(paint_drop_prompt);`.

#include "app/shell/app.hpp"
#include "app/frame/dropped_files.hpp"
#include "ui/theme.hpp"

namespace kr::studio {

// The prompt's fill: each channel of `background`, alpha included, times
// 0.82, rounded.
ui::Rgba8 drop_prompt_fill(ui::Rgba8 background);

// The message's wrap width for a screen `screen_width` wide: 64 points less,
// but at least 80.
float drop_prompt_wrap_width(float screen_width);

// Paints `prompt` on the toolkit's foreground layer, above every window.
void paint_drop_prompt(app::App& app, app::Frame& frame, const app::DropPrompt& prompt);

}  // namespace kr::studio

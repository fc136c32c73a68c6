#pragma once
// The error dialog: a warning tile, "Something went wrong", the message with
// its line breaks, and "OK", in the shell's modal frame. The window host
// installs it as the App's error-dialog hook:
// `hooks.draw_error_dialog = show_error_dialog;`.

#include <string>
#include <string_view>

#include "app/shell/app.hpp"

namespace kr::studio {

// The dialog's content, 400 points wide; "OK" sets `dismiss`.
void error_dialog_body(std::string_view message, bool& dismiss);

// Shows the dialog for `message` in a modal over the window (a clear backdrop
// over the start picker's bar, palette 20 on every other screen). True when
// it was dismissed: "OK", Escape, or a click on the backdrop.
bool show_error_dialog(app::App& app, app::Frame& frame, const std::string& message);

}  // namespace kr::studio

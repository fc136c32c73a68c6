#pragma once
// The loading screen as it is drawn: the progress card of an import (what is
// imported, how far, the time left, what happens to the source, "Cancel") in
// a modal over the window, or a spinner with "Opening <name>" while the job
// reports no progress. The window host installs it as the App's loading
// hook: `hooks.draw_loading = show_loading_screen;`.

#include <cstdint>
#include <string>

#include "app/shell/app.hpp"

namespace kr::studio {

// The card's texts, from what the loading screen shows this frame.
// Title: "Importing from Loom", "Adding video to project", "Adding project to
// the end", "Importing video" or "Importing project".
std::string card_title(const app::LoadingView& view);
// The link when importing from Loom, else the source's last component.
std::string card_subtitle(const app::LoadingView& view);
// The fraction as a whole percentage: "50%".
std::string card_percentage(double fraction);
// A duration of media for the status row: "30s" (at least 1s) below a minute,
// else whole minutes rounded up, "2 min".
std::string media_duration_text(std::uint64_t milliseconds);
// The status row's left side: the Loom stage, "<done> of <total>" durations
// for video-like jobs, or "1.50 of 3.00 GB".
std::string card_progress_text(const app::LoadingView& view);
// The status row's right side: "Cancelling…", an estimate of the time left
// ("About 30s left", "About 2 min left") once more than 2 % is done and more
// than a second has passed, else "Estimating…".
std::string card_estimate(bool cancelling, double fraction, double elapsed_seconds);
// The reassurance under the card about what happens to the source.
std::string card_hint(const app::LoadingView& view);

// The card itself, inside the dialog frame: 400 points wide. `now_seconds` is
// the host's clock (the job's start instant is on the same clock).
// Returns true when the user cancelled this frame.
bool import_progress_card(const app::LoadingView& view, double now_seconds);

// The card's "Cancel" (disabled while cancelling, hover text "Esc"); a click,
// or Escape anywhere in this frame (even while it is disabled), stores true
// into `cancel`.
void import_cancel_button(bool cancelling, bool& cancel);

// The loading screen's drawing for a frame: the window fill, then the card in
// its modal (black backdrop at alpha 100) or the spinner and its text. True
// when the user cancelled the job this frame.
bool show_loading_screen(app::App& app, app::Frame& frame, const app::LoadingView& view);

}  // namespace kr::studio

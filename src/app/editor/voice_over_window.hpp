#pragma once
// The voice-over recorder window's rules apart from drawing: where the bar
// lies over the canvas, how a drag moves it and where that place is kept
// between runs, the elapsed time and the pulse of its record dot. The bar's
// place is its centre as fractions of the canvas area, kept in the setting
// file "voice-over-window" (none: the default place). GUI thread.

#include <filesystem>
#include <optional>
#include <string>

#include "app/host/app_host.hpp"
#include "app/editor/meter_keeper.hpp"

namespace kr::app {

inline constexpr float kVoiceOverWindowWidth = 512;
inline constexpr float kVoiceOverWindowHeight = 44;
// The default place: centred across the canvas, its centre this far below
// the canvas's top.
inline constexpr float kVoiceOverWindowTop = 30;

// The bar's centre as fractions of the canvas area's width and height from
// its top left corner.
struct WindowFraction {
  float x = 0.5f;
  float y = 0;
  friend bool operator==(const WindowFraction&, const WindowFraction&) = default;
};

// What the editor keeps of the window between frames.
struct VoiceOverWindowState {
  bool place_read = false;  // the setting file was read (once per editor)
  std::optional<WindowFraction> place;
  MeterKeeper meter;  // paces the reopening of a meter that would not open
};

// Keeps a centre where the 512 x 44 bar stays 4 points inside `area`: x in
// [left + 260, right - 260] when the area is wider than 520, else the area's
// centre; y likewise in [top + 26, bottom - 26] when it is higher than 52.
PointPos clamp_voice_over_window(const PointRect& area, PointPos centre);

// The bar's centre over `area`: (area's centre x, top + 30) without a place,
// else the place scaled to the area; clamped as above.
PointPos voice_over_window_centre(const PointRect& area, const std::optional<WindowFraction>& place);

// The place of `centre` over `area` (a side of no size gives 0.5).
WindowFraction voice_over_window_fraction(const PointRect& area, PointPos centre);

// The bar's rectangle around `centre`.
PointRect voice_over_window_rect(PointPos centre);

// The place after the pointer moved by (`dx`, `dy`) points during a drag of
// the bar centred at `centre`.
WindowFraction dragged_voice_over_window(const PointRect& area, PointPos centre, float dx, float dy);

// The elapsed time of a take: whole minutes, a colon and two digits of
// seconds ("0:07", "1:05" at 65.9 s, "12:30"); 0 for negative times.
std::string take_elapsed_text(double elapsed_ms);

// How strong the record dot shows after `elapsed_s`: from 0.55 to 1, once
// a second (1 on every whole second).
float record_dot_strength(double elapsed_s);

// "voice-over-window" in the per-user data folder; none without one.
std::optional<std::filesystem::path> voice_over_window_file();

// The place stored in `file`: two finite numbers separated by white space;
// none for a missing or unreadable file or anything else.
std::optional<WindowFraction> read_voice_over_window_place(
    const std::optional<std::filesystem::path>& file = voice_over_window_file());

// Stores `place` in `file` (atomically, the folder made first); none removes
// the file. Failures are logged: the window then opens where it did before.
void write_voice_over_window_place(const std::optional<WindowFraction>& place,
                                   const std::optional<std::filesystem::path>& file = voice_over_window_file());

}  // namespace kr::app

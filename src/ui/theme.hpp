#pragma once
// The colour palettes every window of the program draws with, and the one
// process-wide theme state that holds the palette in force.
//
// A palette is 33 colours in a fixed order (widgets name a colour by its
// entry number, see the `k...` constants below) and a dark flag. The theme
// state keeps a dark-mode palette, a light-mode palette, a theme preference
// (dark, light, or follow the desktop) and the desktop's own mode as the host
// last reported it; the current palette is the one of the effective mode.
// Every part is read and written under its own lock, so any thread may draw;
// only the GUI thread changes the theme.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>

namespace kr::ui {

// One colour: straight (not premultiplied) 8-bit red, green, blue and alpha.
struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

inline constexpr std::size_t kPaletteSize = 33;

// The roles of the palette entries.
inline constexpr std::size_t kWindowBackground = 0;  // also the full window's clear colour
inline constexpr std::size_t kSurface1 = 1;
inline constexpr std::size_t kSurface2 = 2;
inline constexpr std::size_t kSurface3 = 3;
inline constexpr std::size_t kSurface4 = 4;
inline constexpr std::size_t kText = 5;
inline constexpr std::size_t kMutedText = 6;
inline constexpr std::size_t kFaintText = 7;
inline constexpr std::size_t kAccent = 8;
inline constexpr std::size_t kAccentLight = 9;
inline constexpr std::size_t kSecondAccent = 10;
inline constexpr std::size_t kSecondAccentLight = 11;
inline constexpr std::size_t kShadow = 13;
inline constexpr std::size_t kLabelHue1 = 14;  // label hues 1 to 7 are entries 14 to 20
inline constexpr std::size_t kLaneFill = 21;  // the timeline lanes' and rows' background
inline constexpr std::size_t kPlayhead = 22;  // the timeline's playhead
inline constexpr std::size_t kRulerText = 23;  // the timeline ruler's labels and dots
inline constexpr std::size_t kError = 24;
inline constexpr std::size_t kSuccess = 25;
inline constexpr std::size_t kTranslucent1 = 26;
inline constexpr std::size_t kTranslucent2 = 27;
inline constexpr std::size_t kTranslucent3 = 28;
inline constexpr std::size_t kStrongText = 29;
inline constexpr std::size_t kInvertedFill = 30;
inline constexpr std::size_t kInvertedText = 31;

struct Palette {
  std::array<Rgba8, kPaletteSize> colours{};
  bool dark = true;

  // Entry `entry` (0 to 32; anything else is a programming error).
  constexpr const Rgba8& operator[](std::size_t entry) const { return colours[entry]; }

  friend bool operator==(const Palette&, const Palette&) = default;
};

// The five palettes of the program. The standard dark palette is the
// Catppuccin Mocha scheme, the standard light one Solarized Light.
const Palette& kestrova_dark_palette();
const Palette& kestrova_light_palette();
const Palette& standard_dark_palette();
const Palette& standard_light_palette();
const Palette& osaka_jade_palette();

enum class ThemeMode : std::uint8_t { Dark, Light };

// Which mode the program shows: always dark, always light, or the desktop's.
enum class ThemePreference : std::uint8_t { Dark, Light, System };

// The mode a preference gives: dark and light stand for themselves; System
// gives the desktop's mode, and dark when the desktop reports none.
ThemeMode effective_theme_mode(ThemePreference preference, std::optional<ThemeMode> system_mode);

// What the host clears the window to before drawing a frame, as red, green,
// blue and alpha in 0..1: in the full window the palette's window background,
// opaque; in the compact bar fully transparent black, so that only what the
// interface paints shows.
std::array<float, 4> clear_colour(const Palette& current, bool full_window);

// The theme of the process (see the file comment). Starts with the kestrova
// palettes, the dark preference and no report of the desktop's mode, so the
// current palette is kestrova dark.
class ThemeState {
 public:
  ThemeState();
  ThemeState(const ThemeState&) = delete;
  ThemeState& operator=(const ThemeState&) = delete;

  // Installs the palettes of the two modes and the preference; the current
  // palette changes only at the next `apply_theme` or `sync_with_system`.
  void set_palettes(const Palette& dark, const Palette& light, ThemePreference preference);

  // The desktop's mode as the host sees it now; nullopt when it reports none.
  void set_system_mode(std::optional<ThemeMode> mode);

  ThemePreference preference() const;
  std::optional<ThemeMode> system_mode() const;
  ThemeMode effective_mode() const;

  // A copy of the palette in force.
  Palette current() const;
  // One colour of the palette in force.
  Rgba8 colour(std::size_t entry) const;

  // Makes the palette of the effective mode the current one and installs the
  // GUI style made from it (`theme_style`) in the current Dear ImGui context,
  // when there is one.
  void apply_theme();

  // `apply_theme` when the palette of the effective mode differs from the
  // current one (any colour or the dark flag); true when it did.
  bool sync_with_system();

 private:
  Palette palette_of(ThemeMode mode) const;

  mutable std::shared_mutex dark_mutex_;
  Palette dark_;
  mutable std::shared_mutex light_mutex_;
  Palette light_;
  mutable std::shared_mutex current_mutex_;
  Palette current_;
  mutable std::shared_mutex mode_mutex_;
  ThemePreference preference_ = ThemePreference::Dark;
  std::optional<ThemeMode> system_mode_;
};

// The theme state of the process, which the widgets read.
ThemeState& process_theme();

// Shorthands on `process_theme()`.
Palette current_palette();
Rgba8 palette_colour(std::size_t entry);
void apply_theme();
bool sync_theme_with_system();

}  // namespace kr::ui

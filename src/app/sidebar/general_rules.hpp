#pragma once
// What the sidebar's General tab shows and changes, without drawing: the
// playback speed of the selected clip or of the whole recording, the
// background kind, the wallpaper categories, gradient and colour texts, and
// the frame style values as the tab shows them. The edits are whole
// undoable edits (app/editor/editor_edit.hpp); GUI thread only.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.hpp"
#include "project/config/styles.hpp"
#include "project/config/values.hpp"

namespace kr::app {

struct EditorState;

// The speed chips, in order; their labels are `core::format_times`.
inline constexpr double kRecordingSpeedPresets[] = {1, 1.5, 2, 3, 4, 8};

// The slice the speed chips act on: the selected slice while its index lies
// within the first scene's slices; none for the whole recording.
std::optional<std::size_t> speed_target_slice(const EditorState& editor);

// The chip shown lit: for a target slice the preset within 0.001 of its
// speed (1 / max(timeScale, 0.000001)); for the whole recording the preset of
// the first slice's speed when every slice lies within 0.001 of it. None when
// no preset matches (or the scene has no slices).
std::optional<std::size_t> recording_speed_choice(const EditorState& editor);

// Plays the target slice, or every slice, at `speed` as one undoable edit.
// For the whole recording each detached audio clip keeps its place in the
// source: its `outputStartMs` is scaled by its old speed over `speed` and its
// speed becomes `speed` (a scene without the list stays without it). The
// playhead then shows the source moment it showed before, and playback that
// ran keeps running. The notice reads "Clip 2 speed 1.5×" or "Speed 2× for
// the whole recording".
void choose_recording_speed(EditorState& editor, double speed);

// Where the playhead shows `source_ms` once the segments changed: the first
// segment holding it decides, clamped to the timeline; then the player is
// moved there (still playing when the editor plays). Nothing when no segment
// shows it.
void keep_playhead_on_source(EditorState& editor, std::optional<double> source_ms);

// The background kinds in segment order: the label and the stored `type`.
struct BackgroundKind {
  std::string_view label;
  std::string_view type;
};
inline constexpr BackgroundKind kBackgroundKinds[] = {
    {"Wallpaper", "system"}, {"Gradient", "gradient"}, {"Color", "color"}, {"Image", "image"}, {"Unsplash", "unsplash"}};
// The segment lit for `type`: its kind, Wallpaper for an empty or unknown one.
std::size_t background_kind_choice(std::string_view type);

// The wallpaper categories of `names` ("Category/file.jpg"), each once: the
// preferred ones that exist in the preferred order ("Windows", "macOS",
// "Aurora", ...), then the rest in byte order. Names without "/" have none.
std::vector<std::string> wallpaper_categories(std::span<const std::string> names);
// The category shown: `stored` when given (clamped to the last one), else the
// first one that `system_name` begins with (followed by "/"), else the first.
// None without categories.
std::optional<std::size_t> wallpaper_category_choice(std::span<const std::string> categories,
                                                     std::optional<std::size_t> stored,
                                                     const std::optional<std::string>& system_name);
// The names of `names` in `category` (beginning with it and "/"), in order.
std::vector<std::string_view> wallpapers_in_category(std::span<const std::string> names, std::string_view category);
// "Pick random wallpaper": the name at (nanoseconds since 1970, 0 before it)
// modulo the count of all names; none without names.
std::optional<std::size_t> random_wallpaper_index(std::size_t count, std::chrono::system_clock::time_point now);

// An opaque 8-bit colour.
using Rgb8 = std::array<std::uint8_t, 3>;
// The colour of `gradient` at `p` in [0, 1]: linear between the stops around
// it (their span taken as at least 0.000001), the first stop's colour at or
// before it, the last's after it; a stop that does not parse and a gradient
// without stops give black. Channels are x 255 and rounded.
Rgb8 gradient_colour_at(const project::Gradient& gradient, double p);
// Where a point at fractions (`u`, `v`) of a swatch lies along `gradient`'s
// direction, clamped to [0, 1].
double gradient_position(const project::Gradient& gradient, double u, double v);
// Whether `gradient` has the stops of `preset` (same count, each `at` and
// colour text equal).
bool same_gradient_stops(const project::Gradient& gradient, const project::Gradient& preset);

// The red, green and blue of a colour text (`render::parse_hex_color`; an
// alpha part is left out), black for a text that does not parse.
std::array<float, 3> colour_of_text(std::string_view text);
// "#rrggbb" of channels in [0, 1]: each x 255, clamped to [0, 255] and
// truncated, as two lower-case hex digits.
std::string colour_text(double r, double g, double b);
// A bright colour from the clock: a hue from the nanoseconds since 1970
// (hue 14 for a clock before it), at 0.6 chroma lifted by 0.2.
std::string random_color_hex(std::chrono::system_clock::time_point now);

// "Randomize gradient colors": one undoable edit giving the first two stops
// `first` and `second` (a gradient of fewer stops keeps its colours).
void randomize_gradient_colours(EditorState& editor, std::string first, std::string second);

// "Choose image…": the desktop's file dialog for an "Image" (png, jpg,
// jpeg); the chosen file, once it decodes whole (render::read_image_file),
// is copied into the package's `assets` (`copy_into_assets`) and made the
// background (`set_background_image`, one undoable edit). A picture that
// does not decode changes nothing and says so in the notice ("“<name>”
// cannot be the background: ..."; the decoder's words logged); a cancelled
// dialog or a failed copy changes nothing and shows nothing (logged).
void choose_background_image(EditorState& editor, platform::Dialogs& dialogs);

// The inset shows as on while its size is above 0; switching it on stores 8,
// off 0 (one undoable edit).
inline constexpr double kInsetOnSize = 8;
bool inset_on(const project::ScreenInset& inset);
void set_inset_on(EditorState& editor, bool on);

// Padding as the slider shows it (percent) and as it is stored (fraction).
double padding_percent(double ratio01);
double padding_ratio(double percent);

}  // namespace kr::app

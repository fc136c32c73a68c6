#pragma once
// What the sidebar's inspectors show and change, without drawing: the texts
// of their lines, the choice shown selected, and the edits their buttons and
// sliders make. Every lookup goes by identifier (or index) into the first
// scene of the open project, so an inspector that copied its item at the
// start of a frame writes into the item as it is now.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/geometry.hpp"
#include "engine/timeline.hpp"
#include "project/config/audio.hpp"
#include "project/config/styles.hpp"
#include "project/document/items.hpp"
#include "project/document/slice.hpp"
#include "project/document/zoom.hpp"
#include "project/timeline/audio_clip.hpp"

namespace kr::app {

struct EditorState;

// The selected item, looked up in the first scene. When the selected id
// matches no entry the selection field is cleared and none is given; none
// also when nothing of that kind is selected.
std::optional<project::Zoom> selected_zoom_entry(EditorState& editor);
std::optional<project::Mask> selected_mask_entry(EditorState& editor);
std::optional<project::AudioClip> selected_audio_clip_entry(EditorState& editor);
// The selected slice; none when no slice is selected or the index is past
// the end of the list (the selection is kept).
std::optional<project::Slice> selected_slice_entry(const EditorState& editor);

// The entry with `id` in the first scene, for writing; null when none has it.
project::Zoom* find_zoom(EditorState& editor, std::string_view id);
project::Mask* find_mask(EditorState& editor, std::string_view id);

// Zoom lines: "Source 01:01.25 – 01:04.00 (2.75s)", and "Timeline a – b"
// with the output times of the start and of the end less 0.001 ms, or
// "Partly inside a cut region" when either lies in no segment.
std::string zoom_source_line(const project::Zoom& zoom);
std::string zoom_timeline_line(const project::Zoom& zoom, const engine::SegmentList& segments);
// The Type row: one undoable edit making the zoom `id` manual (with the
// target (0.5, 0.5) when it has none) or automatic ("follow-click-groups",
// the point kept).
void set_zoom_manual(EditorState& editor, std::string_view id, bool manual);
// The target point after one of its coordinates moved: the other one as it
// was, 0.5 for a missing point.
core::Point moved_target(const std::optional<core::Point>& point, std::optional<double> x,
                            std::optional<double> y);

// Mask areas: "1 area" or "N areas".
std::string mask_area_count_text(std::size_t areas);
// The area Add area appends on a picture of `picture` pixels: 0.35 W, 0.4 H,
// 0.3 W, 0.2 H, each rounded to a whole number (halves away from zero).
core::Rect new_mask_area(std::pair<std::uint32_t, std::uint32_t> picture);
// One undoable edit each: appends `new_mask_area` of the picture at the
// playhead to the mask `id`; removes its last area while it keeps at least
// one. The step is taken even when no mask has the id.
void add_mask_area(EditorState& editor, std::string_view id);
void remove_last_mask_area(EditorState& editor, std::string_view id);

// Title card fills, in the order of the choice: "Night" (#0f1220), "Black",
// "White", "Wallpaper" (no colour of its own).
inline constexpr std::string_view kCardFillLabels[] = {"Night", "Black", "White", "Wallpaper"};
std::optional<std::string> card_fill_colour(std::size_t choice);
// The choice shown for a card's fill: Wallpaper when absent, Black and White
// for exactly "#000000" and "#ffffff", Night for any other colour.
std::size_t card_fill_choice(const std::optional<std::string>& background);
// The project's background is the colour `fill` (ASCII letters compared
// without case).
bool background_is_colour(const project::Background& background, std::string_view fill);

// The transition option shown selected for `slice` among `choices` (kind or
// none, label): the first whose kind is the slice's transition kind, or
// without a transition the first without a kind; the first option when
// nothing matches.
std::size_t transition_choice_index(
    std::span<const std::pair<std::optional<std::string>, std::string>> choices, const project::Slice& slice);

// Speed presets of an audio clip, in chip order, and their labels ("0.5×").
inline constexpr double kClipSpeedPresets[] = {0.5, 0.75, 1, 1.2, 1.4, 1.6, 1.8, 2, 3, 4, 8};
// The first preset within 1e-6 of `speed`; the 1× chip otherwise.
std::size_t speed_preset_choice(double speed);
// "Microphone · 1:00.00 – 1:02.00 on the timeline". The end is the start
// plus the clip's source length over its speed; a speed that is not above 0
// or not finite counts as 1.
std::string audio_clip_line(const project::AudioClip& clip);
// The boost a clip plays with: its own, else for a microphone clip the
// project's microphone boost clamped to 0..24 (0 when absent or no number),
// else 0.
double audio_clip_boost_db(const project::AudioClip& clip, const project::AudioConfig& audio);
// Stores the first scene's audio clips with the entry `id` changed by
// `change` (nothing when no entry has the id). No undo step.
template <class Change>
void change_audio_clip(EditorState& editor, std::string_view id, Change&& change);

// The boost chips of a clip: "Off", "+6 dB", "+12 dB", "+18 dB".
inline constexpr double kBoostChoices[] = {0, 6, 12, 18};
// The chip within 0.5 dB of `boost_db`; none when no chip is that close.
std::optional<std::size_t> boost_choice_index(double boost_db);

namespace detail {
std::optional<std::vector<project::AudioClip>> first_scene_audio_clips(const EditorState& editor);
void store_first_scene_audio_clips(EditorState& editor, std::vector<project::AudioClip> clips);
}  // namespace detail

template <class Change>
void change_audio_clip(EditorState& editor, std::string_view id, Change&& change) {
  std::optional<std::vector<project::AudioClip>> clips = detail::first_scene_audio_clips(editor);
  if (!clips) return;
  for (project::AudioClip& clip : *clips) {
    if (clip.id == id) {
      change(clip);
      detail::store_first_scene_audio_clips(editor, std::move(*clips));
      return;
    }
  }
}

}  // namespace kr::app

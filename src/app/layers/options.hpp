#pragma once
// The choices behind the small option menus of slices and layer items: the
// transitions a slice may open with, the entrance and exit animations of a
// layer item, and the edits of a title's text style that the layer item
// inspector hands to `edit_layer_item_by_id`. The menus that draw them are in
// studio/layers/options.hpp. GUI thread; nothing fails.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/timeline/text_style.hpp"
#include "app/layers/layer_edit.hpp"

namespace kr::app {

struct EditorState;

// ---------------------------------------------------------------------------
// Transitions

// The transitions offered into one slice, as (stored kind or none, label).
using TransitionChoices = std::vector<std::pair<std::optional<std::string>, std::string>>;

// At a cut (a slice after the first): Cut (none), Crossfade ("crossfade"),
// Dip to black ("fade-black"), Blur ("blur"). On the first slice: None
// (none), From black ("fade-black").
TransitionChoices transition_choices(bool at_cut);

// The title of the slice's transition menu: "Fade in" for the first slice,
// "Transition" for any other.
std::string_view transition_menu_title(std::size_t slice_index);

// The kind of the first scene's slice `slice_index` transition; none when it
// has none or there is no such slice.
std::optional<std::string> current_transition_kind(const EditorState& editor, std::size_t slice_index);

// Sets the slice's transition to `kind` lasting 500 ms, replacing any it had
// (the same kind again starts its length over), or removes it for none: one
// undo step. When the first scene has no slice `slice_index` (it went while
// the menu was open) nothing happens, no step; returns false then.
bool choose_transition(EditorState& editor, std::size_t slice_index, const std::optional<std::string>& kind);

// ---------------------------------------------------------------------------
// Text animations

struct AnimationKind {
  std::string_view kind;
  std::string_view label;
};

// The animations offered, in menu order; "none" is never stored.
inline constexpr std::array<AnimationKind, 10> kAnimationChoices{{{"none", "None"},
                                                                 {"fade", "Fade"},
                                                                 {"blur", "Blur"},
                                                                 {"words", "Words"},
                                                                 {"rise", "Rise"},
                                                                 {"zoom", "Zoom"},
                                                                 {"slide-left", "Slide left"},
                                                                 {"slide-right", "Slide right"},
                                                                 {"slide-up", "Slide up"},
                                                                 {"slide-down", "Slide down"}}};

// The length of an animation picked for a slot that had none.
inline constexpr double kNewAnimationMs = 450;

// The rows of one animation menu: every kind, but "words" only for an item
// with text and a menu whose id (the item id + "-in" or "-out") ends in "in".
std::vector<AnimationKind> animation_rows(bool has_text, std::string_view id_salt);

// The kind a slot's rows tick: the animation's kind, "none" without one.
std::string_view animation_current_kind(const std::optional<project::ClipAnim>& current);

// The label on a closed animation menu: the kind's label, "None" without an
// animation or for a kind not in the table.
std::string_view animation_label(const std::optional<project::ClipAnim>& current);

// What a click on the row `row_kind` makes of the slot: nothing for the
// ticked row; else none (no animation) for "none", or that kind lasting the
// current animation's length (kNewAnimationMs without one). The outer
// optional is whether anything changes.
std::optional<std::optional<project::ClipAnim>> pick_animation(std::string_view row_kind,
                                                               const std::optional<project::ClipAnim>& current);

// ---------------------------------------------------------------------------
// Text style edits, each for `edit_layer_item_by_id`.

TextStyleChange set_text_font(std::string font);
TextStyleChange set_text_color(std::string color);
TextStyleChange set_accent_color(std::string color);
// Sets `align` and the horizontal part of `position01` (the text's left edge,
// centre or right edge).
TextStyleChange set_text_align(std::string align, double x);
// Sets the vertical part of `position01` alone.
TextStyleChange set_text_vertical_position(double y);
TextStyleChange set_text_shadow(bool shadow);

}  // namespace kr::app

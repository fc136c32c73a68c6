#pragma once
// The option menus of slices and layer items: a slice's transition submenu,
// a layer item's animation drop-down with its rows, and the status row of a
// job under way. The choices and their edits are app/layers/options.hpp.
// GUI thread, inside a window or an open menu.

#include <cstddef>
#include <optional>
#include <string_view>

#include "project/timeline/text_style.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// Inside an open menu: the submenu "Transition" (or "Fade in" for the first
// slice) of slice `slice_index`, one tick row per `transition_choices`, the
// slice's transition ticked. A click stores the row's choice
// (`choose_transition`, one undo step) and closes the whole menu; when the
// slice went meanwhile it only closes.
void transition_menu(app::EditorState& editor, std::size_t slice_index);

// A drop-down across the available width less 8 points, showing the label of
// `current` (`animation_label`); `id` (the item id + "-in" or "-out") keeps
// each drop-down's open state apart. Returns what a click on one of its rows
// makes of the slot (`pick_animation`): none while nothing changes, else the
// new animation or none for no animation. The caller stores it.
std::optional<std::optional<project::ClipAnim>> animation_choice(std::string_view id,
                                                                 const std::optional<project::ClipAnim>& current,
                                                                 bool has_text);

// The rows inside an open animation drop-down (`animation_rows`), the current
// kind ticked; a click closes the drop-down. Returns as `animation_choice`.
std::optional<std::optional<project::ClipAnim>> animation_choice_rows(bool has_text, std::string_view id_salt,
                                                                      const std::optional<project::ClipAnim>& current);

// A busy spinner (16 points, in the muted text colour) followed by `text` as
// a hint, on one row: the row of a job under way.
void hint_panel_body(std::string_view text);

}  // namespace kr::studio

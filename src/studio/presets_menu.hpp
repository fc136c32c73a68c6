#pragma once
// The editor's presets menu: the presets of the presets folder (clicking one
// applies it to the open project as one undoable edit; two icons on each row
// start renaming or deleting it), "Save preset as…" and "Open presets
// folder". Renaming, deleting and saving go through the preset dialog
// (studio/preset_dialog.hpp): the menu only fills the editor's dialog slot.
// The folder is listed and every bundle read again in each frame the menu is
// open; nothing is cached.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "project/preset/preset.hpp"

namespace kr::app {
struct EditorState;  // app/editor/editor_state.hpp
}  // namespace kr::app

namespace kr::studio {

// The menu's width and a row's height, in points.
inline constexpr float kPresetsMenuWidth = 232;
inline constexpr float kPresetRowHeight = 26;
// A name that does not fit on one line shows this many characters and "…".
inline constexpr std::size_t kPresetNameCut = 28;

// What the menu asks of the desktop and the clock; empty members are the
// program's own (`open_with_shell`, the system clock).
struct PresetsMenuServices {
  std::function<void(std::string_view)> open_folder;
  std::function<std::chrono::system_clock::time_point()> now;
};

// Draws the menu inside the top bar's pop-up and carries out the entry
// chosen this frame. True when the menu is to close (it also closes the
// toolkit's current pop-up).
bool presets_menu(app::EditorState& editor, const PresetsMenuServices& services = {});

// Applies `preset` to the open project as one edit: the undo step, the
// configuration (the project's crop kept) and the preset's assets, the
// editor brought up to date, and the toast "Applied preset <name>" — or,
// when applying failed part-way, "Could not apply preset <name>: <reason>"
// (the undo step stays, so Undo restores the project).
void apply_preset_to_editor(app::EditorState& editor, const project::Preset& preset);

// The name "Save preset as…" proposes: "Preset " and the whole seconds since
// 1970 modulo 100000 (0 before 1970).
std::string proposed_preset_name(std::chrono::system_clock::time_point now);

// The text a row shows for `name` laid out `wrap_width` wide at 14 points:
// the name when it takes one line, else its first 28 characters and "…".
std::string preset_row_label(std::string_view name, float wrap_width);

}  // namespace kr::studio

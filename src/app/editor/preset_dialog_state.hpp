#pragma once
// The preset dialog's state, kept in the editor's slot while the dialog is
// open (none otherwise). The presets menu fills the slot; the editor shows
// the dialog every frame until it asks to close (see studio/preset_dialog.hpp).

#include <filesystem>
#include <optional>
#include <string>

namespace kr::app {

// What the dialog does: save the open project's configuration as a new
// preset, or rename or delete the preset whose bundle is `bundle`.
enum class PresetDialogKind { SaveAs, Rename, Delete };

struct PresetDialog {
  PresetDialogKind kind = PresetDialogKind::SaveAs;
  // The bundle folder of the preset to rename or delete; empty for SaveAs.
  std::filesystem::path bundle;
  // The name being edited (the proposed name, or the preset's display name).
  std::string name;
  // The last failure, shown under the name; replaced by the next one.
  std::optional<std::string> error;
  // Keyboard focus has been given to the name field.
  bool focus_requested = false;
};

}  // namespace kr::app

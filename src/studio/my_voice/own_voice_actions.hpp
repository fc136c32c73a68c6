#pragma once
// What the my-voice panel offers for one own voice: delete (after a
// confirmation), make it again from other recordings, and rename; and the
// buttons of the confirmation popup opened from a voice chip's cross. The
// small state (asking to delete, the rename text) lives in the toolkit's
// per-id memory under ids made from the voice's id.

#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/editor/panel_states.hpp"
#include "library/voices/my_voice.hpp"

namespace kr::studio {

// The memory ids of a voice's "asking to delete" flag and its rename text
// (independent of the id stack, so the panel's rename field finds it).
ImGuiID my_voice_delete_id(std::string_view voice_id);
ImGuiID my_voice_rename_id(std::string_view voice_id);

// Whether the row of `voice_id` asks to delete it.
bool my_voice_confirming_delete(std::string_view voice_id);

struct MyVoiceRowActions {
  bool enabled = true;
  const library::MyVoice* voice = nullptr;
  ImU32 delete_colour = 0;
  std::optional<std::string>* error = nullptr;  // the panel's last error
  app::MyVoiceState* form = nullptr;
};

// Three icons (delete, make again, rename); while asking to delete, "Cancel"
// and "Delete" instead. "Delete" removes the voice (its error, or none, into
// `error`) and stops asking.
void my_voice_row_actions(const MyVoiceRowActions& row);

// "Delete <name>?" with "Cancel" and "Delete"; either closes the current
// popup, "Delete" after removing the voice (its error, or none, into
// `error`).
void delete_my_voice_confirm(std::string_view voice_id, std::string_view name, std::optional<std::string>& error);

}  // namespace kr::studio

#include "ui/text_edit.hpp"

#include <algorithm>
#include <cstring>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

namespace kr::ui {
namespace {

// The text the toolkit holds for the field: what it last wrote back while
// editing, or, for a read-only field (which writes nothing), what it took
// when the editing began.
std::string_view held_text(const ImGuiInputTextState& state) {
  const ImVector<char>& held = state.TextAIsValid ? state.TextA : state.InitialTextA;
  if (held.Size == 0) return {};
  return {held.Data, ::strnlen(held.Data, static_cast<std::size_t>(held.Size))};
}

void copy_into(ImVector<char>& to, std::string_view text) {
  to.resize(static_cast<int>(text.size()) + 1);
  if (!text.empty()) std::memcpy(to.Data, text.data(), text.size());
  to[static_cast<int>(text.size())] = '\0';
}

// The state of the field being edited, loaded anew from `text` as if the
// editing had just begun on it, with the cursor at its end.
void reload(ImGuiInputTextState& state, std::string_view text) {
  const int bytes = static_cast<int>(text.size());
  copy_into(state.InitialTextA, text);
  if (state.TextAIsValid) copy_into(state.TextA, text);
  // Never fewer characters than bytes, and room for the terminating zero.
  state.TextW.resize(std::max(state.TextW.Size, bytes + 1));
  const char* end = nullptr;
  state.CurLenW = ImTextStrFromUtf8(state.TextW.Data, state.TextW.Size, text.data(), text.data() + text.size(), &end);
  state.CurLenA = static_cast<int>(end - text.data());
  ImStb::StbUndoState& undo = state.Stb.undostate;
  undo.undo_point = 0;
  undo.undo_char_point = 0;
  undo.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
  undo.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
  state.Stb.cursor = state.Stb.select_start = state.Stb.select_end = state.CurLenW;
  state.Stb.has_preferred_x = 0;
  state.Stb.preferred_x = 0;
  state.ScrollX = 0;
  state.CursorFollow = true;
  state.SelectedAllMouseLock = false;
  state.CursorAnimReset();
}

}  // namespace

void follow_program_text(ImGuiID id, std::string_view text) {
  ImGuiContext& g = *GImGui;
  ImGuiInputTextState& state = g.InputTextState;
  if (id == 0 || state.ID != id || held_text(state) == text) return;
  if (g.ActiveId == id) {
    reload(state, text);
  } else {
    // The next edit of the field initialises a fresh state from its text.
    state.ID = 0;
    state.ClearFreeMemory();
  }
}

bool input_text(const char* label, std::string& text, ImGuiInputTextFlags flags) {
  follow_program_text(ImGui::GetID(label), text);
  return ImGui::InputText(label, &text, flags);
}

bool input_text_with_hint(const char* label, const char* hint, std::string& text, ImGuiInputTextFlags flags) {
  follow_program_text(ImGui::GetID(label), text);
  return ImGui::InputTextWithHint(label, hint, &text, flags);
}

bool input_text_multiline(const char* label, std::string& text, ImVec2 size, ImGuiInputTextFlags flags) {
  follow_program_text(ImGui::GetID(label), text);
  return ImGui::InputTextMultiline(label, &text, size, flags);
}

bool active_field_passes_undo(bool redo) {
  const ImGuiContext& g = *GImGui;
  const ImGuiInputTextState& state = g.InputTextState;
  if (g.ActiveId == 0 || state.ID != g.ActiveId || state.CurLenW != 0) return false;
  return (redo ? state.GetRedoAvailCount() : state.GetUndoAvailCount()) == 0;
}

}  // namespace kr::ui

#pragma once
// Painting helpers shared by the shell's screens and dialogs: palette
// colours as the toolkit's colours, text laid out and centred on a point,
// fixed vertical space, and the modal dialog frame the loading card and the
// error dialog sit in. GUI thread only.

#include <cstddef>
#include <string_view>

#include <imgui.h>

namespace kr::studio {

// A palette entry of the current theme as the toolkit's packed colour.
ImU32 palette_u32(std::size_t entry);

// Paints `text` at `points` with its block centred on `centre`, each line
// (broken at line breaks and, when `wrap_width` is above 0, wrapped there)
// centred horizontally.
void paint_text_centred(ImDrawList* painter, std::string_view text, float points, ImU32 colour, ImVec2 centre,
                        float wrap_width = 0);

// Paints one line of `text` at `points` with its top-left corner at `at`.
void paint_text(ImDrawList* painter, std::string_view text, float points, ImU32 colour, ImVec2 at);

// `points` of empty space below the cursor.
void vertical_space(float points);

// The dialog frame of the shell's modal pop-ups: inner margins 22 by 20,
// corner radius 10, palette 0 fill, a 1-point outline in palette 4 and the
// window shadow, centred on the screen over a backdrop of `backdrop` (the
// toolkit's dimming behind a modal). Call `end_modal_dialog` only when
// `begin_modal_dialog` returned true. A modal that is not shown in a frame
// closes at the end of it, so that it blocks nothing once its owner stops
// drawing it.
bool begin_modal_dialog(const char* id, ImU32 backdrop);
void end_modal_dialog();

// Inside a modal: whether the user asked to close it this frame (the Escape
// key, or a click on the backdrop outside the dialog).
bool modal_close_requested();

// Whether the Escape key was pressed in this frame's input.
bool escape_pressed();
// Whether Enter (or the keypad's Enter) was pressed in this frame's input. A
// single-line text field that Enter leaves reports `lost_focus` in the same
// frame, so `field.lost_focus && enter_pressed()` is "submitted with Enter";
// a field left with the pointer or Tab is not.
bool enter_pressed();

// Makes the text field `id` take the keyboard when it is drawn next in this
// frame, as a click inside it would, so that the keys of the next frame are
// already its own. For a field that opens on a click elsewhere (the rename
// field, a title rewritten in place).
void take_keyboard_now(ImGuiID id);

}  // namespace kr::studio

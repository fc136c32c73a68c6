#pragma once
// How the sidebar's controls change the open project, shared by every
// inspector and tab body so that they all undo alike.
//
//  - A discrete control (a toggle, a choice, a chip, a button) is one whole
//    undoable edit: `undoable_edit` (app/editor/editor_edit.hpp).
//  - A slider writes every new value into the project at once and follows it
//    with `live_refresh`; the whole gesture (a drag from press to release, a
//    click on the track, a typed value, or the reset control) is one undo
//    step holding the project as it was before the gesture began
//    (`apply_slider_gesture`).
//
// GUI thread only; nothing here can fail.

#include <cstdint>
#include <utility>

#include "app/editor/editor_edit.hpp"

namespace kr::app {

struct EditorState;

// Whether a live change is handed to the audio player too.
enum class LiveAudio { Sync, Skip };

// The refresh after a value written in place during a gesture: rebuilds what
// the session derives from the project (`session_refresh`), clears the marker
// of the last rendered preview frame, sets `dirty` and the last-edit time,
// and, with LiveAudio::Sync, hands the project to the audio player. No undo
// step.
void live_refresh(EditorState& editor, LiveAudio audio);

// What one slider did in this frame, as its gesture needs it.
struct SliderGesture {
  // Tells this slider from every other one drawn (its toolkit id).
  std::uint64_t key = 0;
  // The value changed this frame, by the slider or by its reset control.
  bool changed = false;
  // The change came from the reset control (not from the slider itself).
  bool reset = false;
  // The slider is held or being typed into.
  bool active = false;
};

// Records the undo step before the first write of a gesture of `gesture.key`
// and remembers the open gesture in `editor.slider_gesture`. A reset is a
// step of its own and leaves no gesture open. A different slider's change,
// or one after `end_continuous_edits` (undo and redo call it), starts a new
// step. Returns whether the caller writes its value now.
bool begin_slider_write(EditorState& editor, const SliderGesture& gesture);

// Closes the gesture of `gesture.key` once its slider is no longer active.
void end_slider_gesture(EditorState& editor, const SliderGesture& gesture);

// One frame of a live slider: when the value changed, the undo step if this
// starts a gesture (`begin_slider_write`), then `write()`, then
// `live_refresh`; in every frame the gesture closes when the slider is idle.
template <class Write>
void apply_slider_gesture(EditorState& editor, const SliderGesture& gesture, LiveAudio audio,
                          Write&& write) {
  if (begin_slider_write(editor, gesture)) {
    std::forward<Write>(write)();
    live_refresh(editor, audio);
  }
  end_slider_gesture(editor, gesture);
}

}  // namespace kr::app

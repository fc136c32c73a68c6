#pragma once
// The rows the sidebar's settings tabs are made of, each bound to one value
// of the open project and editing it by the sidebar's rules: a slider is a
// live gesture of one undo step, a switch or a choice one undoable edit.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "ui/widgets_form.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/edit_rules.hpp"
#include "studio/sidebar/inspector_rows.hpp"

namespace kr::app {
struct EditorState;
}  // namespace kr::app

namespace kr::studio {

// A switch's value with an address that stays the same from frame to frame
// (kept in the toolkit's per-id memory under `label`), set to `shown`; as
// `slider_value` for the switch's identity and its animation.
bool& toggle_value(std::string_view label, bool shown);

// A slider on a value showing `shown` (as read this frame), kept under
// `label` (`slider_value`) and drawn by `draw(value)`, which gives the
// slider's result; every change is written with `write(value)` as one frame
// of the slider's gesture, followed by the live refresh.
template <class Draw, class Write>
void live_slider_drawn(app::EditorState& editor, std::string_view label, double shown, Draw&& draw,
                       Write&& write, app::LiveAudio audio = app::LiveAudio::Sync) {
  double& value = slider_value(label, shown);
  const ui::SliderResult slider = draw(value);
  app::apply_slider_gesture(editor, slider_gesture_of(slider), audio, [&] { write(value); });
}

// The same drawn as the sidebar's labelled slider (`ui::labeled_slider`).
template <class Write>
void live_slider(app::EditorState& editor, std::string_view label, double shown, double min, double max,
                 std::optional<double> reset, std::string_view suffix, Write&& write,
                 app::LiveAudio audio = app::LiveAudio::Sync) {
  live_slider_drawn(
      editor, label, shown,
      [&](double& value) { return ui::labeled_slider(label, value, min, max, reset, suffix); },
      std::forward<Write>(write), audio);
}

// A toggle row showing `shown`; a flip is one undoable edit `write(new value)`.
template <class Write>
void edit_toggle(app::EditorState& editor, std::string_view label, std::string_view explanation, bool shown,
                 Write&& write) {
  bool& value = toggle_value(label, shown);
  if (ui::toggle_row(label, explanation, value)) {
    const bool now = value;
    app::undoable_edit(editor, [&] { write(now); });
  }
}

// A segmented choice under the id `id` with `selected` lit (none lit when it
// is not an index of `labels`); a pick of another option is one undoable
// edit `write(index)`.
template <class Write>
void edit_choice(app::EditorState& editor, std::string_view id, std::size_t selected,
                 std::span<const std::string_view> labels, Write&& write) {
  ImGui::PushID(id.data(), id.data() + id.size());
  const std::optional<std::size_t> picked = ui::segmented_choice(selected, labels, {}, "");
  ImGui::PopID();
  if (picked) app::undoable_edit(editor, [&] { write(*picked); });
}

}  // namespace kr::studio

#include "studio/sidebar/cut_inspector.hpp"

#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/title_cards.hpp"
#include "project/document/scene.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/layers/options.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/sidebar/inspector_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

constexpr double kCardResetSeconds = 3;

std::vector<project::Slice>& slices_of(app::EditorState& editor) {
  return editor.session.package.project.scenes.front().slices;
}

void set_card_length(app::EditorState& editor, std::size_t index, double seconds) {
  app::undoable_edit(editor, [&] {
    engine::set_title_card_duration(editor.session.package.project.scenes.front(), index, seconds * 1000);
  });
}

// The card's "Length": the value dragged is kept under the slider's id until
// the slider is let go, then applied as one step.
void card_length_row(app::EditorState& editor, std::size_t index, const project::Card& card) {
  const ImGuiID key = ImGui::GetID("card-length");
  std::optional<double>* held = ui::find_memory<std::optional<double>>(key);
  double& seconds = slider_value("Length", held != nullptr && *held ? **held : card.durationMs / 1000);
  const ui::SliderResult slider = ui::labeled_slider("Length", seconds, 1, 10, kCardResetSeconds, " s");
  const app::SliderGesture gesture = slider_gesture_of(slider);
  if (gesture.reset) {
    ui::store_memory<std::optional<double>>(key, std::nullopt);
    set_card_length(editor, index, kCardResetSeconds);
  } else if (gesture.changed) {
    ui::store_memory<std::optional<double>>(key, seconds);
  } else if (held != nullptr && *held && !gesture.active) {
    const double chosen = **held;
    ui::store_memory<std::optional<double>>(key, std::nullopt);
    set_card_length(editor, index, chosen);
  }
}

void card_fill_rows(app::EditorState& editor, std::size_t index, const project::Card& card) {
  ui::field_label("Fill");
  ui::hint_text("Wallpaper uses the project's background (wallpaper, gradient or colour).");
  if (const std::optional<std::size_t> picked =
          ui::segmented_choice(app::card_fill_choice(card.background), app::kCardFillLabels, {}, "")) {
    app::undoable_edit(editor, [&] {
      std::vector<project::Slice>& slices = slices_of(editor);
      if (index < slices.size() && slices[index].krCard) slices[index].krCard->background = app::card_fill_colour(*picked);
    });
  }
  if (!card.background) return;
  project::Background& background = editor.session.package.project.config.styles.background;
  if (app::background_is_colour(background, *card.background)) {
    ui::hint_text("The video uses this fill behind the recording too.");
    return;
  }
  const ui::Response use = ui::secondary_button("Use behind the whole video");
  ui::detail::attach_hover_text(use, "Set the project's background to this fill, so the card and the video share it");
  if (!use.clicked) return;
  const std::string fill = *card.background;
  app::undoable_edit(editor, [&] {
    project::Background& now = editor.session.package.project.config.styles.background;
    now.type = "color";
    now.color = fill;
  });
  app::show_notice(editor, "The video's background now matches the title card");
}

void transition_rows(app::EditorState& editor, std::size_t index, const project::Slice& slice) {
  if (index == 0) {
    ui::field_label("Fade in");
    ui::hint_text("How the video starts.");
  } else {
    ui::field_label("Transition into this clip");
    ui::hint_text(
        "How the clip before hands over to this one. The last frame before the cut blends into this clip, so the "
        "video keeps its length.");
  }
  const auto choices = app::transition_choices(index > 0);
  std::vector<std::string_view> labels;
  for (const auto& choice : choices) labels.push_back(choice.second);
  const std::size_t selected = app::transition_choice_index(choices, slice);
  if (const std::optional<std::size_t> picked = ui::segmented_choice(selected, labels, {}, "")) {
    app::choose_transition(editor, index, choices[*picked].first);
  }
  if (!slice.krTransition) return;
  live_slider(editor, "Duration", slice.krTransition->durationMs / 1000, 0.1, 2, 0.5, " s", [&](double seconds) {
    std::vector<project::Slice>& slices = slices_of(editor);
    if (index < slices.size() && slices[index].krTransition) slices[index].krTransition->durationMs = seconds * 1000;
  });
}

}  // namespace

void cut_inspector(app::EditorState& editor) {
  const std::optional<project::Slice> copy = app::selected_slice_entry(editor);
  if (!copy) return;
  const std::size_t index = *editor.selected_cut;
  ImGui::PushID("cut-inspector");
  ImGui::PushID(static_cast<int>(index));
  if (copy->krCard) {
    ui::field_label("Title card");
    ui::hint_text("A clip with only a background and its titles. Click its title on the timeline to write the words.");
    card_length_row(editor, index, *copy->krCard);
    card_fill_rows(editor, index, *copy->krCard);
  }
  transition_rows(editor, index, *copy);
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace kr::studio

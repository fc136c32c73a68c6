#include "studio/sidebar/motion_tabs.hpp"

#include <array>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "ui/widgets_form.hpp"
#include "app/sidebar/tab_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

project::Config& config_of(app::EditorState& editor) { return editor.session.package.project.config; }

// "Rigidity", "Smoothness" and "Momentum" on the spring `spring()` gives
// (as read this frame: `shown`), with the resets when given.
template <class SpringOf>
void spring_sliders(app::EditorState& editor, const project::Spring& shown, bool resets, SpringOf&& spring) {
  const auto reset = [&](double value) { return resets ? std::optional<double>(value) : std::nullopt; };
  live_slider(editor, "Rigidity", shown.stiffness, 5, 600, reset(app::kScreenStiffnessReset), "",
              [&](double value) { spring().stiffness = value; });
  live_slider(editor, "Smoothness", shown.damping, 5, 200, reset(app::kScreenDampingReset), "",
              [&](double value) { spring().damping = value; });
  live_slider(editor, "Momentum", shown.mass, 0.1, 15, reset(app::kScreenMassReset), "",
              [&](double value) { spring().mass = value; });
}

void cursor_spring_rows(app::EditorState& editor) {
  const std::optional<project::Spring>& spring = config_of(editor).animations.mouseMovementSpring;
  ui::field_label("Cursor animation style");
  const std::size_t none_lit = app::kCursorSpringLabels.size();
  edit_choice(editor, "cursor-spring", app::cursor_spring_choice(spring).value_or(none_lit),
              app::kCursorSpringLabels,
              [&](std::size_t index) { app::pick_cursor_spring(config_of(editor).animations, index); });
  if (!config_of(editor).animations.mouseMovementSpring) return;
  ImGui::PushID("cursor-spring-sliders");
  spring_sliders(editor, *config_of(editor).animations.mouseMovementSpring, false,
                 [&]() -> project::Spring& { return *config_of(editor).animations.mouseMovementSpring; });
  ImGui::PopID();
}

void screen_spring_rows(app::EditorState& editor) {
  const project::Spring& spring = config_of(editor).animations.screenMovementSpring;
  ui::field_label("Screen animation style");
  static const std::array<std::string_view, 2> kLabels = {app::kScreenSprings[0].label, app::kScreenSprings[1].label};
  edit_choice(editor, "screen-spring", app::spring_preset_choice(app::kScreenSprings, spring).value_or(kLabels.size()),
              kLabels, [&](std::size_t index) {
                config_of(editor).animations.screenMovementSpring = app::spring_of(app::kScreenSprings[index]);
              });
  ImGui::PushID("screen-spring-sliders");
  spring_sliders(editor, config_of(editor).animations.screenMovementSpring, true,
                 [&]() -> project::Spring& { return config_of(editor).animations.screenMovementSpring; });
  ImGui::PopID();
}

}  // namespace

void shortcuts_tab(app::EditorState& editor) {
  ImGui::PushID("shortcuts-tab");
  const project::CaptionsConfig& captions = config_of(editor).captions;
  ui::field_label("Keyboard Shortcuts");
  const bool keystrokes = !editor.session.input_timeline.keystrokes.empty();
  if (keystrokes) {
    ui::hint_text(app::shortcut_count_line(editor.session.shortcut_labels.labels.size()));
  } else {
    ui::hint_text("No keyboard shortcuts during recording");
  }
  ImGui::BeginDisabled(!keystrokes);
  edit_toggle(editor, "Show shortcuts", "Show pressed shortcut labels in the video.", captions.enableShortcuts,
              [&](bool on) { config_of(editor).captions.enableShortcuts = on; });
  live_slider(editor, "Shortcut labels size", captions.shortcutsSizeRatio, 0.05, 0.2, 0.1, "",
              [&](double value) { config_of(editor).captions.shortcutsSizeRatio = value; });
  edit_toggle(editor, "Show single key shortcuts", "", captions.showShortcutsWithSingleLetters,
              [&](bool on) { config_of(editor).captions.showShortcutsWithSingleLetters = on; });
  ImGui::EndDisabled();
  ImGui::PopID();
}

void animations_tab(app::EditorState& editor) {
  ImGui::PushID("animations-tab");
  cursor_spring_rows(editor);
  screen_spring_rows(editor);
  const project::Config& config = config_of(editor);
  live_slider(editor, "Motion blur", config.animations.motionBlurAmount, 0, 1, 1, "",
              [&](double value) { config_of(editor).animations.motionBlurAmount = value; });
  edit_toggle(editor, "Start zoom animation early", "", config.zooms.startAnimationEarly,
              [&](bool on) { config_of(editor).zooms.startAnimationEarly = on; });
  edit_toggle(editor, "Zoom while typing", "Automatic zooms also follow keystrokes, not only clicks.",
              app::zoom_on_typing_shown(config.zooms), [&](bool on) { config_of(editor).zooms.krZoomOnTyping = on; });
  ImGui::PopID();
}

}  // namespace kr::studio

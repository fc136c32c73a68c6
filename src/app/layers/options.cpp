#include "app/layers/options.hpp"

#include <utility>

#include "app/editor/editor_edit.hpp"
#include "app/editor/undoable_edits.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {

TransitionChoices transition_choices(bool at_cut) {
  if (!at_cut) return {{std::nullopt, "None"}, {"fade-black", "From black"}};
  return {{std::nullopt, "Cut"}, {"crossfade", "Crossfade"}, {"fade-black", "Dip to black"}, {"blur", "Blur"}};
}

std::string_view transition_menu_title(std::size_t slice_index) {
  return slice_index == 0 ? "Fade in" : "Transition";
}

std::optional<std::string> current_transition_kind(const EditorState& editor, std::size_t slice_index) {
  const auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty() || slice_index >= scenes.front().slices.size()) return std::nullopt;
  const std::optional<project::Transition>& transition = scenes.front().slices[slice_index].krTransition;
  if (!transition) return std::nullopt;
  return transition->kind;
}

bool choose_transition(EditorState& editor, std::size_t slice_index, const std::optional<std::string>& kind) {
  auto& scenes = editor.session.package.project.scenes;
  if (scenes.empty() || slice_index >= scenes.front().slices.size()) return false;
  if (kind) {
    set_clip_transition(editor, *kind, slice_index);
  } else {
    undoable_edit(editor, [&] { scenes.front().slices[slice_index].krTransition.reset(); });
  }
  return true;
}

std::vector<AnimationKind> animation_rows(bool has_text, std::string_view id_salt) {
  const bool entrance = id_salt.size() >= 2 && id_salt.ends_with("in");
  std::vector<AnimationKind> rows;
  for (const AnimationKind& choice : kAnimationChoices) {
    if (choice.kind == "words" && !(has_text && entrance)) continue;
    rows.push_back(choice);
  }
  return rows;
}

std::string_view animation_current_kind(const std::optional<project::ClipAnim>& current) {
  return current ? std::string_view(current->kind) : std::string_view("none");
}

std::string_view animation_label(const std::optional<project::ClipAnim>& current) {
  const std::string_view kind = animation_current_kind(current);
  for (const AnimationKind& choice : kAnimationChoices) {
    if (choice.kind == kind) return choice.label;
  }
  return "None";
}

std::optional<std::optional<project::ClipAnim>> pick_animation(std::string_view row_kind,
                                                               const std::optional<project::ClipAnim>& current) {
  if (row_kind == animation_current_kind(current)) return std::nullopt;
  if (row_kind == "none") return std::optional<project::ClipAnim>{};
  return std::optional<project::ClipAnim>{project::ClipAnim{std::string(row_kind),
                                                            current ? current->durationMs : kNewAnimationMs}};
}

TextStyleChange set_text_font(std::string font) {
  return [font = std::move(font)](project::TextStyle& style) { style.font = font; };
}

TextStyleChange set_text_color(std::string color) {
  return [color = std::move(color)](project::TextStyle& style) { style.color = color; };
}

TextStyleChange set_accent_color(std::string color) {
  return [color = std::move(color)](project::TextStyle& style) { style.accentColor = color; };
}

TextStyleChange set_text_align(std::string align, double x) {
  return [align = std::move(align), x](project::TextStyle& style) {
    style.align = align;
    style.position01.x = x;
  };
}

TextStyleChange set_text_vertical_position(double y) {
  return [y](project::TextStyle& style) { style.position01.y = y; };
}

TextStyleChange set_text_shadow(bool shadow) {
  return [shadow](project::TextStyle& style) { style.shadow = shadow; };
}

}  // namespace kr::app

#include "studio/sidebar/layer_inspector.hpp"

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "project/timeline/scene_lists.hpp"
#include "ui/widget_host.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/layers/layer_edit.hpp"
#include "app/layers/layer_items.hpp"
#include "app/layers/options.hpp"
#include "app/editor/edit_rules.hpp"
#include "app/editor/timeline_commands.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/layers/options.hpp"
#include "studio/sidebar/inspector_rows.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

using project::Clip;

// The id a title field takes from its working copy's address.
ImGuiID field_id(const TextWorkingCopy& copy) {
  ImGui::PushID(&copy.text);
  const ImGuiID field = ImGui::GetID("##text");
  ImGui::PopID();
  return field;
}

// The working copy of `kind` for the item `id`, set to `stored` unless its
// field is being edited (then it holds what is typed).
TextWorkingCopy& working_copy(std::string_view kind, std::string_view id, const std::string& stored) {
  const ImGuiID key = ui::memory_id(kind, id);
  TextWorkingCopy* copy = ui::find_memory<TextWorkingCopy>(key);
  if (copy == nullptr) copy = &ui::store_memory(key, TextWorkingCopy{stored});
  if (ImGui::GetActiveID() != field_id(*copy)) copy->text = stored;
  return *copy;
}

// Whether the field that was edited in the last frame (kept under the item
// id) is no longer the one edited now, `editing` (0: none). A focus that
// moves to a field drawn later in the frame is seen here, though the field
// left reports no loss of focus.
bool edited_field_left(std::string_view id, ImGuiID editing) {
  const ImGuiID key = ui::memory_id("layer_item_text_focus", id);
  ImGuiID* last = ui::find_memory<ImGuiID>(key);
  if (last == nullptr) last = &ui::store_memory<ImGuiID>(key, 0);
  const bool left = *last != 0 && *last != editing;
  *last = editing;
  return left;
}

// A 15-point caption in the field labels' colour.
void caption(std::string_view text) {
  const ui::ScopedFontSize size(15);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::widget_colours().text);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

// A text style edit of the item `id`, after the typing in progress is
// committed as its own step.
void edit_text_style(app::EditorState& editor, std::string_view id, const app::TextStyleChange& change) {
  app::commit_layer_text_edit(editor);
  app::edit_layer_item_by_id(editor, id, change);
}

void text_fields(app::EditorState& editor, const std::string& id, const project::TextStyle& text) {
  TextWorkingCopy& words = working_copy("layer_item_words", id, text.content);
  caption("Words");
  const ui::Response words_field = ui::multiline_text_field(words.text, "Wrap words in * to colour them", 2);
  caption("Subtitle");
  section_space(6);
  TextWorkingCopy& subtitle = working_copy("layer_item_subtitle", id, text.subtitle);
  const ui::Response subtitle_field = ui::multiline_text_field(subtitle.text, "Optional smaller line", 1);
  if (words_field.changed || subtitle_field.changed) {
    app::edit_layer_item_text(editor, id, words.text, subtitle.text);
  }
  const ImGuiID active = ImGui::GetActiveID();
  const ImGuiID editing = active == field_id(words) || active == field_id(subtitle) ? active : 0;
  const bool left = edited_field_left(id, editing);
  if (words_field.lost_focus || subtitle_field.lost_focus || left) app::commit_layer_text_edit(editor);
}

void text_layout(app::EditorState& editor, const std::string& id, const project::TextStyle& text) {
  text_fields(editor, id, text);
  ui::hint_text("Words between * are drawn in the accent colour, like *this*.");
  if (const auto font = key_choice("Font", app::kFontEntries, text.font)) {
    edit_text_style(editor, id, app::set_text_font(std::string(*font)));
  }
  item_slider(
      editor, id, {"Size", 2, 20, 6, ""}, [](const Clip& c) { return c.text ? c.text->sizeRatio * 100 : 6; },
      [](Clip& c, double v) {
        if (c.text) c.text->sizeRatio = v / 100;
      });
  if (const auto colour = key_choice("Text colour", app::kTextColourEntries, text.color)) {
    edit_text_style(editor, id, app::set_text_color(std::string(*colour)));
  }
  if (const auto accent = key_choice("Accent colour", app::kAccentColourEntries, text.accentColor)) {
    edit_text_style(editor, id, app::set_accent_color(std::string(*accent)));
  }
  if (const auto align = key_choice("Align", app::kAlignEntries, text.align)) {
    edit_text_style(editor, id, app::set_text_align(std::string(*align), app::align_position_x(*align)));
  }
  ui::field_label("Position");
  ImGui::PushID("Position");
  const std::size_t lit = app::position_segment(text.position01.y).value_or(app::kPositionLabels.size());
  const std::optional<std::size_t> row = ui::segmented_choice(lit, app::kPositionLabels, {}, "");
  ImGui::PopID();
  if (row) edit_text_style(editor, id, app::set_text_vertical_position(app::kPositionY[*row]));
  bool& shadow = toggle_value("Shadow", text.shadow);
  if (ui::toggle_row("Shadow", "A soft shadow under the letters, for busy footage.", shadow)) {
    edit_text_style(editor, id, app::set_text_shadow(shadow));
  }
}

void media_layout(app::EditorState& editor, const std::string& id, const Clip& item) {
  if (const auto key = key_choice("Placement", app::kPlacementEntries, app::placement_choice_key(item.placement))) {
    app::choose_placement(editor, id, *key);
  }
  if (app::is_corner_placement(item.placement)) {
    if (const auto corner = key_choice("Corner", app::kCornerEntries, *item.placement)) {
      const std::string placement(*corner);
      app::edit_layer_item(editor, id, [&](Clip& c) { c.placement = placement; });
    }
  }
  if (item.placement == "full") return;
  item_slider(
      editor, id, {"Rounded corners", 0, 20, 3, ""}, [](const Clip& c) { return c.cornerRatio * 100; },
      [](Clip& c, double v) { c.cornerRatio = v / 100; });
  item_slider(
      editor, id, {"Shadow", 0, 1, 0.5, ""}, [](const Clip& c) { return c.shadow; },
      [](Clip& c, double v) { c.shadow = v; });
}

// "Comes in with" (`entrance`) or "Leaves with" and its animation drop-down.
void animation_row(app::EditorState& editor, const std::string& id, const Clip& item, bool entrance) {
  ui::field_label(entrance ? "Comes in with" : "Leaves with");
  const std::optional<project::ClipAnim>& current = entrance ? item.animIn : item.animOut;
  if (const auto picked = animation_choice(id + (entrance ? "-in" : "-out"), current, item.text.has_value())) {
    app::commit_layer_text_edit(editor);
    app::set_layer_item_animation(editor, id, entrance, *picked);
  }
}

bool shows_for_offered(const app::EditorState& editor, const Clip& item) {
  if (item.text || !item.media) return true;
  const std::vector<project::MediaItem> media =
      project::read_scene_media(editor.session.package.project.scenes.front());
  return app::offers_shows_for(item, media);
}

void common_rows(app::EditorState& editor, const std::string& id, const Clip& item) {
  ui::field_label("Behind it");
  ui::hint_text("Blur and darken the recording while this shows, like a camera focusing on it.");
  item_slider(
      editor, id, {"Blur the recording", 0, 1, 0, ""}, [](const Clip& c) { return c.backdropBlur; },
      [](Clip& c, double v) { c.backdropBlur = v; });
  item_slider(
      editor, id, {"Darken the recording", 0, 1, 0, ""}, [](const Clip& c) { return c.backdropDim; },
      [](Clip& c, double v) { c.backdropDim = v; });
  animation_row(editor, id, item, true);
  animation_row(editor, id, item, false);
  if (app::has_animation(item)) {
    item_slider(editor, id, {"Animation length", 0.1, 2, 0.45, " s"}, app::animation_length_seconds,
                app::set_animation_length);
  }
  if (shows_for_offered(editor, item)) {
    item_slider(editor, id, {"Shows for", 0.5, 30, 3, " s"}, app::shows_for_seconds, app::set_shows_for);
  }
  bool& pinned = toggle_value("Pinned to the recording", item.link.has_value());
  if (ui::toggle_row("Pinned to the recording", "Moves with its moment when earlier footage is cut.", pinned)) {
    app::commit_layer_text_edit(editor);
    app::toggle_layer_clip_pin(editor, id);
  }
  section_space(8);
  if (ui::secondary_button("Delete").clicked) {
    app::commit_layer_text_edit(editor);
    app::remove_layer_item(editor, id);
  }
}

}  // namespace

std::optional<std::string_view> key_choice(std::string_view label, std::span<const app::KeyEntry> entries,
                                           std::string_view current) {
  ui::field_label(label);
  std::vector<std::string_view> labels;
  labels.reserve(entries.size());
  for (const app::KeyEntry& entry : entries) labels.push_back(entry.label);
  ImGui::PushID(label.data(), label.data() + label.size());
  const std::optional<std::size_t> clicked =
      ui::segmented_choice(app::key_choice_index(entries, current), labels, {}, "");
  ImGui::PopID();
  if (!clicked) return std::nullopt;
  return entries[*clicked].key;
}

void item_slider(app::EditorState& editor, std::string_view id, const ItemSliderSpec& spec,
                 const std::function<double(const project::Clip&)>& read,
                 const std::function<void(project::Clip&, double)>& write) {
  const project::Clip* shown = app::shown_layer_clip(editor, id);
  live_slider(editor, spec.label, shown != nullptr ? read(*shown) : spec.reset, spec.min, spec.max, spec.reset,
              spec.suffix, [&](double now) {
                app::change_layer_item(editor, id, [&](project::Clip& item) { write(item, now); });
              });
}

void layer_item_inspector(app::EditorState& editor) {
  const std::optional<Clip> item = app::selected_layer_item_entry(editor);
  if (!item) {
    app::commit_layer_text_edit(editor);
    return;
  }
  // Kept apart from `item`'s storage: the edits below rebuild the project.
  const std::string id = item->id;
  app::commit_layer_text_edit_unless(editor, item->text ? std::optional<std::string_view>(id) : std::nullopt);
  ImGui::PushID("layer-item-inspector");
  ImGui::PushID(id.c_str());
  ui::field_label(item->text ? "Title" : "Over the recording");
  ui::hint_text("Drag it on the preview to move it.");
  if (item->text) {
    text_layout(editor, id, *item->text);
  } else {
    media_layout(editor, id, *item);
  }
  common_rows(editor, id, *item);
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace kr::studio

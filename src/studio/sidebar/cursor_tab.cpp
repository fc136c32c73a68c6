#include "studio/sidebar/cursor_tab.hpp"

#include <algorithm>
#include <system_error>

#include <imgui.h>

#include "project/package/package_files.hpp"
#include "session/cursor_sets.hpp"
#include "ui/icons.hpp"
#include "ui/image_loader.hpp"
#include "ui/widget_host.hpp"
#include "ui/widgets.hpp"
#include "ui/widgets_form.hpp"
#include "app/sidebar/tab_rules.hpp"
#include "app/editor/editor_state.hpp"
#include "studio/sidebar/tab_rows.hpp"

namespace kr::studio {

namespace {

const ImVec2 kTileSize{72, 66};
constexpr float kTileGap = 8;
constexpr float kPictureSide = 28;

project::CursorConfig& cursor_config(app::EditorState& editor) {
  return editor.session.package.project.config.cursor;
}

bool names_a_file(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The picture of tile `index`, as of this frame.
ui::ImageTexture tile_picture(std::size_t index, const std::filesystem::path& arrow_image) {
  if (index == 0) {
    if (!names_a_file(arrow_image)) return ui::ImageTexture{ui::ImageStatus::Failed};
    // A 64 × 64 pixel picture at most.
    return ui::image_texture(arrow_image, 32);
  }
  const std::string_view id = app::kCursorSetTiles[index].id;
  return ui::memory_image_texture(app::cursor_preview_key(id), [id] {
    return app::cursor_preview_image(session::cursor_set_catalog(id, session::default_cursor_name()));
  });
}

// Draws `picture` fitted into the box at `min`, or the cursor icon in it.
void paint_picture(ImDrawList* painter, ImVec2 min, const ui::ImageTexture& picture, ImU32 icon_colour) {
  const ImVec2 max{min.x + kPictureSide, min.y + kPictureSide};
  if (!picture.ready() || picture.width == 0 || picture.height == 0) {
    ui::paint_icon(painter, {min.x + 4, min.y + 4}, {max.x - 4, max.y - 4}, ui::IconKind::Cursor, icon_colour);
    return;
  }
  const float scale = kPictureSide / static_cast<float>(std::max(picture.width, picture.height));
  const float w = static_cast<float>(picture.width) * scale;
  const float h = static_cast<float>(picture.height) * scale;
  const ImVec2 at{min.x + (kPictureSide - w) * 0.5f, min.y + (kPictureSide - h) * 0.5f};
  painter->AddImage(picture.texture, at, {at.x + w, at.y + h});
}

// One tile at the cursor; true when clicked.
bool cursor_tile(std::size_t index, bool selected, const std::filesystem::path& arrow_image) {
  const ui::WidgetColours c = ui::widget_colours();
  ImGui::PushID(app::kCursorSetTiles[index].id.data(),
                app::kCursorSetTiles[index].id.data() + app::kCursorSetTiles[index].id.size());
  const ui::Response r = ui::detail::sense_rect(ui::detail::id_of("tile"), kTileSize);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const ImU32 fill = selected ? c.surface3 : r.hovered ? c.surface2 : c.surface1;
  painter->AddRectFilled(r.min, r.max, fill, 4);
  painter->AddRect(r.min, r.max, selected ? c.accent : c.surface4, 4, 0, selected ? 1.5f : 1.0f);
  const float centre_x = (r.min.x + r.max.x) * 0.5f;
  paint_picture(painter, {centre_x - kPictureSide * 0.5f, r.min.y + 26 - kPictureSide * 0.5f},
                tile_picture(index, arrow_image), c.text);
  const std::string_view label = app::kCursorSetTiles[index].label;
  const ui::FontAtSize font = ui::font_at_size(11);
  const ImVec2 size = font.font->CalcTextSizeA(font.size, FLT_MAX, 0, label.data(), label.data() + label.size());
  painter->AddText(font.font, font.size, {centre_x - size.x * 0.5f, r.max.y - 11 - size.y * 0.5f},
                   selected ? c.text : c.muted_text, label.data(), label.data() + label.size());
  ImGui::PopID();
  return r.clicked;
}

void click_rows(app::EditorState& editor) {
  project::Config& config = editor.session.package.project.config;
  ui::field_label("Click effect");
  edit_choice(editor, "click-effect", app::click_effect_choice(config.cursor.clickEffect), app::kClickEffectLabels,
              [&](std::size_t index) { app::pick_click_effect(cursor_config(editor), index); });
  ui::field_label("Click sound");
  edit_choice(editor, "click-sound", app::click_sound_choice(config.audio.clickSoundEffect), app::kClickSoundLabels,
              [&](std::size_t index) { app::pick_click_sound(editor.session.package.project.config.audio, index); });
  live_slider(editor, "Click sound volume", config.audio.clickSoundEffectVolume, 0, 1, 0.25, "", [&](double value) {
    editor.session.package.project.config.audio.clickSoundEffectVolume = value;
  });
}

void rotation_rows(app::EditorState& editor) {
  const project::CursorConfig& cursor = cursor_config(editor);
  ui::field_label("Rotation");
  live_slider(editor, "Rotate cursor", cursor.baseRotation, -180, 180, 0, "\u00b0",
              [&](double value) { cursor_config(editor).baseRotation = value; });
  edit_choice(editor, "rotation", app::rotation_choice(cursor.rotationMode), app::kRotationLabels,
              [&](std::size_t index) { app::pick_rotation(cursor_config(editor), index); });
  live_slider(editor, "Tilt amount", cursor.rotateOnXMovementRatio, 0, 2, 0.5, "",
              [&](double value) { cursor_config(editor).rotateOnXMovementRatio = value; });
}

}  // namespace

void cursor_style_tiles(const std::filesystem::path& arrow_image, std::size_t selected,
                        std::optional<std::string>& picked) {
  ImGui::PushID("cursor-tiles");
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kTileGap, kTileGap});
  for (std::size_t i = 0; i < app::kCursorSetTiles.size(); ++i) {
    if (i > 0) {
      ImGui::SameLine(0, kTileGap);
      if (ImGui::GetCursorScreenPos().x + kTileSize.x > right) ImGui::NewLine();
    }
    if (cursor_tile(i, i == selected, arrow_image)) picked = std::string(app::kCursorSetTiles[i].id);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void cursor_advanced_rows(app::EditorState& editor) {
  const project::CursorConfig& cursor = cursor_config(editor);
  live_slider(editor, "Stop cursor movement at the end of the video", cursor.stopMovementInLastPartMs, 0, 5000, 0,
              " ms", [&](double value) { cursor_config(editor).stopMovementInLastPartMs = value; });
  live_slider(editor, "Remove cursor shakes", cursor.removeShakeTreshold, 100, 2000, 500, "",
              [&](double value) { cursor_config(editor).removeShakeTreshold = value; });
  edit_toggle(editor, "Optimize cursor changes", "", cursor.optimizeOriginalTypes,
              [&](bool on) { cursor_config(editor).optimizeOriginalTypes = on; });
}

void cursor_tab(app::EditorState& editor) {
  ImGui::PushID("cursor-tab");
  const project::CursorConfig& cursor = cursor_config(editor);
  ui::field_label("Cursor");
  edit_toggle(editor, "Hide cursor", "", cursor.hide, [&](bool on) { cursor_config(editor).hide = on; });
  live_slider(editor, "Cursor size", cursor.size, 16, 128, 48, "",
              [&](double value) { cursor_config(editor).size = value; });

  ui::field_label("Cursor style");
  std::optional<std::string> picked;
  const std::filesystem::path arrow =
      project::package_recording_dir(editor.session.package) / "cursors" / "arrow.png";
  cursor_style_tiles(arrow, app::cursor_set_choice(cursor.set.id), picked);
  if (picked) app::undoable_edit(editor, [&] { cursor_config(editor).set.id = *picked; });

  edit_toggle(editor, "Always use pointer cursor", "Don't change cursor, even if selecting text, etc.",
              cursor.alwaysUseDefault, [&](bool on) { cursor_config(editor).alwaysUseDefault = on; });
  edit_toggle(editor, "Hide cursor if not moving", "", cursor.hideNotMovingAfterMs.has_value(),
              [&](bool on) { app::set_hide_not_moving(cursor_config(editor), on); });
  if (const std::optional<double> after = cursor_config(editor).hideNotMovingAfterMs) {
    live_slider(editor, "Hide not moving cursor after", *after, 500, 5000, app::kHideNotMovingMs, " ms",
                [&](double value) { cursor_config(editor).hideNotMovingAfterMs = value; });
  }
  click_rows(editor);
  rotation_rows(editor);
  section_space(6);
  if (ImGui::CollapsingHeader("Advanced")) cursor_advanced_rows(editor);
  ImGui::PopID();
}

}  // namespace kr::studio

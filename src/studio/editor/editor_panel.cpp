#include "studio/editor/editor_panel.hpp"

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "audio/audio_player.hpp"
#include "app/editor/editor_save.hpp"
#include "app/frame/editor_shortcuts.hpp"
#include "app/editor/export_panel_state.hpp"
#include "app/layers/item_inspector_rules.hpp"
#include "studio/editor/editor_regions.hpp"
#include "studio/export_panel.hpp"
#include "studio/preset_dialog.hpp"
#include "studio/shell_paint.hpp"
#include "ui/panels.hpp"
#include "ui/text_edit.hpp"
#include "ui/theme.hpp"
#include "ui/theme_style.hpp"
#include "ui/widget_memory.hpp"

namespace kr::studio {
namespace {

app::PointRect point_rect(const ui::PanelRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// While the editor's shortcuts own the keys, the toolkit's keyboard
// navigation must not act on them as well: the arrows would move its focus
// and Space or Return would press the focused control beside the shortcut
// (a Space that plays and also opens a tool's menu, or presses Delete).
// Called after the frame began and before any control is drawn.
void keep_shortcut_keys_from_navigation() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  g.NavActivateId = 0;
  g.NavActivateDownId = 0;
  g.NavActivatePressedId = 0;
  g.NavActivateInputId = 0;
  g.NavDisableHighlight = true;
  ImGui::NavMoveRequestCancel();
}

// True while a text field has the keyboard, and in the frame a field takes
// it (asked the frame before, when the field opened): the keys of that frame
// are already the field's.
bool text_field_has_keyboard() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.IO.WantTextInput || g.NavActivateInputId != 0;
}

bool pointer_held() {
  const ImGuiIO& io = ImGui::GetIO();
  for (const bool down : io.MouseDown) {
    if (down) return true;
  }
  return false;
}

void ask_repaint(app::AppHost& host, const app::FrameRepaint& repaint) {
  if (!repaint.within) return;
  if (repaint.within->count() <= 0) host.request_repaint();
  else host.request_repaint_after(*repaint.within);
}

// The four panels; returns the header's leave request.
bool lay_out_panels(app::App& app, app::EditorState& editor) {
  const ImU32 fill = ui::to_imgui_u32(ui::process_theme().colour(ui::kWindowBackground));
  ui::PanelRect space = ui::viewport_space();
  bool leave = false;
  ui::SidePanel header{"##editor-header", ui::PanelEdge::Top, kHeaderHeight, kHeaderHeight, kHeaderHeight, false,
                       {16, 16, 0, 0}, fill};
  ui::side_panel(header, space, 1,
                 [&](const ui::PanelRect& region) { editor_header(app, editor, leave, point_rect(region)); });

  ui::SidePanel sidebar{"##editor-sidebar", ui::PanelEdge::Right, kSidebarWidth, kSidebarMinWidth};
  sidebar.resizable = true;
  sidebar.margin = {0, 12, 8, 12};
  sidebar.fill = fill;
  const float shown =
      ui::animate_bool(ui::memory_id("editor_sidebar", "open"), editor.sidebar_open, kSidebarSlideSeconds);
  ui::side_panel(sidebar, space, shown, [&](const ui::PanelRect& region) { editor_sidebar(editor, point_rect(region)); });

  ui::SidePanel timeline{"##editor-timeline", ui::PanelEdge::Bottom, kTimelineHeight, kTimelineMinHeight};
  timeline.resizable = true;
  timeline.margin = {12, 12, 4, 10};
  timeline.fill = fill;
  ui::side_panel(timeline, space, 1, [&](const ui::PanelRect& region) { editor_main_view(editor, point_rect(region)); });

  ui::central_panel("##editor-canvas", space, {16, 8, 4, 8}, fill, [&](const ui::PanelRect& region) {
    editor_canvas_region(app, editor, point_rect(region));
  });
  return leave;
}

// The export dialog over the editor; while it shows, playback pauses.
void export_dialog(app::EditorState& editor) {
  std::optional<PanelPreview> preview;
  if (const app::PreviewTexture& texture = editor.canvas.texture; texture.id() != 0 && texture.height() > 0) {
    preview = PanelPreview{reinterpret_cast<ImTextureID>(texture.id()),
                           static_cast<float>(texture.width()) / static_cast<float>(texture.height())};
  }
  ExportPanelServices services;
  services.save_project = [](app::EditorState& e) { app::editor_save_project(e, app::SaveForm::WithFeedback); };
  services.window_height = ImGui::GetIO().DisplaySize.y;
  if (!show_export_panel(editor, preview, services)) return;
  if (editor.playing) {
    editor.playing = false;
    audio::player_pause(*editor.audio.player);
  }
}

// The preset dialog, taken out of the editor while it draws and put back
// unless it closed.
void preset_dialog_over_editor(app::EditorState& editor) {
  if (!editor.preset_dialog) return;
  app::PresetDialog dialog = std::move(*editor.preset_dialog);
  editor.preset_dialog.reset();
  bool close = false;
  if (begin_modal_dialog("##preset-dialog", IM_COL32(0, 0, 0, 100))) {
    const ui::Palette palette = ui::process_theme().current();
    preset_dialog(dialog, ui::to_imgui_u32(palette[ui::kStrongText]), ui::to_imgui_u32(palette[ui::kError]), editor,
                  close);
    end_modal_dialog();
  }
  if (!close && !editor.preset_dialog) editor.preset_dialog = std::move(dialog);
}

}  // namespace

app::EditorFrameInput editor_frame_input() {
  app::EditorFrameInput input{app::EditorClock::now(), pointer_held(), text_field_has_keyboard()};
  input.field_passes_undo = ui::active_field_passes_undo(false);
  input.field_passes_redo = ui::active_field_passes_undo(true);
  return input;
}

bool editor_panel(app::App& app, app::Frame& frame, app::EditorState& editor) {
  const app::SidebarSection section = editor.sidebar_section;
  const app::EditorFrameInput input = editor_frame_input();
  if (app::editor_shortcuts_listen(editor, input.text_focused)) keep_shortcut_keys_from_navigation();
  std::vector<app::KeyPress> presses = frame.input.key_presses;
  app::FrameRepaint repaint;
  app::editor_frame_steps(editor, input, presses, repaint);
  ask_repaint(frame.host, repaint);

  const bool leave = lay_out_panels(app, editor);
  export_dialog(editor);
  preset_dialog_over_editor(editor);
  if (!editor.sidebar_open || editor.sidebar_section != section) app::commit_layer_text_edit(editor);
  return leave;
}

}  // namespace kr::studio
